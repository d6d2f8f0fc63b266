/*
 * Edits one band or one view of a report template through a form with one labelled editor per
 * property. The constructor builds every row once through addText, addNumber, addCheck and
 * addList, and each editor gets the property's name as its object name so that editor, show and
 * isOffered can find it. load hides the rows that do not apply and fills the rest while loading_
 * suppresses the edited signal. store writes the editors back into the band or view when the
 * caller asks, with colours converted through colorText and colorValue.
 */
#include "client/reports/designer/property_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Colours as the templates write them: "$BBGGRR"; an empty text is "transparent" for fills.
QString colorText(std::int64_t bgr) {
    // A negative value means no colour and shows as empty text; otherwise six upper-case hex
    // digits are written, so 255 becomes "$0000FF".
    return bgr < 0 ? QString() : QStringLiteral("$%1").arg(static_cast<qulonglong>(bgr), 6, 16, QChar('0')).toUpper();
}
// Reverses colorText: empty text gives -1, the '$' is optional, and text that is not hex or
// exceeds 0xFFFFFF keeps the fallback, so "$ff" gives 255 and "red" keeps the old colour.
std::int64_t colorValue(const QString& text, std::int64_t fallback) {
    QString t = text.trimmed();
    if (t.isEmpty()) return -1;
    if (t.startsWith('$')) t.remove(0, 1);
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, 16);
    return ok && v <= 0xFFFFFF ? static_cast<std::int64_t>(v) : fallback;
}

}  // namespace

// load and store convert a FieldType list index straight into a position here, so this order has
// to follow the names in kFieldTypeList.
const std::vector<std::int32_t>& fieldTypeCodes() {
    static const std::vector<std::int32_t> codes = {ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
                                                    ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes,
                                                    ftVarBytes, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftFixedChar,
                                                    ftWideString, ftLargeint, ftVariant};
    return codes;
}

TObjectInspector::TObjectInspector(QWidget* parent) : QWidget(parent), form_(new QFormLayout(this)) {
    setObjectName(QStringLiteral("ObjectInspector"));
    bandName_ = addText(QStringLiteral("BandName"), QStringLiteral("数据带名称"));
    dataSet_ = addList(QStringLiteral("DataSet"), QStringLiteral("数据集"), {});
    // Editable so that a data set name not among the offered ones can still be typed.
    dataSet_->setEditable(true);
    bandHeight_ = addNumber(QStringLiteral("BandHeight"), QStringLiteral("数据带高度"), 1, 10000);
    useMultiTitle_ = addCheck(QStringLiteral("UseMultiTitle"), QStringLiteral("多行标题"));
    condition_ = addText(QStringLiteral("Condition"), QStringLiteral("分组条件"));
    name_ = addText(QStringLiteral("Name"), QStringLiteral("名称"));
    text_ = addText(QStringLiteral("Memo"), QStringLiteral("文本"));
    left_ = addNumber(QStringLiteral("Left"), QStringLiteral("左边"), -10000, 10000);
    top_ = addNumber(QStringLiteral("Top"), QStringLiteral("顶边"), -10000, 10000);
    width_ = addNumber(QStringLiteral("Width"), QStringLiteral("宽度"), 0, 10000);
    height_ = addNumber(QStringLiteral("Height"), QStringLiteral("高度"), 0, 10000);
    visible_ = addCheck(QStringLiteral("Visible"), QStringLiteral("可见"));
    // The choices in the order of the alignment codes: left, right, centre, justify; top, middle, bottom.
    hAlign_ = addList(QStringLiteral("Alignment"), QStringLiteral("水平对齐"),
                      {QStringLiteral("左对齐"), QStringLiteral("右对齐"), QStringLiteral("居中"), QStringLiteral("两端对齐")});
    vAlign_ = addList(QStringLiteral("VAlignment"), QStringLiteral("垂直对齐"),
                      {QStringLiteral("靠上"), QStringLiteral("居中"), QStringLiteral("靠下")});
    frameLeft_ = addCheck(QStringLiteral("FrameLeft"), QStringLiteral("左框线"));
    frameTop_ = addCheck(QStringLiteral("FrameTop"), QStringLiteral("上框线"));
    frameRight_ = addCheck(QStringLiteral("FrameRight"), QStringLiteral("右框线"));
    frameBottom_ = addCheck(QStringLiteral("FrameBottom"), QStringLiteral("下框线"));
    frameWidth_ = addNumber(QStringLiteral("FrameWidth"), QStringLiteral("框线宽度"), 0, 20);
    frameColor_ = addText(QStringLiteral("FrameColor"), QStringLiteral("框线颜色"));
    fillColor_ = addText(QStringLiteral("FillColor"), QStringLiteral("填充颜色"));
    displayFormat_ = addText(QStringLiteral("DisplayFormat"), QStringLiteral("显示格式"));
    fontName_ = addText(QStringLiteral("FontName"), QStringLiteral("字体"));
    fontSize_ = addNumber(QStringLiteral("FontSize"), QStringLiteral("字号"), 1, 200);
    fontColor_ = addText(QStringLiteral("FontColor"), QStringLiteral("字体颜色"));
    bold_ = addCheck(QStringLiteral("Bold"), QStringLiteral("粗体"));
    italic_ = addCheck(QStringLiteral("Italic"), QStringLiteral("斜体"));
    underline_ = addCheck(QStringLiteral("Underlines"), QStringLiteral("下划线"));
    treeText_ = addText(QStringLiteral("TreeText"), QStringLiteral("列标题"));
    fieldName_ = addText(QStringLiteral("FieldName"), QStringLiteral("字段名"));
    // The field types keep the names the field-type list gives them.
    fieldType_ = addList(QStringLiteral("FieldType"), QStringLiteral("字段类型"),
                         QString::fromLatin1(kFieldTypeList).split(';'));
    fieldSize_ = addNumber(QStringLiteral("FieldSize"), QStringLiteral("字段长度"), -32768, 32767);
    // Loading nothing hides every row until a band or view is given.
    load(nullptr, nullptr, {});
}

QLineEdit* TObjectInspector::addText(const QString& name, const QString& caption) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    form_->addRow(caption, edit);
    // editingFinished also fires on Return or focus loss without a change; the modified flag keeps
    // those from emitting edited and is cleared so each edit is reported once.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (!loading_ && edit->isModified()) {
            edit->setModified(false);
            emit edited();
        }
    });
    return edit;
}

QSpinBox* TObjectInspector::addNumber(const QString& name, const QString& caption, int min, int max) {
    auto* spin = new QSpinBox(this);
    spin->setObjectName(name);
    spin->setRange(min, max);
    // Without keyboard tracking the value changes only when typing is finished, so entering 120
    // emits one edited signal rather than one per digit.
    spin->setKeyboardTracking(false);
    form_->addRow(caption, spin);
    connect(spin, &QSpinBox::valueChanged, this, [this] {
        if (!loading_) emit edited();
    });
    return spin;
}

QCheckBox* TObjectInspector::addCheck(const QString& name, const QString& caption) {
    auto* check = new QCheckBox(this);
    check->setObjectName(name);
    form_->addRow(caption, check);
    connect(check, &QCheckBox::toggled, this, [this] {
        if (!loading_) emit edited();
    });
    return check;
}

QComboBox* TObjectInspector::addList(const QString& name, const QString& caption, const QStringList& items) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(name);
    combo->addItems(items);
    form_->addRow(caption, combo);
    // activated fires only on a user's choice, not when load sets the index.
    connect(combo, &QComboBox::activated, this, [this] {
        if (!loading_) emit edited();
    });
    return combo;
}

QWidget* TObjectInspector::editor(const QString& property) const { return findChild<QWidget*>(property); }

// A property counts as offered only if its editor exists and load left its row visible for the
// current object.
bool TObjectInspector::isOffered(const QString& property) const {
    QWidget* w = editor(property);
    return w && form_->isRowVisible(w);
}

void TObjectInspector::setRecentFonts(const QStringList& fonts) {
    // The completer is parented to the font editor and the previous one is deleted, so repeated
    // calls do not pile up completers.
    auto* completer = new QCompleter(fonts, fontName_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    delete fontName_->completer();
    fontName_->setCompleter(completer);
}

void TObjectInspector::show(const QString& name, bool visible) {
    if (QWidget* w = editor(name)) form_->setRowVisible(w, visible);
}

void TObjectInspector::load(const TOvSecView* band, const TOvMemoView* view, const QStringList& dataSets) {
    loading_ = true;
    // A band counts only when no view is given; a view whose kind is not Memo gets the geometry,
    // visibility and frame width and colour rows, but no text, font or field rows.
    const bool isBand = band && !view;
    const bool isMemo = view && view->kind == ViewKind::Memo;
    for (const char* n : {"BandName", "DataSet", "BandHeight"}) show(n, isBand);
    show(QStringLiteral("UseMultiTitle"), isBand && band->Type == stMasterHeader);
    show(QStringLiteral("Condition"), isBand && band->Type == stGroupHeader);
    for (const char* n : {"Name", "Left", "Top", "Width", "Height", "Visible", "FrameWidth", "FrameColor"})
        show(n, view != nullptr);
    for (const char* n : {"Memo", "Alignment", "VAlignment", "FrameLeft", "FrameTop", "FrameRight", "FrameBottom",
                          "FillColor", "DisplayFormat", "FontName", "FontSize", "FontColor", "Bold", "Italic",
                          "Underlines", "TreeText", "FieldName", "FieldType", "FieldSize"})
        show(n, isMemo);
    if (isBand) {
        bandName_->setText(band->Name);
        dataSet_->clear();
        dataSet_->addItems(dataSets);
        dataSet_->setEditText(band->DataSet);
        bandHeight_->setValue(band->Height);
        useMultiTitle_->setChecked(band->UseMultiTitle);
        condition_->setText(band->Condition);
    }
    if (view) {
        name_->setText(view->Name);
        text_->setText(view->Memo);
        left_->setValue(view->Left);
        top_->setValue(view->Top);
        width_->setValue(view->Width);
        height_->setValue(view->Height);
        visible_->setChecked(view->Visible);
        hAlign_->setCurrentIndex(view->Alignment & 3);
        // The vertical choice is taken from bits 2 and 3, and the value 3 has no choice of its own
        // and shows as the first. Alignment 9 shows right and bottom, and store writes 1 | 2 << 2
        // = 9 back.
        vAlign_->setCurrentIndex(((view->Alignment >> 2) & 3) % 3);
        frameLeft_->setChecked(view->FrameTyp & frameLeft);
        frameTop_->setChecked(view->FrameTyp & frameTop);
        frameRight_->setChecked(view->FrameTyp & frameRight);
        frameBottom_->setChecked(view->FrameTyp & frameBottom);
        frameWidth_->setValue(view->FrameWidth);
        frameColor_->setText(colorText(view->FrameColor));
        fillColor_->setText(colorText(view->FillColor));
        displayFormat_->setText(view->DisplayFormat);
        fontName_->setText(view->FontName);
        fontSize_->setValue(view->FontSize);
        fontColor_->setText(colorText(view->FontColor));
        bold_->setChecked(view->FontStyle & fsBold);
        italic_->setChecked(view->FontStyle & fsItalic);
        underline_->setChecked(view->FontStyle & fsUnderline);
        treeText_->setText(view->TreeText);
        fieldName_->setText(view->FieldName);
        const auto& codes = fieldTypeCodes();
        const auto it = std::find(codes.begin(), codes.end(), view->FieldType);
        // A code missing from fieldTypeCodes leaves the list with no choice, which store treats as
        // keeping the current type.
        fieldType_->setCurrentIndex(it == codes.end() ? -1 : static_cast<int>(it - codes.begin()));
        fieldSize_->setValue(view->FieldSize);
    }
    // Every line edit starts unmodified after a load, so editingFinished reports only text typed
    // afterwards.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setModified(false);
    loading_ = false;
}

void TObjectInspector::store(TOvSecView& band, TOvMemoView* view) const {
    // With no view the band's own fields are written; a blank name keeps the old one, and
    // UseMultiTitle and Condition are written only for the band types that show them.
    if (!view) {
        if (!bandName_->text().trimmed().isEmpty()) band.Name = bandName_->text().trimmed();
        band.DataSet = dataSet_->currentText().trimmed();
        band.Height = bandHeight_->value();
        if (band.Type == stMasterHeader) band.UseMultiTitle = useMultiTitle_->isChecked();
        if (band.Type == stGroupHeader) band.Condition = condition_->text().trimmed();
        return;
    }
    if (!name_->text().trimmed().isEmpty()) view->Name = name_->text().trimmed();
    view->Left = left_->value();
    view->Top = top_->value();
    view->Width = width_->value();
    view->Height = height_->value();
    view->Visible = visible_->isChecked();
    view->FrameWidth = frameWidth_->value();
    // An empty frame colour reads as -1 and is clamped to 0, while text that cannot be parsed
    // keeps the current colour.
    view->FrameColor = static_cast<std::uint32_t>(std::max<std::int64_t>(0, colorValue(frameColor_->text(), view->FrameColor)));
    // Views of other kinds stop after the common fields, matching the rows load offers them.
    if (view->kind != ViewKind::Memo) return;
    view->Memo = text_->text();
    // A list with no choice (index -1) counts as 0, that is left or top.
    view->Alignment = std::max(0, hAlign_->currentIndex()) | (std::max(0, vAlign_->currentIndex()) << 2);
    const auto bit = [](const QCheckBox* box, unsigned flag) { return box->isChecked() ? flag : 0u; };
    view->FrameTyp = bit(frameLeft_, frameLeft) | bit(frameTop_, frameTop) | bit(frameRight_, frameRight) |
                     bit(frameBottom_, frameBottom);
    // Unlike the other colours, an empty fill keeps -1, so the fill stays transparent.
    view->FillColor = static_cast<std::int32_t>(colorValue(fillColor_->text(), view->FillColor));
    view->DisplayFormat = displayFormat_->text();
    if (!fontName_->text().trimmed().isEmpty()) view->FontName = fontName_->text().trimmed();
    view->FontSize = fontSize_->value();
    view->FontColor = static_cast<std::uint32_t>(std::max<std::int64_t>(0, colorValue(fontColor_->text(), view->FontColor)));
    // The strike-out bit has no editor and is carried over from the existing style; the other
    // three bits come from the check boxes.
    view->FontStyle = static_cast<std::uint16_t>((view->FontStyle & fsStrikeOut) | bit(bold_, fsBold) |
                                                 bit(italic_, fsItalic) | bit(underline_, fsUnderline));
    view->TreeText = treeText_->text();
    view->FieldName = fieldName_->text();
    if (fieldType_->currentIndex() >= 0) view->FieldType = fieldTypeCodes()[fieldType_->currentIndex()];
    // The spin box range of -32768 to 32767 fits std::int16_t, so the cast keeps the value.
    view->FieldSize = static_cast<std::int16_t>(fieldSize_->value());
}
