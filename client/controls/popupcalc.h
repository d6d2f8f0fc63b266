#pragma once

#include <QFrame>
#include <QString>

class QLineEdit;
class TOvCustomDBEdit;

// The calculator that drops down from a numeric entry: a display and keys for digits, the four
// operations, equals and clear. It never takes the focus: the entry forwards keys to it with
// PressKey. Main thread only.
class TPopupCalc : public QFrame {
    Q_OBJECT
public:
    explicit TPopupCalc(TOvCustomDBEdit* owner);

    // Starts over showing the value.
    void SetValue(double value);
    // The value on the display (the pending operation worked out first).
    double Value();
    // Handles a key as its button would: digits, ".", "+", "-", "*", "/", "=", Enter, "C", Backspace.
    // Returns false for a key the calculator has no button for.
    bool PressKey(QChar key);
    QString DisplayText() const;
    void SetFlat(bool flat);

private:
    void press(const QString& key);
    void applyPending();

    TOvCustomDBEdit* owner_;
    QLineEdit* display_;
    double accumulator_ = 0;
    QChar pending_;
    bool startNew_ = true;
};
