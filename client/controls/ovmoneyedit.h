#pragma once

#include "client/controls/ovfloatedit.h"

// The money entry: the numeric entry whose value is an amount in whole cents, a currency value
// read from the text by the amount reader (ReadExactCents) and never through a real, so that every
// amount a currency value holds at two decimals is typed, pasted and shown digit for digit. It
// has no stepping; the calculator starts from the amount exactly and its result is read as a
// typed amount is. Main thread only.
class TOvMoneyEdit : public TOvCustomDBFloatEdit {
    Q_OBJECT
public:
    explicit TOvMoneyEdit(QWidget* parent = nullptr);
    // The amount grouped by thousands with its two decimals ("1,234.50").
    QString DisplayText() const override;
    QString ExactText() const override;

protected:
    orvex::Variant ReadNumber(const QString& text) const override;
    void ReadGivenText(const QString& text) const override;
    QString NumberRefusal(const QString& candidate) const override;
    // Shows an amount, or a number or text that is one, exactly; throws EDBFloatError for a value
    // that is no amount of whole cents (the entry then shows nothing).
    void ShowValue(const orvex::Variant& value) override;
};
