#pragma once

#include <QPointer>

#include "client/controls/date_text.h"
#include "client/controls/ovcustomwincontrol.h"

class QCalendarWidget;
class QFrame;
class QMenu;

// The date or time entry: a data-aware edit with a fixed mask per style, completed from today's
// date when the operator leaves it, stepped with the arrow keys and the wheel, and a month calendar
// that drops down from its button. "Today" is read through the clock seam. Main thread only.
class TOvCustomDBDateTimeEdit : public TOvCustomDBEdit {
    Q_OBJECT
public:
    explicit TOvCustomDBDateTimeEdit(QWidget* parent = nullptr);

    // What a text says as the entry reads it: the date or time, and what the reading put in that
    // the text did not say.
    struct Reading {
        std::optional<orvex::DateTime> value;
        bool completed = false;   // a part left out was taken from today (a time's: 0)
        bool pulledBack = false;  // a part written beyond its range was pulled back
        bool named() const { return value && !completed && !pulledBack; }
    };

    TDateTimeKind _Kind() const { return kind_; }
    void set_Kind(TDateTimeKind kind);
    TDateStyle _DateKind() const { return dateKind_; }
    void set_DateKind(TDateStyle style);
    // The style that formats and masks follow.
    TDateStyle Style() const { return style_; }

    // True when the text, read with completion, is a date (or time), or an empty value is allowed;
    // otherwise warns as CheckNotEmpty does, takes the focus and returns false.
    bool CheckValue();
    // The date or time the text denotes now; Unassigned when none.
    const orvex::Variant& ParsedValue() const { return parsed_; }

    // Sets the mask of the style, or of the time.
    virtual void RefreshMask();

    // The calendar of the drop-down; null before the first drop-down.
    QCalendarWidget* Calendar() const { return calendar_; }
    bool CalendarOpen() const { return calendarOpen_; }
    // Reads a pasted, dropped or middle-click-pasted text as a date or time as a whole, or refuses
    // it with the entry's message: never typed through the mask into another date.
    void PasteText(const QString& text) override;

protected:
    orvex::Variant ReadValue() override;
    void ButtonPressed() override;
    void OpenDropDown() override;
    void CloseDropDown() override;
    void RefreshFromLink() override;
    void ShowText(const QString& text) override;
    void ShowValue(const orvex::Variant& value) override;
    void PostText() override;
    void ValidateEdit() override;
    bool DoExit() override;
    void keyPressEvent(QKeyEvent* event) override;
    // A blank (a tab, U+3000) an input method commits stands between a date's parts.
    bool TakesCharacter(QChar character) const override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Notes a typed character (after DateInputCharacter) in the keys' own text: kept only while
    // the operator types the whole text from an empty or wholly selected entry.
    void noteTyped(QChar typed);
    // Forgets the keys' text: the entry's text now comes from elsewhere as well.
    void forgetTyped();
    // True when the operator has written nothing in the entry: no digit shown, none lost, no key
    // of the keys' text that could have named a part, and no paste refused.
    bool leftEmpty() const;
    QString format() const;
    // The text as the entry shows it, read by the one reader of its kind.
    Reading readShown() const;
    // A text as it was written (the keys' own, a paste, a drop), read by the same reader.
    Reading readWritten(const QString& text) const;
    // Tells the operator that what was written (typed or pasted) is now shown as another date or
    // time: a part pulled back into its range, or a date's part taken from today.
    void tellRead(const QString& written, const Reading& read) const;
    void reparse();
    void showGuarded(const QString& text);
    void step(bool up);
    void closeCalendar(bool accept);
    bool editable() const { return isEnabled() && !isReadOnly(); }

    TDateTimeKind kind_ = dtkTime;
    TDateStyle dateKind_ = dsYYYYMMDD;
    TDateStyle style_ = dsYYYYMMDD;
    orvex::Variant parsed_;
    bool calendarOpen_ = false;
    bool validating_ = false;
    bool guarded_ = false;
    // A digit the operator typed found no place left in the mask, so the text no longer says what
    // was typed; leaving refuses it, as a paste of the same text is refused.
    bool typedLost_ = false;
    // The characters the operator typed, as typed, while they make the whole text: whatever the
    // mask made of them (a blank took a digit's place, a separator wrapped to the first part), the
    // entry is left with the date they say, read by the reader a paste of them meets.
    QString typed_;
    bool typedWhole_ = false;
    // A paste (or drop) the entry refused since it was entered: the operator wrote something, so
    // the entry is not one left empty, and Enter moves on without putting today's date in.
    bool pasteRefused_ = false;
    QPointer<QFrame> popup_;
    QCalendarWidget* calendar_ = nullptr;
};

// The date or time entry the windows place.
class TOvDateTimeEdit : public TOvCustomDBDateTimeEdit {
    Q_OBJECT
public:
    explicit TOvDateTimeEdit(QWidget* parent = nullptr) : TOvCustomDBDateTimeEdit(parent) {}
};
