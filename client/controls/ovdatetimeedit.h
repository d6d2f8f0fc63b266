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
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Notes a typed character (after DateInputCharacter) in the keys' own text: kept only while
    // the operator types the whole text from an empty or wholly selected entry.
    void noteTyped(QChar typed);
    // Forgets the keys' text: the entry's text now comes from elsewhere as well.
    void forgetTyped();
    // The keys' text read as a paste of it is read, completed; nothing when there is no such text
    // or the paste reader cannot read it.
    std::optional<orvex::DateTime> readTyped(bool* pulledBack) const;
    QString format() const;
    // Rereads the text; with completion as leaving the entry does (pulledBack: a part written
    // beyond its range was pulled back).
    std::optional<orvex::DateTime> readText(bool complete, bool* pulledBack = nullptr) const;
    // Tells the operator that what was written (typed or pasted) is now shown as another date.
    void tellPulledBack(const QString& written) const;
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
    QPointer<QFrame> popup_;
    QCalendarWidget* calendar_ = nullptr;
};

// The date or time entry the windows place.
class TOvDateTimeEdit : public TOvCustomDBDateTimeEdit {
    Q_OBJECT
public:
    explicit TOvDateTimeEdit(QWidget* parent = nullptr) : TOvCustomDBDateTimeEdit(parent) {}
};
