#pragma once

#include <cstdint>

#include <QString>

#include "platform/variant.h"

// What a grid's date column takes from the operator or a file: the one date reader's answer for a
// text that names the date as it stands, so a cell typed, pasted or dropped and an imported value
// are read as the date entry reads them. Pure functions; any thread.

// True for a column whose layout's data type is 日期.
bool IsDateColumn(std::uint8_t dataType);

// Returns the date a cell's or a file's text names, in the system's form "YYYY-MM-DD": year, month
// and day in that order with the separators the date entry reads (blanks of any width, 年月日,
// full-width digits) or the eight digits alone. Throws std::invalid_argument with the date entry's
// message for a text that names no date, or one only by a part taken from today, pulled back into
// its range or a year widened from two digits, as nothing shows it before it is stored.
QString ReadColumnDate(const QString& text);

// Returns the date a workbook's own value names in a date column, in the system's form: a text as
// above; a date-time of a whole day its date. A date-time with a time of day, a time alone, a number
// the sheet does not show as a date and a truth value name no date: each throws
// std::invalid_argument saying what the cell is.
QString ReadColumnDate(const orvex::Variant& value);
