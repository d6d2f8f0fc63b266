#pragma once

#include <optional>

#include <QString>

#include "client/controls/exact_number.h"

// The texts of the numeric entries: cleaning, reading, limits, grouping while typing, the edit
// format and which typed characters can still become a number. Pure functions, with the system's
// separators ("." decimal, "," thousands).
namespace orvex::client {

// An entry's own text as it stands while the operator types: blanks trimmed, thousand separators
// (the entry's own grouping) removed, "." and "," made the decimal separator where the system uses
// them for nothing else. A text given whole is read by ReadExactNumber instead.
QString CleanNumberText(const QString& text);

// The text as a numeric entry reads it, typed or pasted alike: full-width digits, signs,
// separators and letters (an input method's "１２３") as their ASCII forms.
QString NumberInputText(const QString& text);

// Whether the thousand separators of a text being typed stand where typing on can still make
// them group thousands ("1,", "1,23", "1,234." can; "1,2,", "1,5.", "0,1" cannot); a text without
// one always can.
bool GroupingCanStillHold(const QString& text);

// Reads a cleaned text: nothing for an empty text, 0 for a lone sign; throws std::invalid_argument
// with "输入的浮点数无效" when it is no number.
std::optional<double> ReadNumberText(const QString& text);

struct NumberLimits {
    double min = 0, max = 0;
};
// Equal limits change nothing; otherwise the value is pulled into [min, max]; inverted limits
// apply only the one that is not 0.
double ApplyLimits(double value, const NumberLimits& limits);

// Groups the integer digits with the thousand separator when the edit format holds ","; the sign,
// the decimals and an exponent are kept.
QString GroupNumberText(const QString& text, const QString& editFormat);

// The characters "0", "#", "," and "." of a display format outside quotes and before the first
// ";" (an exponent left out); ",#." and the decimals' zeros for an empty format.
QString EditFormatOf(const QString& displayFormat, int decimals);

// True when more than `decimals` digits follow the text's decimal separator (up to an exponent).
bool HoldsMoreDecimals(const QString& text, int decimals);

// Whether the text (the window text with the selection replaced by the typed character) can still
// become a number of the entry.
bool AcceptsNumberText(const QString& text, int decimals, const NumberLimits& limits);

// The number written with the edit format's decimals and grouping.
QString FormatNumber(double value, const QString& editFormat);

// The number written with a display format: sections "positive;negative;zero" (a negative value
// without its own section gets a minus sign), digit placeholders "0" and "#" with "," and ".",
// and the other characters, quoted or not, copied around the number.
QString FormatFloatPicture(double value, const QString& displayFormat);

}  // namespace orvex::client
