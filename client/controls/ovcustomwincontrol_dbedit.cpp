// The data-aware edit of the OvCustomWinControl unit: value model, link, buttons, image and inner
// labels.
#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "client/controls/ovcustomwincontrol.h"
#include "platform/recordset.h"

using orvex::Variant;
using orvex::VarType;

// ---- link ----

void TDataSource::setDataSet(std::shared_ptr<orvex::Recordset> dataSet) {
    dataSet_ = std::move(dataSet);
    DataChanged();
}

void TDataSource::DataChanged() { emit dataChanged(); }

void TFieldDataLink::bind(TDataSource* source, const QString& fieldName) {
    source_ = source;
    fieldName_ = fieldName;
    ownValue_ = Variant();
    editing_ = false;
}

int TFieldDataLink::FieldIndex() const {
    if (Unbound()) return -1;
    const auto dataSet = source_->DataSet();
    if (!dataSet || !dataSet->isOpen() || dataSet->bof() || dataSet->eof()) return -1;
    return dataSet->findField(fieldName_.toStdString());
}

Variant TFieldDataLink::Value() const {
    if (Unbound()) return ownValue_;
    const int field = FieldIndex();
    if (field < 0) return Variant();
    return source_->DataSet()->value(static_cast<std::size_t>(field));
}

bool TFieldDataLink::Edit() {
    if (Unbound()) {
        editing_ = true;
        return true;
    }
    if (!Active() || !source_->AutoEdit()) return false;
    editing_ = true;
    return true;
}

void TFieldDataLink::WriteField(const QString& text) {
    if (Unbound()) {
        ownValue_ = Variant(text.toStdString());
        return;
    }
    const int field = FieldIndex();
    if (field < 0) return;
    auto dataSet = source_->DataSet();
    const auto& def = dataSet->fields()[static_cast<std::size_t>(field)];
    const bool textField = def.type == orvex::AdoType::adVarChar || def.type == orvex::AdoType::adChar ||
                           def.type == orvex::AdoType::adVarWChar || def.type == orvex::AdoType::adWChar ||
                           def.type == orvex::AdoType::adLongVarChar || def.type == orvex::AdoType::adLongVarWChar;
    // An empty text clears a field that is no text, as the field's text setter does.
    const Variant value = (text.isEmpty() && !textField) ? Variant::null() : Variant(text.toStdString());
    dataSet->setValue(static_cast<std::size_t>(field), value);
    editing_ = false;
}

// ---- inner labels and image ----

TEditLabel::TEditLabel(TOvCustomDBEdit* owner) : QObject(owner), owner_(owner) {}

void TEditLabel::notify() {
    if (owner_) owner_->UpdateLayout();
}

void TEditLabel::setColor(TColor color) {
    if (color_ == color) return;
    color_ = color;
    notify();
}

void TEditLabel::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    if (control_) control_->setText(text);
    notify();
    if (owner_) owner_->update();
}

void TEditLabel::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    notify();
}

void TEditLabel::setWidth(int width) {
    if (width_ == width) return;
    width_ = width;
    notify();
}

void TEditLabel::setFont(const QFont& font) {
    font_ = font;
    notify();
}

void TEditLabel::setPercent(bool percent) {
    if (percent_ == percent) return;
    percent_ = percent;
    notify();
}

void TEditLabel::setShowHint(bool showHint) {
    if (showHint_ == showHint) return;
    showHint_ = showHint;
    notify();
}

void TEditLabel::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    notify();
}

void TEditLabel::setCursor(int cursor) {
    if (cursor_ == cursor) return;
    cursor_ = cursor;
    notify();
}

void TEditLabel::Assign(const TEditLabel& source) {
    color_ = source.color_;
    text_ = source.text_;
    if (control_) control_->setText(text_);
    visible_ = source.visible_;
    width_ = source.width_;
    font_ = source.font_;
    percent_ = source.percent_;
    hint_ = source.hint_;
    showHint_ = source.showHint_;
    enabled_ = source.enabled_;
    cursor_ = source.cursor_;
    notify();
}

TEditImage::TEditImage(TOvCustomDBEdit* owner) : QObject(owner), owner_(owner) {}

void TEditImage::notify() {
    if (owner_) owner_->UpdateLayout();
}

void TEditImage::setVisible(bool visible) {
    visible_ = visible;
    notify();
}

void TEditImage::setImages(const QList<QPixmap>& images) {
    images_ = images;
    notify();
}

void TEditImage::setImageIndex(int index) {
    imageIndex_ = index;
    notify();
}

void TEditImage::setWidth(int width) {
    width_ = width;
    notify();
}

void TEditImage::setUseImageHeight(bool use) {
    useImageHeight_ = use;
    notify();
}

// ---- the edit ----

TOvCustomDBEdit::TOvCustomDBEdit(QWidget* parent) : TOvCustomMaskEdit(parent) {
    setColor(clWindow);
    editImage_ = new TEditImage(this);
    befLabel_ = new TEditLabel(this);
    aftLabel_ = new TEditLabel(this);
    editButtons_ = new TEditButtons(this);
    editButtons_->onChanged = [this] { UpdateLayout(); };
    // Called from here, the factory makes this class's plain button; descendants whose main
    // button is another kind hand theirs over with SetEditButton.
    SetEditButton(NewEditButton());
    // Any change of the text, by the user or by the program, is a change the link must post.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!showingText_) textModified_ = true;
    });
    FitHeight();
    UpdateLayout();
}

TOvCustomDBEdit::~TOvCustomDBEdit() = default;

TEditButton* TOvCustomDBEdit::NewEditButton() { return new TEditButton(this); }

void TOvCustomDBEdit::SetEditButton(TEditButton* button) {
    delete editButton_;
    editButton_ = button;
    editButton_->setParent(this);
    editButton_->onChanged = [this] { UpdateLayout(); };
    UpdateLayout();
}

QList<TEditButton*> TOvCustomDBEdit::allButtons() const {
    QList<TEditButton*> buttons{editButton_};
    for (int i = 0; i < editButtons_->Count(); ++i) buttons.push_back(editButtons_->Items(i));
    return buttons;
}

TEditButtonControl* TOvCustomDBEdit::ButtonControl(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= buttonControls_.size()) return nullptr;
    return buttonControls_[static_cast<std::size_t>(index)].control;
}

bool TOvCustomDBEdit::CanUseButton() const { return isEnabled() && (link_.Unbound() || link_.Active()); }

Qt::Alignment TOvCustomDBEdit::FieldAlignment() const {
    const int field = link_.FieldIndex();
    if (field < 0) return Qt::AlignLeft;
    const auto type = link_.DataSource()->DataSet()->fields()[static_cast<std::size_t>(field)].type;
    switch (type) {
        case orvex::AdoType::adInteger:
        case orvex::AdoType::adSmallInt:
        case orvex::AdoType::adBigInt:
        case orvex::AdoType::adDouble:
        case orvex::AdoType::adSingle:
        case orvex::AdoType::adCurrency:
        case orvex::AdoType::adNumeric: return Qt::AlignRight;
        default: return Qt::AlignLeft;
    }
}

Variant TOvCustomDBEdit::ReadValue() {
    if (!IsUnbound()) return value_;
    const QString text = MaskedText();
    return text.isEmpty() ? Variant() : Variant(text.toStdString());
}

bool TOvCustomDBEdit::AcceptsChar(QChar character) const {
    const int field = link_.FieldIndex();
    if (field < 0) return true;
    const auto type = link_.DataSource()->DataSet()->fields()[static_cast<std::size_t>(field)].type;
    const QString allowed = [&] {
        switch (type) {
            case orvex::AdoType::adInteger:
            case orvex::AdoType::adSmallInt:
            case orvex::AdoType::adBigInt: return QStringLiteral("+-0123456789");
            case orvex::AdoType::adDouble:
            case orvex::AdoType::adSingle:
            case orvex::AdoType::adCurrency:
            case orvex::AdoType::adNumeric: return QStringLiteral("+-0123456789.eE");
            default: return QString();
        }
    }();
    return allowed.isEmpty() || allowed.contains(character);
}

void TOvCustomDBEdit::LinkActiveChanged() {
    FitMaxLength();
    UpdateLayout();
}

void TOvCustomDBEdit::FitHeight() {
    if (!autoSize_) return;
    int fitted = sizeHint().height();
    if (editImage_->Visible() && editImage_->UseImageHeight() && !editImage_->Images().isEmpty())
        fitted = std::max(fitted, editImage_->Images().front().height() + 4);
    resize(width(), fitted);
}

void TOvCustomDBEdit::RefreshHeight() { FitHeight(); }

void TOvCustomDBEdit::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    RefreshHeight();
}

void TOvCustomDBEdit::ButtonPressed() {
    if (editButton_->_Style() == TEditButtonStyle::ebsUpDown || dropDownOpen_) return;
    OpenDropDown();
    mouseOpenedDropDown_ = true;
}

QRect TOvCustomDBEdit::TextArea() const {
    return contentsRect().adjusted(imageWidth_ + befLabelWidth_, 0, -(buttonsWidth_ + aftLabelWidth_), 0);
}

void TOvCustomDBEdit::OpenDropDown() {
    dropDownOpen_ = true;
    if (auto* control = ButtonControl(0)) control->setDown2(true);
}

void TOvCustomDBEdit::CloseDropDown() {
    dropDownOpen_ = false;
    if (auto* control = ButtonControl(0)) control->setDown2(false);
}

void TOvCustomDBEdit::CloseUp(bool) { CloseDropDown(); }

void TOvCustomDBEdit::RefreshFromLink() {
    if (IsUnbound()) {
        if (!maskSet_ && IsMasked()) setEditMask(QString());
        const Variant own = link_.Value();
        const QString text = own.isEmpty() || own.isNull() ? QString() : QString::fromStdString(own.toText());
        if (MaskedText() != text) ShowText(text);
        return;
    }
    const int field = link_.FieldIndex();
    if (field < 0) {
        ShowText(QString());
        return;
    }
    if (!alignmentSet_) QLineEdit::setAlignment(FieldAlignment() | Qt::AlignVCenter);
    if (!maskSet_ && EditMask() != FieldEditMask()) setEditMask(FieldEditMask());
    const auto& def = link_.DataSource()->DataSet()->fields()[static_cast<std::size_t>(field)];
    if (MaxLength() == 0 && !orvex::isBinaryType(def.type) && FieldAlignment() == Qt::AlignLeft)
        setMaxLength(def.definedSize);
    const Variant value = link_.Value();
    ShowText(value.isEmpty() || value.isNull() ? QString() : QString::fromStdString(value.toText()));
    setModified(false);
}

void TOvCustomDBEdit::FitMaxLength() {
    const int field = link_.FieldIndex();
    if (field < 0) return;
    if (link_.DataSource()->DataSet()->fields()[static_cast<std::size_t>(field)].definedSize == MaxLength())
        setMaxLength(0);
}

void TOvCustomDBEdit::ShowText(const QString& text) {
    const bool outer = showingText_;
    showingText_ = true;
    setMaskedText(text);
    showingText_ = outer;
}

void TOvCustomDBEdit::ShowValue(const Variant& value) {
    QString text;
    if (!value.isEmpty() && !value.isNull()) text = QString::fromStdString(value.toText());
    ShowText(text);
}

void TOvCustomDBEdit::PostText() {
    if (IsUnbound()) link_.setOwnValue(Variant(MaskedText().toStdString()));
    else link_.WriteField(MaskedText());
    setModified(false);
    textModified_ = false;
}

void TOvCustomDBEdit::CommitText() {
    if (focused_) ValidateEdit();
    bool handled = false;
    if (_OnUpdateData) {
        inUpdateData_ = true;
        try {
            _OnUpdateData(this, handled);
        } catch (...) {
            inUpdateData_ = false;
            throw;
        }
        inUpdateData_ = false;
    }
    if (!handled) PostText();
}

void TOvCustomDBEdit::DisplayValue(const Variant& value) {
    if (!IsUnbound()) link_.Edit();
    try {
        ShowValue(value);
        if (!inUpdateData_) {
            try {
                CommitText();
            } catch (...) {
                resetFromLink();
                throw;
            }
        }
    } catch (const std::exception& error) {
        orvex::client::ShowHintWarning(QString::fromUtf8(error.what()));
    }
}

void TOvCustomDBEdit::NotifyValueChanged() {
    if (_OnValueChanged) _OnValueChanged(this, Variant(value_));
}

void TOvCustomDBEdit::storeIfChanged(const Variant& value) {
    const auto kind = [](const Variant& v) { return static_cast<std::uint16_t>(v.type()) & 0x0FFF; };
    if (kind(value) != kind(value_)) {
        value_ = value;
        NotifyValueChanged();
    } else if ((value.isInteger() || value.isText()) && !(value == value_)) {
        value_ = value;
        NotifyValueChanged();
    }
}

void TOvCustomDBEdit::SetValue(const Variant& value) {
    DisplayValue(value);
    storeIfChanged(value);
}

void TOvCustomDBEdit::ClearValue() { SetValue(resetValue_); }

bool TOvCustomDBEdit::CheckNotEmpty() {
    if (!MaskedText().isEmpty() || _Empty()) return true;
    const QString caption = _EditLabel() ? _EditLabel()->Caption() : QString();
    orvex::client::ShowHintWarning(caption + QStringLiteral("：不允许为空！"));
    setFocus(Qt::OtherFocusReason);
    end(false);
    return false;
}

void TOvCustomDBEdit::RefreshReadOnly() { QLineEdit::setReadOnly(!(link_.CanModify() && !readOnlySet_)); }

void TOvCustomDBEdit::setReadOnly(bool readOnly) {
    readOnlySet_ = readOnly;
    RefreshReadOnly();
}

void TOvCustomDBEdit::setAlignment(Qt::Alignment alignment) {
    alignmentSet_ = true;
    QLineEdit::setAlignment(alignment);
}

void TOvCustomDBEdit::set_Flat(bool flat) {
    flat_ = flat;
    UpdateLayout();
    update();
}

void TOvCustomDBEdit::setAlwaysShowBorder(bool value) {
    alwaysShowBorder_ = value;
    update();
}

void TOvCustomDBEdit::set_EditMask(const QString& mask) {
    if (maskSet_ && mask == EditMask()) return;
    maskSet_ = true;
    const QString kept = MaskedText();
    setEditMask(mask);
    if (IsUnbound()) {
        ShowText(kept);
        PostText();
    } else {
        RefreshFromLink();
    }
}

void TOvCustomDBEdit::set_Prompt(const QString& text) {
    ShowText(text);
    if (IsUnbound()) PostText();
}

void TOvCustomDBEdit::set_DataSource(TDataSource* source) {
    if (link_.DataSource()) disconnect(link_.DataSource(), nullptr, this, nullptr);
    link_.bind(source, link_.FieldName());
    if (source)
        connect(source, &TDataSource::dataChanged, this, [this] {
            LinkActiveChanged();
            RefreshFromLink();
        });
    LinkActiveChanged();
    RefreshReadOnly();
    RefreshFromLink();
}

void TOvCustomDBEdit::set_DataField(const QString& field) {
    link_.bind(link_.DataSource(), field);
    LinkActiveChanged();
    RefreshReadOnly();
    RefreshFromLink();
}

void TOvCustomDBEdit::resetFromLink() {
    link_.Reset();
    RefreshFromLink();
    setModified(false);
    textModified_ = false;
}

// ---- focus ----

void TOvCustomDBEdit::DoEnter() {
    focused_ = true;
    TOvCustomMaskEdit::DoEnter();
    if (AutoSelect() && QApplication::mouseButtons() == Qt::NoButton) selectAll();
    update();
}

bool TOvCustomDBEdit::DoExit() {
    if (textModified_) {
        try {
            CommitText();
        } catch (const std::exception& error) {
            selectAll();
            RefuseLeave([&error] { orvex::client::ShowException(error); });
            return false;
        }
    }
    focused_ = false;
    RefreshFromLink();
    update();
    for (const auto& pair : buttonControls_)
        if (pair.control->isDown()) pair.control->setDown(false);
    try {
        ValidateEdit();
    } catch (const EDBEditError& error) {
        RefuseLeave([&error] { orvex::client::ShowException(error); });
        return false;
    }
    const bool left = TOvCustomEdit::DoExit();
    storeIfChanged(Variant(MaskedText().toStdString()));
    return left;
}

// ---- keys ----

void TOvCustomDBEdit::keyPressEvent(QKeyEvent* event) { DBEditKeyPress(event); }

void TOvCustomDBEdit::DBEditKeyPress(QKeyEvent* event) {
    QPointer<TOvCustomDBEdit> self(this);
    NavigationKeyDown(event);
    if (!self) return;

    const TShortCut shortCut = ShortCutOf(event);
    if (shortCut != 0) {
        const auto buttons = allButtons();
        for (int i = 0; i < buttons.size(); ++i) {
            TEditButton* button = buttons[i];
            if (button->_ShortCut() != shortCut || !button->_Visible() || !button->_Enable() || !CanUseButton())
                continue;
            ButtonMouseDown(i);
            if (self) ButtonClicked(i);
            event->accept();
            return;
        }
    }
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_A && mods == Qt::ControlModifier) {
        selectAll();
        event->accept();
        return;
    }
    const bool deleting = event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Insert && mods == Qt::ShiftModifier);
    const bool typed = IsTypedCharacter(event);
    if (typed && !IsUnbound() && !AcceptsChar(event->text().at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    const bool pasteOrCut = mods == Qt::ControlModifier && (event->key() == Qt::Key_V || event->key() == Qt::Key_X);
    if ((deleting || typed || pasteOrCut || event->key() == Qt::Key_Backspace) && !isReadOnly()) link_.Edit();
    if (event->key() == Qt::Key_Escape) {
        // Escape belongs to the dialog unless there is a change to take back.
        if (!textModified_) {
            event->ignore();
            return;
        }
        resetFromLink();
        selectAll();
        event->accept();
        return;
    }
    FullFieldKeyPress(event);
    if (!self) return;
    TOvCustomControl::keyPressEvent(event);
}

// ---- buttons ----

void TOvCustomDBEdit::ButtonMouseDown(int index) {
    const auto buttons = allButtons();
    if (index < 0 || index >= buttons.size()) return;
    TEditButton* button = buttons[index];
    bool autoRepeat = false;
    bool handled = false;
    auto popMenu = [this, index](QMenu* menu) {
        TEditButtonControl* control = ButtonControl(index);
        if (!control) return;
        QPoint at = control->mapToGlobal(QPoint(0, control->height()));
        if (menu->layoutDirection() == Qt::RightToLeft) at.rx() += control->width() - menu->sizeHint().width();
        menu->popup(at);
    };
    if (index == 0) {
        setFocus(Qt::MouseFocusReason);
        if (OnButtonDown) OnButtonDown(this, true, autoRepeat, handled);
        if (handled) return;
        if (button->_DropdownMenu()) popMenu(button->_DropdownMenu());
        else ButtonPressed();
    } else {
        if (button->_OnDown) button->_OnDown(button, true, autoRepeat, handled);
        if (!handled && button->_DropdownMenu()) popMenu(button->_DropdownMenu());
    }
}

void TOvCustomDBEdit::ButtonClicked(int index) {
    const auto buttons = allButtons();
    if (index < 0 || index >= buttons.size()) return;
    bool handled = false;
    if (index == 0) {
        if (OnButtonClick) OnButtonClick(this, handled);
    } else if (buttons[index]->_OnClick) {
        buttons[index]->_OnClick(buttons[index], handled);
    }
    if (!handled && dropDownOpen_ && !mouseOpenedDropDown_) CloseDropDown();
    mouseOpenedDropDown_ = false;
}

// ---- layout and painting ----

void TOvCustomDBEdit::UpdateLayout() {
    if (!editButton_) return;
    layoutButtons();

    const QRect client = contentsRect();
    // Image strip at the left edge.
    const bool showImage = editImage_->Visible() && !editImage_->Images().isEmpty();
    imageWidth_ = 0;
    if (showImage) {
        const auto& images = editImage_->Images();
        imageWidth_ = (editImage_->Width() > 0 ? editImage_->Width() : images.front().width()) + 4;
        if (!imageControl_) {
            imageControl_ = new QLabel(this);
            imageControl_->setAlignment(Qt::AlignCenter);
            imageControl_->setCursor(Qt::ArrowCursor);
            imageControl_->installEventFilter(this);
        }
        const int index = editImage_->ImageIndex();
        imageControl_->setPixmap(index >= 0 && index < images.size() ? images[index] : QPixmap());
        imageControl_->setGeometry(client.left() + 2, client.top() + 1, imageWidth_ - 4, client.height() - 2);
        imageControl_->show();
    } else if (imageControl_) {
        imageControl_->hide();
    }

    layoutLabel(befLabel_, true);
    layoutLabel(aftLabel_, false);
    setTextMargins(imageWidth_ + befLabelWidth_, 0, buttonsWidth_ + aftLabelWidth_, 0);
}

void TOvCustomDBEdit::layoutButtons() {
    const auto buttons = allButtons();
    while (buttonControls_.size() > static_cast<std::size_t>(buttons.size())) {
        delete buttonControls_.back().control;
        delete buttonControls_.back().separator;
        buttonControls_.pop_back();
    }
    while (buttonControls_.size() < static_cast<std::size_t>(buttons.size())) {
        const int index = static_cast<int>(buttonControls_.size());
        auto* control = new TEditButtonControl(this);
        control->setObjectName(index == 0 ? QStringLiteral("EditButton") : QStringLiteral("EditButton%1").arg(index));
        control->setCursor(Qt::ArrowCursor);
        connect(control, &QAbstractButton::pressed, this, [this, index] { ButtonMouseDown(index); });
        connect(control, &QAbstractButton::clicked, this, [this, index] { ButtonClicked(index); });
        auto* separator = new QFrame(this);
        separator->setAutoFillBackground(true);
        buttonControls_.push_back({control, separator});
    }

    const QRect client = contentsRect();
    const int clientHeight = client.height();
    const int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    constexpr int flatButtonWidth = 11;
    std::vector<int> widths(static_cast<std::size_t>(buttons.size()), 0);
    int commonHeight = clientHeight;
    for (int i = 0; i < buttons.size(); ++i) {
        TEditButton* button = buttons[i];
        if (!button->_Visible()) continue;
        const int w = button->_Width() > 0 ? button->_Width() : (flat_ ? flatButtonWidth : scrollBarWidth);
        widths[static_cast<std::size_t>(i)] = w;
        const int h = std::lround(w * 1.5) < clientHeight ? w : clientHeight;
        commonHeight = std::min(commonHeight, h);
    }

    int x = client.right() + 1;
    const QColor separatorColour = borderActive() ? palette().color(QPalette::Button) : toQColor(Color());
    for (int i = static_cast<int>(buttons.size()) - 1; i >= 0; --i) {
        TEditButton* button = buttons[i];
        auto& pair = buttonControls_[static_cast<std::size_t>(i)];
        TEditButtonControl* control = pair.control;
        control->setVisible(button->_Visible());
        pair.separator->setVisible(button->_Visible() && flat_);
        if (!button->_Visible()) continue;
        const int w = widths[static_cast<std::size_t>(i)];
        control->setEnabled(button->_Enable() && CanUseButton());
        control->setButtonStyle(button->_Style());
        control->setGlyph(button->_Glyph().isNull() ? GlyphBitmap(button->_GlyphKind()) : button->_Glyph(),
                          button->_NumGlyphs());
        control->setCursor(button->_Cursor() == 0 ? Qt::ArrowCursor : static_cast<Qt::CursorShape>(button->_Cursor()));
        control->setToolTip(button->_Hint());
        control->setFlat(flat_);
        x -= w;
        control->setGeometry(x, client.top(), w, commonHeight);
        x -= 1;
        QPalette pal = pair.separator->palette();
        pal.setColor(QPalette::Window, separatorColour);
        pair.separator->setPalette(pal);
        pair.separator->setGeometry(x, client.top(), 1, client.height());
    }
    buttonsWidth_ = client.right() + 1 - x;
    if (buttonsWidth_ == 1) buttonsWidth_ = 0;
    buttonHeight_ = commonHeight;
}

void TOvCustomDBEdit::layoutLabel(TEditLabel* label, bool before) {
    int& width = before ? befLabelWidth_ : aftLabelWidth_;
    if (!label->Visible()) {
        delete label->control_.data();
        width = 0;
        return;
    }
    if (!label->control_) {
        auto* control = new QLabel(this);
        control->setObjectName(before ? QStringLiteral("BefLabel") : QStringLiteral("AftLabel"));
        control->setAutoFillBackground(true);
        control->setCursor(Qt::ArrowCursor);
        control->installEventFilter(this);
        label->control_ = control;
    }
    QLabel* control = label->control_;
    control->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    control->setFont(label->Font());
    control->setText(label->Text());
    control->setToolTip(label->ShowHint() ? label->Hint() : QString());
    control->setEnabled(label->Enabled() && isEnabled());
    if (label->Cursor() != 0) control->setCursor(static_cast<Qt::CursorShape>(label->Cursor()));
    QPalette pal = control->palette();
    pal.setColor(QPalette::Window, toQColor(label->Color()));
    control->setPalette(pal);

    const QRect client = contentsRect();
    if (label->Width() > 0 && label->Percent()) width = std::lround(label->Width() * client.width() / 100.0) + 4;
    else if (label->Width() > 0) width = label->Width() + 4;
    else width = label->Text().isEmpty() ? 0 : QFontMetrics(label->Font()).horizontalAdvance(label->Text()) + 4;

    const int left = before ? client.left() + imageWidth_ : client.right() + 1 - buttonsWidth_ - width;
    control->setGeometry(left, client.top(), width, client.height());
    control->show();
}

bool TOvCustomDBEdit::borderActive() const { return hasFocus() || mouseAbove_ || alwaysShowBorder_; }

void TOvCustomDBEdit::resizeEvent(QResizeEvent* event) {
    TOvCustomMaskEdit::resizeEvent(event);
    UpdateLayout();
}

void TOvCustomDBEdit::changeEvent(QEvent* event) {
    TOvCustomMaskEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) UpdateLayout();
    if (event->type() == QEvent::FontChange) RefreshHeight();
}

void TOvCustomDBEdit::enterEvent(QEnterEvent* event) {
    TOvCustomMaskEdit::enterEvent(event);
    mouseAbove_ = true;
    if (flat_) update();
}

void TOvCustomDBEdit::leaveEvent(QEvent* event) {
    TOvCustomMaskEdit::leaveEvent(event);
    mouseAbove_ = false;
    if (flat_) update();
}

void TOvCustomDBEdit::paintEvent(QPaintEvent* event) {
    TOvCustomMaskEdit::paintEvent(event);
    if (!flat_ || borderActive()) return;
    // An inactive flat edit shows a plain frame in the button face colour.
    QPainter painter(this);
    const int frame = std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Button));
    const QRect r = rect();
    painter.drawRect(0, 0, r.width(), frame);
    painter.drawRect(0, r.height() - frame, r.width(), frame);
    painter.drawRect(0, 0, frame, r.height());
    painter.drawRect(r.width() - frame, 0, frame, r.height());
}

bool TOvCustomDBEdit::eventFilter(QObject* watched, QEvent* event) {
    const bool isLabel = (befLabel_->control_ && watched == befLabel_->control_) ||
                         (aftLabel_->control_ && watched == aftLabel_->control_);
    switch (event->type()) {
        case QEvent::MouseButtonPress: return true;  // never reaches the edit window
        case QEvent::MouseButtonRelease:
            if (isLabel && _OnLabelClick) _OnLabelClick(this);
            return true;
        case QEvent::MouseButtonDblClick:
            if (isLabel && _OnLabelDblClick) _OnLabelDblClick(this);
            return true;
        default: break;
    }
    return TOvCustomMaskEdit::eventFilter(watched, event);
}
