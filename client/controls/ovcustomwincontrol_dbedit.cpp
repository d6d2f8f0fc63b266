// The data-aware edit of the OvCustomWinControl unit: value model, link, buttons, image and inner
// labels.
#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>

#include "client/controls/ovcustomwincontrol.h"
#include "client/controls/input_rules.h"
#include "client/controls/ovcustomdbedit_p.h"
#include "platform/recordset.h"

using orvex::Variant;
using orvex::VarType;

// ---- inner labels and image ----

TEditLabel::TEditLabel(TOvCustomDBEdit* owner) : QObject(owner), owner_(owner) {}

// Every property change of a label ends here, so the owning edit recomputes its text margins and
// the geometry of its child controls; without an owner a change is only stored.
void TEditLabel::notify() {
    if (owner_) owner_->UpdateLayout();
}

void TEditLabel::setColor(TColor color) {
    if (color_ == color) return;
    color_ = color;
    notify();
}

// Besides the relayout, the text goes straight into the live QLabel when one exists and the edit
// repaints, so a label that keeps its width still shows the new text at once.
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

// Unlike the other setters there is no equality check, so assigning the same font still triggers a
// relayout.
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

// Fields are copied directly rather than through the setters, so a full copy costs one relayout at
// the end instead of one per property; only the text is pushed into an existing QLabel here.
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

// Same relayout hook as the labels; the image setters below have no equality checks, so each call
// relayouts even when nothing changed.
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

TEditButton* TOvCustomDBEdit::EditButton() const { return d->editButton; }

TEditButtons* TOvCustomDBEdit::_EditButtons() const { return d->editButtons; }

TEditImage* TOvCustomDBEdit::_EditImage() const { return d->editImage; }

TEditLabel* TOvCustomDBEdit::_BefLabel() const { return d->befLabel; }

TEditLabel* TOvCustomDBEdit::_AftLabel() const { return d->aftLabel; }

bool TOvCustomDBEdit::_Flat() const { return d->flat; }

bool TOvCustomDBEdit::AlwaysShowBorder() const { return d->alwaysShowBorder; }

bool TOvCustomDBEdit::_CanNew() const { return d->canNew; }

void TOvCustomDBEdit::set_CanNew(bool value) { d->canNew = value; }

TDataSource* TOvCustomDBEdit::_DataSource() const { return d->link.DataSource(); }

const QString& TOvCustomDBEdit::_DataField() const { return d->link.FieldName(); }

bool TOvCustomDBEdit::AutoSize() const { return d->autoSize; }

const orvex::Variant& TOvCustomDBEdit::StoredValue() const { return d->value; }

bool TOvCustomDBEdit::IsUnbound() const { return d->link.Unbound(); }

bool TOvCustomDBEdit::DropDownOpen() const { return d->dropDownOpen; }

TFieldDataLink& TOvCustomDBEdit::Link() { return d->link; }

const TFieldDataLink& TOvCustomDBEdit::Link() const { return d->link; }

bool TOvCustomDBEdit::EntryFocused() const { return d->focused; }

bool TOvCustomDBEdit::ShowingText() const { return d->showingText; }

void TOvCustomDBEdit::MarkTextModified() { d->textModified = true; }

// Clears both the QLineEdit modified flag and this edit's own flag, which DoExit and Escape
// consult to decide whether there is a change to post or take back.
void TOvCustomDBEdit::ClearTextModified() {
    setModified(false);
    d->textModified = false;
}

TOvCustomDBEdit::TOvCustomDBEdit(QWidget* parent)
    : TOvCustomMaskEdit(parent), d(std::make_unique<TOvCustomDBEditPrivate>()) {
    setColor(clWindow);
    // The image, both labels and the button collection are created before SetEditButton, because
    // its UpdateLayout reads every one of them; UpdateLayout itself returns early until a main
    // button exists.
    d->editImage = new TEditImage(this);
    d->befLabel = new TEditLabel(this);
    d->aftLabel = new TEditLabel(this);
    d->editButtons = new TEditButtons(this);
    d->editButtons->onChanged = [this] { UpdateLayout(); };
    // Called from here, the factory makes this class's plain button; descendants whose main
    // button is another kind hand theirs over with SetEditButton.
    SetEditButton(NewEditButton());
    // Any change of the text, by the user or by the program, is a change the link must post.
    connect(this, &QLineEdit::textChanged, this, [this] {
        // ShowText raises showingText while it writes, so text put in from the link or from a
        // value is not counted as a modification to post.
        if (!d->showingText) d->textModified = true;
    });
    // Height is fitted before the first layout so that the button heights and label geometry are
    // computed against the final contents rectangle.
    FitHeight();
    UpdateLayout();
}

TOvCustomDBEdit::~TOvCustomDBEdit() = default;

TEditButton* TOvCustomDBEdit::NewEditButton() { return new TEditButton(this); }

void TOvCustomDBEdit::SetEditButton(TEditButton* button) {
    // The previous main button is destroyed; on the first call from the constructor the pointer is
    // still null and nothing is deleted.
    delete d->editButton;
    d->editButton = button;
    d->editButton->setParent(this);
    // The edit takes the button as a child and relayouts whenever one of its properties changes.
    d->editButton->onChanged = [this] { UpdateLayout(); };
    UpdateLayout();
}

// Index 0 is the main button and the collection's items follow in order; ButtonControl,
// ButtonMouseDown, ButtonClicked, the shortcut loop and layoutButtons all use this numbering.
QList<TEditButton*> TOvCustomDBEdit::allButtons() const {
    QList<TEditButton*> buttons{d->editButton};
    for (int i = 0; i < d->editButtons->Count(); ++i) buttons.push_back(d->editButtons->Items(i));
    return buttons;
}

TEditButtonControl* TOvCustomDBEdit::ButtonControl(int index) const {
    // Returns null for an index outside the controls made so far, for example before layoutButtons
    // has created them.
    if (index < 0 || static_cast<std::size_t>(index) >= d->buttonControls.size()) return nullptr;
    return d->buttonControls[static_cast<std::size_t>(index)].control;
}

// Buttons work only on an enabled edit that is either unbound or whose link is active.
bool TOvCustomDBEdit::CanUseButton() const { return isEnabled() && (d->link.Unbound() || d->link.Active()); }

Qt::Alignment TOvCustomDBEdit::FieldAlignment() const {
    // With no bound field the text is left-aligned; numeric column types are right-aligned, and
    // every other type falls to the left.
    const int field = d->link.FieldIndex();
    if (field < 0) return Qt::AlignLeft;
    const auto type = d->link.DataSource()->DataSet()->fields()[static_cast<std::size_t>(field)].type;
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
    // A bound edit reports the value kept by storeIfChanged; an unbound one reads its masked text,
    // and an empty text gives an empty Variant rather than an empty string.
    if (!IsUnbound()) return d->value;
    const QString text = MaskedText();
    return text.isEmpty() ? Variant() : Variant(text.toStdString());
}

bool TOvCustomDBEdit::AcceptsChar(QChar character) const {
    // Without a bound field every character passes; integer columns take signs and digits,
    // floating and decimal columns also take the point and exponent letters, and other types take
    // anything.
    const int field = d->link.FieldIndex();
    if (field < 0) return true;
    const auto type = d->link.DataSource()->DataSet()->fields()[static_cast<std::size_t>(field)].type;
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
    // The test is per character only, so the position of a sign or exponent within the text is not
    // checked here.
    return allowed.isEmpty() || allowed.contains(character);
}

bool TOvCustomDBEdit::TakesCharacter(QChar character) const {
    // The base mask filter always applies; the field-type filter applies only while bound.
    return TOvCustomMaskEdit::TakesCharacter(character) && (IsUnbound() || AcceptsChar(character));
}

void TOvCustomDBEdit::PasteText(const QString& text) {
    if (isReadOnly()) return;
    // The link is asked to edit before the pasted text changes the contents; a read-only edit
    // ignores the paste entirely.
    d->link.Edit();
    TOvCustomMaskEdit::PasteText(text);
}

void TOvCustomDBEdit::LinkActiveChanged() {
    // Run after any change of source, field or data, so the derived length limit is dropped before
    // RefreshFromLink derives a new one.
    FitMaxLength();
    UpdateLayout();
}

void TOvCustomDBEdit::FitHeight() {
    // Example: a size hint of 22 pixels with a visible 24-pixel image and UseImageHeight gives 24
    // + 4 = 28; otherwise the size hint wins.
    if (!d->autoSize) return;
    int fitted = sizeHint().height();
    if (d->editImage->Visible() && d->editImage->UseImageHeight() && !d->editImage->Images().isEmpty())
        fitted = std::max(fitted, d->editImage->Images().front().height() + 4);
    resize(width(), fitted);
}

void TOvCustomDBEdit::RefreshHeight() { FitHeight(); }

void TOvCustomDBEdit::setAutoSize(bool autoSize) {
    d->autoSize = autoSize;
    RefreshHeight();
}

void TOvCustomDBEdit::ButtonPressed() {
    // An up-down main button never opens a drop-down, and an already open one is not reopened.
    if (d->editButton->_Style() == TEditButtonStyle::ebsUpDown || d->dropDownOpen) return;
    OpenDropDown();
    // Tells ButtonClicked that the press which ends in this click just opened the drop-down, so
    // that click must not close it again.
    d->mouseOpenedDropDown = true;
}

QRect TOvCustomDBEdit::TextArea() const {
    // Example: a 20-pixel image and a 30-pixel before-label shift the left edge by 50; buttons
    // plus after-label shrink it from the right.
    return contentsRect().adjusted(d->imageWidth + d->befLabelWidth, 0, -(d->buttonsWidth + d->aftLabelWidth), 0);
}

void TOvCustomDBEdit::OpenDropDown() {
    d->dropDownOpen = true;
    // The first button control stays drawn pressed for as long as the drop-down is open.
    if (auto* control = ButtonControl(0)) control->setDown2(true);
}

void TOvCustomDBEdit::CloseDropDown() {
    d->dropDownOpen = false;
    if (auto* control = ButtonControl(0)) control->setDown2(false);
}

void TOvCustomDBEdit::CloseUp(bool) { CloseDropDown(); }

void TOvCustomDBEdit::RefreshFromLink() {
    // Unbound: a mask not set through set_EditMask is cleared, and the text is rewritten only when
    // it differs, so refreshing an unchanged value keeps the caret and selection.
    if (IsUnbound()) {
        if (!d->maskSet && IsMasked()) setEditMask(QString());
        const Variant own = d->link.Value();
        const QString text = own.isEmpty() || own.isNull() ? QString() : QString::fromStdString(own.toText());
        if (MaskedText() != text) ShowText(text);
        return;
    }
    const int field = d->link.FieldIndex();
    // Bound but with no valid field: the entry is shown blank.
    if (field < 0) {
        ShowText(QString());
        return;
    }
    // Alignment and mask follow the field unless SetAlignment or set_EditMask set them explicitly.
    if (!d->alignmentSet) QLineEdit::setAlignment(FieldAlignment() | Qt::AlignVCenter);
    if (!d->maskSet && EditMask() != FieldEditMask()) setEditMask(FieldEditMask());
    const auto& def = d->link.DataSource()->DataSet()->fields()[static_cast<std::size_t>(field)];
    // The field's defined size becomes the length limit only when no limit is set, the column is
    // not binary and it is left-aligned, which excludes the numeric types.
    if (MaxLength() == 0 && !orvex::isBinaryType(def.type) && FieldAlignment() == Qt::AlignLeft)
        SetMaxLength(def.definedSize);
    const Variant value = d->link.Value();
    ShowText(value.isEmpty() || value.isNull() ? QString() : QString::fromStdString(value.toText()));
    // Loading from the link is not a user change, so the modified flag is cleared after the text
    // is shown.
    setModified(false);
}

void TOvCustomDBEdit::FitMaxLength() {
    // A limit equal to the bound field's defined size is treated as derived and cleared, e.g.
    // defined size 50 with MaxLength 50 becomes 0; any other limit is kept.
    const int field = d->link.FieldIndex();
    if (field < 0) return;
    if (d->link.DataSource()->DataSet()->fields()[static_cast<std::size_t>(field)].definedSize == MaxLength())
        SetMaxLength(0);
}

void TOvCustomDBEdit::ShowText(const QString& text) {
    // The rollback restores showingText when this scope ends, even if setMaskedText throws, so the
    // textChanged handler never stays muted.
    const QScopedValueRollback showing(d->showingText, true);
    setMaskedText(text);
}

void TOvCustomDBEdit::ShowValue(const Variant& value) {
    QString text;
    // Empty and null values both show as blank text.
    if (!value.isEmpty() && !value.isNull()) text = QString::fromStdString(value.toText());
    ShowText(text);
}

void TOvCustomDBEdit::PostText() {
    // An unbound edit stores its text as its own value, an empty text as an empty string; a bound
    // edit writes the text to the field.
    if (IsUnbound()) d->link.setOwnValue(Variant(MaskedText().toStdString()));
    else d->link.WriteField(MaskedText());
    setModified(false);
    d->textModified = false;
}

void TOvCustomDBEdit::CommitText() {
    // Validation runs only while the entry has focus.
    if (d->focused) ValidateEdit();
    bool handled = false;
    if (_OnUpdateData) {
        // inUpdateData stays raised while the handler runs, so a DisplayValue or SetValue called
        // from inside it does not commit again.
        const QScopedValueRollback inside(d->inUpdateData, true);
        _OnUpdateData(this, handled);
    }
    // A handler that sets handled takes over the posting; otherwise the text is written as usual.
    if (!handled) PostText();
}

void TOvCustomDBEdit::DisplayValue(const Variant& value) {
    // A bound link is put into editing before the value is shown.
    if (!IsUnbound()) d->link.Edit();
    try {
        ShowValue(value);
        if (!d->inUpdateData) {
            try {
                // A failed commit restores the text from the link before the error is rethrown;
                // errors derived from std::exception then end as a hint warning, and other errors
                // leave this method.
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
    // Handlers receive a copy of the stored value.
    if (_OnValueChanged) _OnValueChanged(this, Variant(d->value));
}

void TOvCustomDBEdit::storeIfChanged(const Variant& value) {
    // The top four bits of the type code are dropped before comparing, so values differing only in
    // those bits count as the same kind.
    const auto kind = [](const Variant& v) { return static_cast<std::uint16_t>(v.type()) & 0x0FFF; };
    if (kind(value) != kind(d->value)) {
        d->value = value;
        NotifyValueChanged();
    } else if ((value.isInteger() || value.isText()) && !(value == d->value)) {
        d->value = value;
        NotifyValueChanged();
    }
}

void TOvCustomDBEdit::SetValue(const Variant& value) {
    // Because DisplayValue catches std::exception errors, a value whose commit failed is still
    // stored and announced.
    DisplayValue(value);
    storeIfChanged(value);
}

void TOvCustomDBEdit::ClearValue() { SetValue(d->resetValue); }

bool TOvCustomDBEdit::ShowStoredValue(const Variant& value) {
    // Tried first on its own, so a value the entry cannot show never reaches SetValue's warning.
    try {
        // On success the value is shown twice, here and again inside SetValue; on failure the
        // reset value is applied and false is returned.
        ShowValue(value);
    } catch (const std::exception&) {
        ClearValue();
        return false;
    }
    SetValue(value);
    return true;
}

bool TOvCustomDBEdit::CheckNotEmpty() {
    // Passes when there is text or when _Empty() allows an empty entry; otherwise the warning is
    // prefixed with the attached label's caption, or nothing without a label.
    if (!MaskedText().isEmpty() || _Empty()) return true;
    const QString caption = _EditLabel() ? _EditLabel()->Caption() : QString();
    orvex::client::ShowHintWarning(caption + QStringLiteral("：不允许为空！"));
    setFocus(Qt::OtherFocusReason);
    // Focus returns to the edit with the caret at the end of the text and no selection.
    end(false);
    return false;
}

// Editable only when the link can modify and SetReadOnly has not asked for read-only; either
// condition alone makes the entry read-only.
void TOvCustomDBEdit::RefreshReadOnly() { QLineEdit::setReadOnly(!(d->link.CanModify() && !d->readOnlySet)); }

void TOvCustomDBEdit::SetReadOnly(bool readOnly) {
    d->readOnlySet = readOnly;
    RefreshReadOnly();
}

void TOvCustomDBEdit::SetAlignment(Qt::Alignment alignment) {
    // Once set explicitly, RefreshFromLink no longer replaces the alignment with the field's.
    d->alignmentSet = true;
    QLineEdit::setAlignment(alignment);
}

void TOvCustomDBEdit::set_Flat(bool flat) {
    d->flat = flat;
    UpdateLayout();
    update();
}

void TOvCustomDBEdit::setAlwaysShowBorder(bool value) {
    d->alwaysShowBorder = value;
    update();
}

void TOvCustomDBEdit::set_EditMask(const QString& mask) {
    // Skipped only when an explicitly set mask is set again unchanged; the first explicit call
    // always runs.
    if (d->maskSet && mask == EditMask()) return;
    d->maskSet = true;
    // The shown text is kept across the mask change; unbound it is shown again and posted as the
    // own value, bound it is reloaded from the field.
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
    // A bound edit only displays the prompt; through ShowText it is not marked as modified, so
    // nothing is posted to the field.
    if (IsUnbound()) PostText();
}

void TOvCustomDBEdit::set_DataSource(TDataSource* source) {
    // Every connection from the old source to this edit is removed, so dataChanged handlers never
    // pile up when the source changes.
    if (d->link.DataSource()) disconnect(d->link.DataSource(), nullptr, this, nullptr);
    // The field name is kept when only the source changes.
    d->link.bind(source, d->link.FieldName());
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
    d->link.bind(d->link.DataSource(), field);
    LinkActiveChanged();
    RefreshReadOnly();
    RefreshFromLink();
}

void TOvCustomDBEdit::resetFromLink() {
    // The link's reset is followed by a reload, and both modified flags are cleared, so the
    // restored text is not posted on leaving.
    d->link.Reset();
    RefreshFromLink();
    setModified(false);
    d->textModified = false;
}

// ---- focus ----

void TOvCustomDBEdit::DoEnter() {
    d->focused = true;
    TOvCustomMaskEdit::DoEnter();
    // Select-all happens only on keyboard entry; while a mouse button is held the click places the
    // caret instead.
    if (AutoSelect() && QApplication::mouseButtons() == Qt::NoButton) selectAll();
    update();
}

bool TOvCustomDBEdit::DoExit() {
    // A pending change is committed first; if that fails the text is selected and leaving is
    // refused, with focused still set.
    if (d->textModified) {
        try {
            CommitText();
        } catch (const std::exception& error) {
            selectAll();
            RefuseLeave([&error] { orvex::client::ShowException(error); });
            return false;
        }
    }
    d->focused = false;
    // After leaving, the text is reloaded from the link.
    RefreshFromLink();
    update();
    // A button control left pressed, for example by a drop-down, is released.
    for (const auto& pair : d->buttonControls)
        if (pair.control->isDown()) pair.control->setDown(false);
    try {
        // Only EDBEditError from validation refuses the exit; other exceptions leave this method.
        ValidateEdit();
    } catch (const EDBEditError& error) {
        RefuseLeave([&error] { orvex::client::ShowException(error); });
        return false;
    }
    const bool left = TOvCustomEdit::DoExit();
    // The text finally left in the entry becomes the stored value, announcing a change when
    // storeIfChanged accepts it.
    storeIfChanged(Variant(MaskedText().toStdString()));
    return left;
}

// ---- keys ----

void TOvCustomDBEdit::keyPressEvent(QKeyEvent* event) { DBEditKeyPress(event); }

void TOvCustomDBEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    // Pure composition updates, and any input to a read-only edit, go to the base handling
    // unchanged.
    if (commit.isEmpty() || isReadOnly()) {
        TOvCustomMaskEdit::inputMethodEvent(event);
        return;
    }
    // What an input method commits is typed text: it passes the filters and the length limit
    // character by character, as the keys' own text does. The composition shown so far goes first.
    QInputMethodEvent endComposition;
    // An empty input method event ends the preedit, so the composed characters are not left in the
    // entry.
    TOvCustomMaskEdit::inputMethodEvent(&endComposition);
    // A commit that replaces text beside the caret (a reconversion) types over that text as over
    // a selection: what the filters refuse leaves it as it was.
    if (event->replacementLength() != 0) {
        const int length = static_cast<int>(text().size());
        // Example: caret at 5 and a replacement starting at -2 of length 2 selects positions 3 to
        // 4; both ends are clamped to the text.
        const int from = std::clamp(cursorPosition() + event->replacementStart(), 0, length);
        setSelection(from, std::min(event->replacementLength(), length - from));
    }
    // A commit is told, as a paste is, when it held characters the edit does not take.
    const bool leftOut = orvex::client::KeptText(commit, [this](QChar c) { return TakesCharacter(c); }) != commit;
    QPointer<TOvCustomDBEdit> self(this);
    for (qsizetype i = 0; i < commit.size(); ++i) {
        // A surrogate pair is sent as one key, so a character outside the basic plane is never
        // split in two.
        const qsizetype n = commit[i].isHighSurrogate() && i + 1 < commit.size() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, commit.mid(i, n));
        keyPressEvent(&press);
        // A key handler may destroy the edit or move focus; the rest of the commit is then
        // dropped.
        if (!self || !hasFocus()) return;
        i += n - 1;
    }
    if (leftOut) orvex::client::TellPasteLeftOut(toolTip());
    if (!event->preeditString().isEmpty()) {
        // The input method's remaining composition is shown again after the committed characters.
        QInputMethodEvent composing(event->preeditString(), event->attributes());
        TOvCustomMaskEdit::inputMethodEvent(&composing);
    }
    event->accept();
}

void TOvCustomDBEdit::DBEditKeyPress(QKeyEvent* event) {
    QPointer<TOvCustomDBEdit> self(this);
    // Navigation handling may destroy the edit, so nothing after it runs when that happens.
    NavigationKeyDown(event);
    if (!self) return;

    const TShortCut shortCut = ShortCutOf(event);
    if (shortCut != 0) {
        const auto buttons = allButtons();
        // The first visible, enabled button whose shortcut matches wins, in allButtons order with
        // the main button first.
        for (int i = 0; i < buttons.size(); ++i) {
            TEditButton* button = buttons[i];
            if (button->_ShortCut() != shortCut || !button->_Visible() || !button->_Enable() || !CanUseButton())
                continue;
            ButtonMouseDown(i);
            // The press handler may destroy the edit, so the click is sent only when it survived.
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
    // Delete and Shift+Insert are grouped here; both lead to the link edit call below.
    const bool deleting = event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Insert && mods == Qt::ShiftModifier);
    const bool typed = IsTypedCharacter(event);
    // A bound edit beeps and drops a typed character its field type refuses; an unbound one leaves
    // filtering to the mask edit.
    if (typed && !IsUnbound() && !AcceptsChar(event->text().at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    const bool pasteOrCut = mods == Qt::ControlModifier && (event->key() == Qt::Key_V || event->key() == Qt::Key_X);
    // Keys that change text put the link into editing before the change is made, except on a
    // read-only entry.
    if ((deleting || typed || pasteOrCut || event->key() == Qt::Key_Backspace) && !isReadOnly()) d->link.Edit();
    if (event->key() == Qt::Key_Escape) {
        // Escape belongs to the dialog unless there is a change to take back.
        if (!d->textModified) {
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
    // The generic control handling runs after the full-field handling, unless that destroyed the
    // edit.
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
        // Menus open under the control's bottom-left corner; right to left they are shifted to
        // align right edges, e.g. a 20-wide control and 120-wide menu shift by -100.
        QPoint at = control->mapToGlobal(QPoint(0, control->height()));
        if (menu->layoutDirection() == Qt::RightToLeft) at.rx() += control->width() - menu->sizeHint().width();
        menu->popup(at);
    };
    if (index == 0) {
        // The main button focuses the edit, lets OnButtonDown take over through handled, then
        // shows its menu or opens the drop-down.
        setFocus(Qt::MouseFocusReason);
        if (OnButtonDown) OnButtonDown(this, true, autoRepeat, handled);
        if (handled) return;
        if (button->_DropdownMenu()) popMenu(button->_DropdownMenu());
        else ButtonPressed();
    } else {
        // Other buttons call their own down handler and show their menu unless handled.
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
    // The drop-down closes on the click unless a handler dealt with it or this same press just
    // opened it; the opened-by-mouse flag lasts one click.
    if (!handled && d->dropDownOpen && !d->mouseOpenedDropDown) CloseDropDown();
    d->mouseOpenedDropDown = false;
}

// ---- layout and painting ----

void TOvCustomDBEdit::UpdateLayout() {
    // Nothing is laid out until the main button exists, which is the case only from SetEditButton
    // onwards.
    if (!d->editButton) return;
    // Buttons come first because the after-label is placed from buttonsWidth; the image comes
    // before the labels because the before-label starts after imageWidth.
    layoutButtons();

    const QRect client = contentsRect();
    // Image strip at the left edge.
    const bool showImage = d->editImage->Visible() && !d->editImage->Images().isEmpty();
    d->imageWidth = 0;
    if (showImage) {
        const auto& images = d->editImage->Images();
        // Example: no explicit width and a 16-pixel first image give imageWidth 20; the QLabel is
        // 16 wide, inset 2 pixels, and 2 shorter than the client.
        d->imageWidth = (d->editImage->Width() > 0 ? d->editImage->Width() : images.front().width()) + 4;
        if (!d->imageControl) {
            d->imageControl = new QLabel(this);
            d->imageControl->setAlignment(Qt::AlignCenter);
            d->imageControl->setCursor(Qt::ArrowCursor);
            d->imageControl->installEventFilter(this);
        }
        const int index = d->editImage->ImageIndex();
        // An image index outside the list shows an empty pixmap.
        d->imageControl->setPixmap(index >= 0 && index < images.size() ? images[index] : QPixmap());
        d->imageControl->setGeometry(client.left() + 2, client.top() + 1, d->imageWidth - 4, client.height() - 2);
        d->imageControl->show();
    } else if (d->imageControl) {
        d->imageControl->hide();
    }

    layoutLabel(d->befLabel, true);
    layoutLabel(d->aftLabel, false);
    // The margins keep typed text clear of the image, labels and buttons.
    setTextMargins(d->imageWidth + d->befLabelWidth, 0, d->buttonsWidth + d->aftLabelWidth, 0);
}

void TOvCustomDBEdit::layoutButtons() {
    const auto buttons = allButtons();
    // Controls are removed and added only at the end, so each control's captured index keeps
    // matching its place in allButtons.
    while (d->buttonControls.size() > static_cast<std::size_t>(buttons.size())) {
        delete d->buttonControls.back().control;
        delete d->buttonControls.back().separator;
        d->buttonControls.pop_back();
    }
    while (d->buttonControls.size() < static_cast<std::size_t>(buttons.size())) {
        const int index = static_cast<int>(d->buttonControls.size());
        auto* control = new TEditButtonControl(this);
        control->setObjectName(index == 0 ? QStringLiteral("EditButton") : QStringLiteral("EditButton%1").arg(index));
        control->setCursor(Qt::ArrowCursor);
        connect(control, &QAbstractButton::pressed, this, [this, index] { ButtonMouseDown(index); });
        connect(control, &QAbstractButton::clicked, this, [this, index] { ButtonClicked(index); });
        auto* separator = new QFrame(this);
        separator->setAutoFillBackground(true);
        d->buttonControls.push_back({control, separator});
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
        // Width is the button's own when positive, else 11 in flat mode, else the style's scroll
        // bar width.
        const int w = button->_Width() > 0 ? button->_Width() : (d->flat ? flatButtonWidth : scrollBarWidth);
        widths[static_cast<std::size_t>(i)] = w;
        // A button is made square when 1.5 times its width fits the client height, else full
        // height; e.g. client 20 with width 16 gives 20, width 11 gives 11.
        const int h = std::lround(w * 1.5) < clientHeight ? w : clientHeight;
        // Every visible button gets the smallest height found among them.
        commonHeight = std::min(commonHeight, h);
    }

    int x = client.right() + 1;
    // The separator takes the button face colour while the border is active and the edit's own
    // colour otherwise.
    const QColor separatorColour = borderActive() ? palette().color(QPalette::Button) : toQColor(Color());
    // Buttons are placed right to left, each followed on its left by a one-pixel separator that is
    // reserved even when not shown.
    for (int i = static_cast<int>(buttons.size()) - 1; i >= 0; --i) {
        TEditButton* button = buttons[i];
        auto& pair = d->buttonControls[static_cast<std::size_t>(i)];
        TEditButtonControl* control = pair.control;
        control->setVisible(button->_Visible());
        pair.separator->setVisible(button->_Visible() && d->flat);
        // Hidden buttons take no space and their widths stay zero.
        if (!button->_Visible()) continue;
        const int w = widths[static_cast<std::size_t>(i)];
        control->setEnabled(button->_Enable() && CanUseButton());
        control->setButtonStyle(button->_Style());
        control->setGlyph(button->_Glyph().isNull() ? GlyphBitmap(button->_GlyphKind()) : button->_Glyph(),
                          button->_NumGlyphs());
        control->setCursor(button->_Cursor() == 0 ? Qt::ArrowCursor : static_cast<Qt::CursorShape>(button->_Cursor()));
        control->setToolTip(button->_Hint());
        control->setFlat(d->flat);
        x -= w;
        control->setGeometry(x, client.top(), w, commonHeight);
        x -= 1;
        QPalette pal = pair.separator->palette();
        pal.setColor(QPalette::Window, separatorColour);
        pair.separator->setPalette(pal);
        pair.separator->setGeometry(x, client.top(), 1, client.height());
    }
    // The reserved width covers every visible button plus one pixel for each separator.
    d->buttonsWidth = client.right() + 1 - x;
    if (d->buttonsWidth == 1) d->buttonsWidth = 0;
    d->buttonHeight = commonHeight;
}

void TOvCustomDBEdit::layoutLabel(TEditLabel* label, bool before) {
    int& width = before ? d->befLabelWidth : d->aftLabelWidth;
    // A hidden label's QLabel is destroyed and its width freed; it is recreated when shown again.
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
    // A cursor of 0 leaves the arrow set when the QLabel was created.
    if (label->Cursor() != 0) control->setCursor(static_cast<Qt::CursorShape>(label->Cursor()));
    QPalette pal = control->palette();
    pal.setColor(QPalette::Window, toQColor(label->Color()));
    control->setPalette(pal);

    const QRect client = contentsRect();
    // Example: Width 25 as a percentage of a 200-pixel client gives 54; a fixed width gets 4
    // added; with no width the text's advance plus 4 is used, or 0 for empty text.
    if (label->Width() > 0 && label->Percent()) width = std::lround(label->Width() * client.width() / 100.0) + 4;
    else if (label->Width() > 0) width = label->Width() + 4;
    else width = label->Text().isEmpty() ? 0 : QFontMetrics(label->Font()).horizontalAdvance(label->Text()) + 4;

    // The before-label follows the image; the after-label sits just left of the buttons.
    const int left = before ? client.left() + d->imageWidth : client.right() + 1 - d->buttonsWidth - width;
    control->setGeometry(left, client.top(), width, client.height());
    control->show();
}

// The border counts as active while focused, hovered or forced on.
bool TOvCustomDBEdit::borderActive() const { return hasFocus() || d->mouseAbove || d->alwaysShowBorder; }

void TOvCustomDBEdit::resizeEvent(QResizeEvent* event) {
    TOvCustomMaskEdit::resizeEvent(event);
    UpdateLayout();
}

void TOvCustomDBEdit::changeEvent(QEvent* event) {
    TOvCustomMaskEdit::changeEvent(event);
    // Enabled state feeds into button and label enabled states, and a font change also refits the
    // height.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) UpdateLayout();
    if (event->type() == QEvent::FontChange) RefreshHeight();
}

void TOvCustomDBEdit::enterEvent(QEnterEvent* event) {
    TOvCustomMaskEdit::enterEvent(event);
    d->mouseAbove = true;
    // Only a flat edit draws differently when hovered, so only it repaints.
    if (d->flat) update();
}

void TOvCustomDBEdit::leaveEvent(QEvent* event) {
    TOvCustomMaskEdit::leaveEvent(event);
    d->mouseAbove = false;
    if (d->flat) update();
}

void TOvCustomDBEdit::paintEvent(QPaintEvent* event) {
    TOvCustomMaskEdit::paintEvent(event);
    // The plain frame is painted only for a flat edit whose border is inactive.
    if (!d->flat || borderActive()) return;
    // An inactive flat edit shows a plain frame in the button face colour.
    QPainter painter(this);
    // Four strips of frame width, at least one pixel, are painted over the base frame.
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
    // The filter is installed on the image and both labels; clicks on the image fire no handler.
    const bool isLabel = (d->befLabel->control_ && watched == d->befLabel->control_) ||
                         (d->aftLabel->control_ && watched == d->aftLabel->control_);
    switch (event->type()) {
        case QEvent::MouseButtonPress: return true;  // never reaches the edit window
        case QEvent::MouseButtonRelease:
            // Label click handlers fire on release, since presses are swallowed.
            if (isLabel && _OnLabelClick) _OnLabelClick(this);
            return true;
        case QEvent::MouseButtonDblClick:
            if (isLabel && _OnLabelDblClick) _OnLabelDblClick(this);
            return true;
        default: break;
    }
    return TOvCustomMaskEdit::eventFilter(watched, event);
}
