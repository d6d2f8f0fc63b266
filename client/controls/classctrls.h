#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QKeyEvent;


// The buttons an edit shows at its right edge: their settings (TEditButton and the collection
// TEditButtons) and the small push controls that draw them (TEditButtonControl, TCalcBtn), with the
// built-in 13 x 13 glyphs. Widgets and settings belong to the main thread.

// The built-in glyphs a button of style ebsGlyph can load by kind.
enum class TGlyphKind {
    gkCustom, gkSearch, gkSave, gkFile, gkAdd, gkRemove, gkHome, gkOpen, gkCheck, gkEllipsis,
    gkMail, gkTime, gkDate, gkHelp, gkSilly, gkCancel, gkGloss, gkCalc,
};

enum class TEditButtonStyle { ebsDropDown, ebsEllipsis, ebsGlyph, ebsUpDown, ebsPlus, ebsMinus };

// A key with its shift state as the forms store it: the virtual key code plus $2000 (Shift),
// $4000 (Ctrl) and $8000 (Alt). 0 is no shortcut.
using TShortCut = int;
inline constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// Returns the shortcut a key press stands for, 0 when the key has no virtual key code here.
TShortCut ShortCutOf(const QKeyEvent* event);

// Returns the resource name a glyph kind loads ("disketace" for gkSave), empty for gkCustom.
const char* GlyphResourceName(TGlyphKind kind);

// Returns the glyph of a kind, drawn for this program; a null pixmap for gkCustom.
QPixmap GlyphBitmap(TGlyphKind kind);

// Returns the glyph loaded by resource name, compared without regard to case; null when unknown.
QPixmap GlyphBitmapByName(const QString& resourceName);

// Click of a button; set handled to stop the owner's own handling.
using TButtonClickEvent = std::function<void(QObject* sender, bool& handled)>;
// Press of a button; topButton tells which half of an up-down button was pressed.
using TButtonDownEvent = std::function<void(QObject* sender, bool topButton, bool& autoRepeat, bool& handled)>;

// The settings of one edit button. Every setter that changes a value reports the change to the
// owner, which lays its buttons out again.
class TEditButton : public QObject {
    Q_OBJECT
public:
    explicit TEditButton(QObject* owner = nullptr);

    QMenu* _DropdownMenu() const { return dropdownMenu_; }
    void set_DropdownMenu(QMenu* menu);
    // Returns the glyph; an empty pixmap when none.
    const QPixmap& _Glyph() const { return glyph_; }
    void set_Glyph(const QPixmap& glyph);
    const QString& _Hint() const { return hint_; }
    void set_Hint(const QString& hint);
    int _NumGlyphs() const { return numGlyphs_; }
    void set_NumGlyphs(int count);  // kept within 1 to 4
    TGlyphKind _GlyphKind() const { return glyphKind_; }
    // Loads the kind's glyph; ignored unless the style is ebsGlyph and the kind changes.
    void set_GlyphKind(TGlyphKind kind);
    int _Cursor() const { return cursor_; }
    void set_Cursor(int cursor);
    TShortCut _ShortCut() const { return shortCut_; }
    void set_ShortCut(TShortCut shortCut);
    TEditButtonStyle _Style() const { return style_; }
    void set_Style(TEditButtonStyle style);
    bool _Visible() const { return visible_; }
    void set_Visible(bool visible);
    bool _Enable() const { return enable_; }
    void set_Enable(bool enable);
    int _Width() const { return width_; }
    void set_Width(int width);
    TButtonClickEvent _OnClick;
    TButtonDownEvent _OnDown;

    // Copies the settings of another button, except the glyph kind and the cursor.
    void Assign(const TEditButton& source);
    // Called after every change; set by the owner edit or the collection.
    std::function<void()> onChanged;

protected:
    void changed();
    bool visible_ = false;
    TShortCut shortCut_ = 0;

private:
    QPointer<QMenu> dropdownMenu_;
    QPixmap glyph_;
    QString hint_;
    int numGlyphs_ = 1;
    TGlyphKind glyphKind_ = TGlyphKind::gkCustom;
    int cursor_ = 0;
    TEditButtonStyle style_ = TEditButtonStyle::ebsDropDown;
    bool enable_ = true;
    int width_ = 0;
};

// A button that shows unless hidden, opened by Alt+Down.
class TVisibleEditButton : public TEditButton {
    Q_OBJECT
public:
    explicit TVisibleEditButton(QObject* owner = nullptr);
};

// The extra buttons of one edit, in order; owns them.
class TEditButtons : public QObject {
    Q_OBJECT
public:
    explicit TEditButtons(QObject* owner);
    // Returns the new button, a TVisibleEditButton owned by the collection.
    TVisibleEditButton* Add();
    int Count() const { return static_cast<int>(items_.size()); }
    // Returns the button at index (0 .. Count() - 1).
    TVisibleEditButton* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    void Clear();
    std::function<void()> onChanged;

private:
    std::vector<TVisibleEditButton*> items_;
};

// The push control that draws one edit button: its style's arrow, dots, sign or glyph.
class TEditButtonControl : public QAbstractButton {
    Q_OBJECT
public:
    explicit TEditButtonControl(QWidget* parent = nullptr);
    void setButtonStyle(TEditButtonStyle style);
    TEditButtonStyle buttonStyle() const { return style_; }
    void setGlyph(const QPixmap& glyph, int numGlyphs);
    void setFlat(bool flat);
    bool isFlat() const { return flat_; }
    // Pressed look kept while a drop-down it opened is open.
    void setDown2(bool down);
    QSize sizeHint() const override { return {10, 17}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TEditButtonStyle style_ = TEditButtonStyle::ebsDropDown;
    QPixmap glyph_;
    int numGlyphs_ = 1;
    bool flat_ = false;
    bool heldDown_ = false;
};

// The button control of the calculator and other popups; Active draws it pressed.
class TCalcBtn : public TEditButtonControl {
    Q_OBJECT
public:
    explicit TCalcBtn(QWidget* parent = nullptr) : TEditButtonControl(parent) {}
    bool Active() const { return active_; }
    void setActive(bool active);
    TEditButtonStyle Style() const { return buttonStyle(); }
    void setStyle(TEditButtonStyle style) { setButtonStyle(style); }

private:
    bool active_ = false;
};
