/*
 * Draws the built-in 13 × 13 button glyphs, maps key presses to the stored shortcut codes, and
 * implements the edit-button settings and the push controls that draw them. Each TEditButton
 * setter stores a changed value and calls changed, which runs the onChanged callback. TEditButtons
 * wires each button's callback to its own, so a change to any button reaches the owner edit.
 * TEditButtonControl paints a bevel, then its style's shape or one cell of a glyph strip. TCalcBtn
 * adds an active flag that holds the pressed look.
 */
#include "client/controls/classctrls.h"

#include <algorithm>
#include <array>

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// Pairs a glyph kind with the resource name GlyphResourceName returns for it.
struct GlyphEntry {
    TGlyphKind kind;
    const char* resource;
};

// GlyphResourceName indexes this table by the enum's numeric value, so entries must keep the
// enum's order and cover all 18 kinds.
constexpr std::array<GlyphEntry, 18> glyphTable{{
    {TGlyphKind::gkCustom, ""},       {TGlyphKind::gkSearch, "lupace"}, {TGlyphKind::gkSave, "disketace"},
    {TGlyphKind::gkFile, "filece"},   {TGlyphKind::gkAdd, "plusce"},    {TGlyphKind::gkRemove, "minusce"},
    {TGlyphKind::gkHome, "homece"},   {TGlyphKind::gkOpen, "opence"},   {TGlyphKind::gkCheck, "checkce"},
    {TGlyphKind::gkEllipsis, "elace"}, {TGlyphKind::gkMail, "mailce"},  {TGlyphKind::gkTime, "satce"},
    {TGlyphKind::gkDate, "datece"},   {TGlyphKind::gkHelp, "helpce"},   {TGlyphKind::gkSilly, "glupce"},
    {TGlyphKind::gkCancel, "delce"},  {TGlyphKind::gkGloss, "gloss"},   {TGlyphKind::gkCalc, "calc"},
}};

// The glyphs use a small 16-colour set, as the buttons' bitmaps always did.
const QColor ink(0, 0, 0), navy(0, 0, 128), maroon(128, 0, 0), green(0, 128, 0), olive(128, 128, 0),
    grey(128, 128, 128), silver(192, 192, 192), white(255, 255, 255), yellow(255, 255, 0), blue(0, 0, 255),
    red(255, 0, 0), teal(0, 128, 128);

// Paints in pixel coordinates from the top-left of the 13 × 13 pixmap GlyphBitmap prepares.
// Antialiasing is off so edges fall on whole pixels. gkCustom paints nothing.
void drawGlyph(QPainter& p, TGlyphKind kind) {
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (kind) {
        case TGlyphKind::gkCustom: break;
        case TGlyphKind::gkSearch:  // magnifying glass
            p.setPen(QPen(navy, 1));
            p.setBrush(QColor(200, 230, 255));
            p.drawEllipse(1, 1, 7, 7);
            p.setPen(QPen(maroon, 2));
            p.drawLine(8, 8, 11, 11);
            break;
        case TGlyphKind::gkSave:  // diskette
            p.setPen(navy);
            p.setBrush(navy);
            p.drawRect(1, 1, 10, 10);
            p.setBrush(white);
            p.drawRect(3, 1, 6, 4);
            p.setBrush(silver);
            p.drawRect(3, 7, 6, 4);
            break;
        case TGlyphKind::gkFile:  // sheet with a folded corner
            p.setPen(ink);
            p.setBrush(white);
            p.drawPolygon(QPolygon({QPoint(2, 0), QPoint(8, 0), QPoint(10, 2), QPoint(10, 12), QPoint(2, 12)}));
            p.drawLine(8, 0, 8, 2);
            p.drawLine(8, 2, 10, 2);
            p.setPen(grey);
            // Three grey text lines at y 5, 7 and 9.
            for (int y = 5; y <= 9; y += 2) p.drawLine(4, y, 8, y);
            break;
        case TGlyphKind::gkAdd:
            p.fillRect(5, 2, 3, 9, green);
            p.fillRect(2, 5, 9, 3, green);
            break;
        case TGlyphKind::gkRemove: p.fillRect(2, 5, 9, 3, maroon); break;
        case TGlyphKind::gkHome:  // house
            p.setPen(maroon);
            p.setBrush(red);
            p.drawPolygon(QPolygon({QPoint(6, 0), QPoint(12, 6), QPoint(0, 6)}));
            p.setPen(ink);
            p.setBrush(yellow);
            p.drawRect(2, 6, 8, 6);
            p.fillRect(5, 8, 3, 5, maroon);
            break;
        case TGlyphKind::gkOpen:  // open folder
            p.setPen(ink);
            p.setBrush(olive);
            p.drawRect(0, 3, 10, 8);
            p.setBrush(yellow);
            p.drawPolygon(QPolygon({QPoint(2, 6), QPoint(12, 6), QPoint(10, 11), QPoint(0, 11)}));
            break;
        case TGlyphKind::gkCheck:
            p.setPen(QPen(green, 2));
            p.drawPolyline(QPolygon({QPoint(1, 6), QPoint(4, 10), QPoint(11, 2)}));
            break;
        case TGlyphKind::gkEllipsis:
            // Three 2 × 2 dots centred on x 2, 6 and 10 along the bottom rows.
            for (int x : {2, 6, 10}) p.fillRect(x - 1, 9, 2, 2, ink);
            break;
        case TGlyphKind::gkMail:  // envelope
            p.setPen(ink);
            p.setBrush(white);
            p.drawRect(0, 2, 12, 8);
            p.drawLine(0, 2, 6, 7);
            p.drawLine(6, 7, 12, 2);
            break;
        case TGlyphKind::gkTime:  // clock
            p.setPen(navy);
            p.setBrush(white);
            p.drawEllipse(0, 0, 12, 12);
            p.setPen(ink);
            p.drawLine(6, 6, 6, 2);
            p.drawLine(6, 6, 9, 6);
            break;
        case TGlyphKind::gkDate:  // calendar sheet
            p.setPen(ink);
            p.setBrush(white);
            p.drawRect(0, 1, 12, 11);
            p.fillRect(1, 2, 11, 3, maroon);
            // Three rows of five dots for the days.
            for (int y = 6; y <= 10; y += 2)
                for (int x = 2; x <= 10; x += 2) p.drawPoint(x, y);
            break;
        // The braces scope the local font to this case.
        case TGlyphKind::gkHelp: {  // question mark
            QFont font = p.font();
            font.setPixelSize(12);
            font.setBold(true);
            p.setFont(font);
            p.setPen(blue);
            p.drawText(QRect(0, 0, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
            break;
        }
        case TGlyphKind::gkSilly:  // smiling face
            p.setPen(ink);
            p.setBrush(yellow);
            p.drawEllipse(0, 0, 12, 12);
            p.drawPoint(4, 4);
            p.drawPoint(8, 4);
            // Angles are in sixteenths of a degree: the arc starts at 200° and spans 140°, drawing
            // the lower curve of the smile.
            p.drawArc(3, 4, 6, 5, 200 * 16, 140 * 16);
            break;
        case TGlyphKind::gkCancel:
            p.setPen(QPen(red, 2));
            p.drawLine(2, 2, 10, 10);
            p.drawLine(10, 2, 2, 10);
            break;
        case TGlyphKind::gkGloss:  // open book
            p.setPen(navy);
            p.setBrush(white);
            p.drawRect(0, 2, 6, 9);
            p.drawRect(6, 2, 6, 9);
            p.setPen(grey);
            for (int y = 4; y <= 8; y += 2) {
                p.drawLine(2, y, 4, y);
                p.drawLine(8, y, 10, y);
            }
            break;
        case TGlyphKind::gkCalc:  // calculator
            p.setPen(ink);
            p.setBrush(silver);
            p.drawRect(1, 0, 10, 12);
            p.fillRect(3, 2, 7, 3, teal);
            // Two rows (y 7 and 10) of three keys (x 3, 6 and 9).
            for (int y = 7; y <= 10; y += 3)
                for (int x = 3; x <= 9; x += 3) p.fillRect(x, y, 2, 2, ink);
            break;
    }
}

}  // namespace

// Uses the enum value as the index. Example: gkSave is value 2, the table's third entry.
const char* GlyphResourceName(TGlyphKind kind) { return glyphTable[static_cast<std::size_t>(kind)].resource; }

// The fill makes every pixel the glyph does not paint show the button beneath.
QPixmap GlyphBitmap(TGlyphKind kind) {
    if (kind == TGlyphKind::gkCustom) return {};
    QPixmap pixmap(13, 13);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawGlyph(painter, kind);
    return pixmap;
}

// gkCustom entries are skipped, so no name loads them. Matching ignores case, so "DISKETACE" gives
// the gkSave glyph.
QPixmap GlyphBitmapByName(const QString& resourceName) {
    for (const auto& entry : glyphTable)
        if (entry.kind != TGlyphKind::gkCustom && resourceName.compare(QLatin1String(entry.resource), Qt::CaseInsensitive) == 0)
            return GlyphBitmap(entry.kind);
    return {};
}

// Letters and digits map to their upper-case character codes, F1 to F24 to 0x70 to 0x87, and the
// listed keys to their virtual key codes. Example: Ctrl+Shift+F2 gives 0x71 | 0x2000 | 0x4000 =
// 0x6071.
TShortCut ShortCutOf(const QKeyEvent* event) {
    const int key = event->key();
    int vk = 0;
    // Qt's letter, digit and function key codes are contiguous, so the offset arithmetic holds.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) vk = 'A' + (key - Qt::Key_A);
    else if (key >= Qt::Key_0 && key <= Qt::Key_9) vk = '0' + (key - Qt::Key_0);
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24) vk = 0x70 + (key - Qt::Key_F1);
    else {
        switch (key) {
            case Qt::Key_Backspace: vk = 0x08; break;
            case Qt::Key_Tab: vk = 0x09; break;
            // Return and the keypad Enter both give 0x0D.
            case Qt::Key_Return:
            case Qt::Key_Enter: vk = 0x0D; break;
            case Qt::Key_Escape: vk = 0x1B; break;
            case Qt::Key_Space: vk = 0x20; break;
            case Qt::Key_PageUp: vk = 0x21; break;
            case Qt::Key_PageDown: vk = 0x22; break;
            case Qt::Key_End: vk = 0x23; break;
            case Qt::Key_Home: vk = 0x24; break;
            case Qt::Key_Left: vk = 0x25; break;
            case Qt::Key_Up: vk = 0x26; break;
            case Qt::Key_Right: vk = 0x27; break;
            case Qt::Key_Down: vk = 0x28; break;
            case Qt::Key_Insert: vk = 0x2D; break;
            case Qt::Key_Delete: vk = 0x2E; break;
            // Any other key gives 0, with no shortcut even if modifiers are held.
            default: return 0;
        }
    }
    // Shift, Ctrl and Alt are OR'd into the high bits; other modifiers are dropped.
    const auto modifiers = event->modifiers();
    if (modifiers & Qt::ShiftModifier) vk |= scShift;
    if (modifiers & Qt::ControlModifier) vk |= scCtrl;
    if (modifiers & Qt::AltModifier) vk |= scAlt;
    return vk;
}

TEditButton::TEditButton(QObject* owner) : QObject(owner) {}

// Without a callback, a change is kept but reported to no one.
void TEditButton::changed() {
    if (onChanged) onChanged();
}

// dropdownMenu_ is a QPointer, so it reads null once the menu is deleted.
void TEditButton::set_DropdownMenu(QMenu* menu) {
    if (dropdownMenu_ == menu) return;
    dropdownMenu_ = menu;
    changed();
}

// Reports a change even when the same pixmap is set again.
void TEditButton::set_Glyph(const QPixmap& glyph) {
    glyph_ = glyph;
    changed();
}

void TEditButton::set_Hint(const QString& hint) {
    if (hint_ == hint) return;
    hint_ = hint;
    changed();
}

// Example: 0 becomes 1, and 7 becomes 4.
void TEditButton::set_NumGlyphs(int count) {
    count = std::clamp(count, 1, 4);
    if (numGlyphs_ == count) return;
    numGlyphs_ = count;
    changed();
}

// Needs the style set to ebsGlyph first; a kind set before that is dropped. Loading a kind
// replaces any custom glyph, and gkCustom leaves a null one.
void TEditButton::set_GlyphKind(TGlyphKind kind) {
    if (kind == glyphKind_ || style_ != TEditButtonStyle::ebsGlyph) return;
    glyphKind_ = kind;
    glyph_ = GlyphBitmap(kind);
    changed();
}

void TEditButton::set_Cursor(int cursor) {
    if (cursor_ == cursor) return;
    cursor_ = cursor;
    changed();
}

void TEditButton::set_ShortCut(TShortCut shortCut) {
    if (shortCut_ == shortCut) return;
    shortCut_ = shortCut;
    changed();
}

void TEditButton::set_Style(TEditButtonStyle style) {
    if (style_ == style) return;
    style_ = style;
    changed();
}

void TEditButton::set_Visible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    changed();
}

void TEditButton::set_Enable(bool enable) {
    if (enable_ == enable) return;
    enable_ = enable;
    changed();
}

void TEditButton::set_Width(int width) {
    if (width_ == width) return;
    width_ = width;
    changed();
}

// Writes the fields directly rather than through the setters, so the owner hears a single change
// at the end. onChanged is not copied, so the button stays wired to its own owner.
void TEditButton::Assign(const TEditButton& source) {
    dropdownMenu_ = source.dropdownMenu_;
    glyph_ = source.glyph_;
    hint_ = source.hint_;
    numGlyphs_ = source.numGlyphs_;
    style_ = source.style_;
    shortCut_ = source.shortCut_;
    visible_ = source.visible_;
    enable_ = source.enable_;
    width_ = source.width_;
    _OnClick = source._OnClick;
    _OnDown = source._OnDown;
    changed();
}

// Fields are set directly; no onChanged exists yet to hear them. 0x28 is the Down key.
TVisibleEditButton::TVisibleEditButton(QObject* owner) : TEditButton(owner) {
    visible_ = true;
    shortCut_ = scAlt | 0x28;  // Alt+Down
}

TEditButtons::TEditButtons(QObject* owner) : QObject(owner) {}

// The button is parented to the collection and also listed in items_. Its callback forwards to the
// collection's, which reports once after the add.
TVisibleEditButton* TEditButtons::Add() {
    auto* button = new TVisibleEditButton(this);
    button->onChanged = [this] {
        if (onChanged) onChanged();
    };
    items_.push_back(button);
    if (onChanged) onChanged();
    return button;
}

void TEditButtons::Clear() {
    // Deleting a QObject child also takes it out of its parent's children, so the collection will
    // not delete it again.
    for (auto* button : items_) delete button;
    items_.clear();
    if (onChanged) onChanged();
}

// The control never takes keyboard focus, so pressing it leaves focus where it was. The starting
// size matches sizeHint.
TEditButtonControl::TEditButtonControl(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    resize(10, 17);
}

void TEditButtonControl::setButtonStyle(TEditButtonStyle style) {
    style_ = style;
    update();
}

void TEditButtonControl::setGlyph(const QPixmap& glyph, int numGlyphs) {
    glyph_ = glyph;
    // At least 1, because paintEvent divides the glyph width by this count.
    numGlyphs_ = std::max(1, numGlyphs);
    update();
}

void TEditButtonControl::setFlat(bool flat) {
    flat_ = flat;
    update();
}

// Held apart from QAbstractButton's own down state, so the look survives the mouse release.
void TEditButtonControl::setDown2(bool down) {
    heldDown_ = down;
    update();
}

// Keeps the flag and the pressed look in step.
void TCalcBtn::setActive(bool active) {
    active_ = active;
    setDown2(active);
}

void TEditButtonControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool sunken = isDown() || heldDown_;
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= sunken ? QStyle::State_Sunken : QStyle::State_Raised;
    // A flat button shows its bevel only while pressed or hovered; otherwise it is filled plainly
    // in the button colour.
    if (!flat_ || sunken || underMouse()) style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    else p.fillRect(rect(), palette().color(QPalette::Button));

    // Shapes of a disabled button are drawn in the Mid colour.
    const QColor colour = isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Mid);
    // Shifts the content one pixel down and right while pressed.
    const QPoint offset = sunken ? QPoint(1, 1) : QPoint(0, 0);
    const QPoint c = rect().center() + offset;
    p.setPen(colour);
    p.setBrush(colour);
    switch (style_) {
        case TEditButtonStyle::ebsDropDown:
            p.drawPolygon(QPolygon({c + QPoint(-3, -1), c + QPoint(3, -1), c + QPoint(0, 2)}));
            break;
        case TEditButtonStyle::ebsEllipsis:
            for (int dx : {-3, 0, 3}) p.fillRect(c.x() + dx - 1, c.y() + 2, 2, 2, colour);
            break;
        case TEditButtonStyle::ebsUpDown: {
            // The two arrows point away from the control's vertical middle, which ignores the
            // pressed offset; only x shifts.
            const int mid = height() / 2;
            p.drawPolygon(QPolygon({QPoint(c.x() - 3, mid - 2), QPoint(c.x() + 3, mid - 2), QPoint(c.x(), mid - 5)}));
            p.drawPolygon(QPolygon({QPoint(c.x() - 3, mid + 2), QPoint(c.x() + 3, mid + 2), QPoint(c.x(), mid + 5)}));
            break;
        }
        case TEditButtonStyle::ebsPlus:
            p.fillRect(c.x() - 3, c.y(), 7, 1, colour);
            p.fillRect(c.x(), c.y() - 3, 1, 7, colour);
            break;
        case TEditButtonStyle::ebsMinus: p.fillRect(c.x() - 3, c.y(), 7, 1, colour); break;
        case TEditButtonStyle::ebsGlyph:
            if (!glyph_.isNull()) {
                // A glyph strip holds the normal, disabled, pressed and down pictures side by side.
                const int cell = glyph_.width() / numGlyphs_;
                int index = 0;
                if (!isEnabled() && numGlyphs_ > 1) index = 1;
                else if (sunken && numGlyphs_ > 2) index = 2;
                const QRect source(index * cell, 0, cell, glyph_.height());
                // Centres the cell on c, so it follows the pressed offset too.
                const QRect target(c.x() - cell / 2, c.y() - glyph_.height() / 2, cell, glyph_.height());
                p.drawPixmap(target, glyph_, source);
            }
            break;
    }
}
