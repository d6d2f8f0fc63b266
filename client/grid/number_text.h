#pragma once

#include <QString>

#include "client/grid/ovcolumn.h"

// How the grid shows numbers and applies its cell converters. Pure functions on texts, no locale:
// "." is always the decimal point, so a value shows the same on every workstation.

// Returns the number text rounded or padded to `precision` decimals; a text that is no number
// (or an integer part beyond 32 bits when rounding to a whole number) comes back unchanged.
// A rounded-up result is written in its shortest form ("1.095" at 2 gives "1.1").
QString RoundText(const QString& text, int precision);

// The number text with an exponent written out ("1.1010119900101123E+17" gives
// "110101199001011230"); any other text comes back unchanged.
QString PlainNumberText(const QString& text);

// Returns `indicate` followed by the text with "," between groups of three digits before the
// decimal point; a leading sign is kept apart, so "-123456" gives "-123,456".
QString GroupThousands(const QString& text, const QString& indicate);

// Whether a converter's condition holds for a cell text, compared by the column's data type:
// ordinal text comparison for 字符串 (3), 32-bit integers for 整形 (5); anything else never holds.
bool ConditionHolds(const TCellConvert& convert, int condition, const QString& cellText, int dataType);

// The first converter with a holding condition; nullptr when none holds.
template <class Convert>
const Convert* FirstMatching(const std::vector<Convert>& converts, const QString& cellText, int dataType) {
    for (const Convert& convert : converts)
        for (int i = 0; i < convert.ConditionCount(); ++i)
            if (ConditionHolds(convert, i, cellText, dataType)) return &convert;
    return nullptr;
}
