#pragma once

#include <QFrame>
#include <QString>

#include "client/controls/calc_number.h"

class QLineEdit;
class TOvCustomDBEdit;

// The calculator that drops down from a numeric entry: a display and keys for digits, the four
// operations, equals and clear. It computes exactly (CalcNumber): an operation whose result it
// cannot hold exactly is refused with its reason and changes nothing. It never takes the focus:
// the entry forwards keys to it with PressKey. Main thread only.
class TPopupCalc : public QFrame {
    Q_OBJECT
public:
    explicit TPopupCalc(TOvCustomDBEdit* owner);

    // Starts over showing the value, an exact decimal text ("." as separator, no grouping; empty
    // reads as 0).
    void SetValue(const QString& exact);
    // The value on the display as an exact decimal text, the pending operation worked out first;
    // throws std::invalid_argument with the reason when its result cannot be computed exactly.
    QString Value();
    // Whether a key has been pressed since SetValue: until then the value is the one given, and
    // the entry keeps its own.
    bool Changed() const { return changed_; }
    // Handles a key as its button would: digits, ".", "+", "-", "*", "/", "=", Enter, "C", Backspace.
    // Returns false for a key the calculator has no button for.
    bool PressKey(QChar key);
    QString DisplayText() const;
    void SetFlat(bool flat);

private:
    void press(const QString& key);
    void typeDigit(QChar key);
    // Works out the pending operation onto the display; throws as Value does, changing nothing.
    void applyPending();
    // The display's number (a point still waiting for its digit reads as without it).
    CalcNumber shown() const;

    TOvCustomDBEdit* owner_;
    QLineEdit* display_;
    CalcNumber accumulator_;
    bool changed_ = false;
    QChar pending_;
    bool startNew_ = true;
};
