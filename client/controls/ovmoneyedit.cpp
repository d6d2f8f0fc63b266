#include "client/controls/ovmoneyedit.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/formats.h"

using orvex::Variant;
namespace cl = orvex::client;

namespace {

// An amount's ten-thousandths for a whole number of cents.
constexpr std::int64_t kPerCent = 100;

// The amount written with its two decimals, without grouping ("-1234.50").
QString plainAmount(orvex::Currency amount) {
    const std::int64_t cents = amount.scaled / kPerCent;
    const bool negative = cents < 0;
    const auto magnitude = negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
    const QString fraction = QString::number(100 + magnitude % 100).mid(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char(orvex::formats::decimalSeparator()) + fraction;
}

// The amount a stored or given value is, in whole cents; nothing when it is none.
std::optional<orvex::Currency> amountOf(const Variant& value) {
    try {
        orvex::Currency amount;
        if (value.type() == orvex::VarType::Currency) amount = value.currency();
        else if (value.type() == orvex::VarType::Decimal) amount = value.decimal().toCurrency();
        else if (value.isInteger()) amount = orvex::Decimal::fromString(value.toText()).toCurrency();
        else if (value.type() == orvex::VarType::Double || value.type() == orvex::VarType::Single)
            amount = orvex::currencyOfReal(value.real());
        else if (value.isText()) {
            const std::optional<std::int64_t> cents = cl::ReadExactCents(value.text());
            if (!cents) return std::nullopt;
            return orvex::Currency{*cents * kPerCent};
        } else
            return std::nullopt;
        if (amount.scaled % kPerCent != 0) return std::nullopt;
        return amount;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

TOvMoneyEdit::TOvMoneyEdit(QWidget* parent) : TOvCustomDBFloatEdit(parent) {
    // A step through a real would lose a large amount's cents.
    set_Increment(0);
}

QString TOvMoneyEdit::DisplayText() const {
    if (number_.type() != orvex::VarType::Currency) return {};
    return cl::GroupNumberText(plainAmount(number_.currency()), EditFormat());
}

QString TOvMoneyEdit::ExactText() const {
    return number_.type() == orvex::VarType::Currency ? plainAmount(number_.currency()) : QString();
}

Variant TOvMoneyEdit::ReadNumber(const QString& text) const {
    if (loneSign(text)) return Variant();
    const std::optional<std::int64_t> cents = cl::ReadExactCents(QString(text).remove(QLatin1Char(orvex::formats::thousandSeparator())));
    return cents ? Variant(orvex::Currency{*cents * kPerCent}) : Variant();
}

void TOvMoneyEdit::ReadGivenText(const QString& text) const { cl::ReadExactCents(text); }

QString TOvMoneyEdit::NumberRefusal(const QString& candidate) const {
    const QString invalid = QString::fromUtf8(cl::kInvalidNumberText);
    if (cl::HoldsMoreDecimals(candidate, Decimals())) return invalid;
    const QString clean = cl::CleanNumberText(candidate);
    for (QChar c : clean)
        if (!c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char(orvex::formats::decimalSeparator()))
            return invalid;
    // A sign or a point still waiting for its digit is read as it will be once the digit comes.
    const QString whole = clean.isEmpty() || clean.back().isDigit() ? clean : clean + QLatin1Char('0');
    try {
        cl::ReadExactCents(whole);
    } catch (const std::invalid_argument& error) {
        // Past the largest amount names the range; anything else is no number.
        return std::string_view(error.what()) == cl::kAmountRangeText ? QString::fromUtf8(cl::kAmountRangeText) : invalid;
    }
    return {};
}

void TOvMoneyEdit::ShowValue(const Variant& value) {
    forgetRefusal();
    if (value.isEmpty()) {
        number_ = Variant();
        showGuarded(QString());
        return;
    }
    const std::optional<orvex::Currency> amount = amountOf(value);
    if (!amount) throw EDBFloatError(cl::kInvalidAmountText);
    number_ = Variant(*amount);
    Link().Edit();
    if (EntryFocused() && Link().CanModify()) GroupText(plainAmount(*amount));
    else showGuarded(DisplayText());
}
