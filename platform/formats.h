#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/variant.h"

// The process's date and number formats, as the platform's locale settings supplied them.
// The short date format is process-wide: reading it is thread-safe, changing it is meant for
// start-up (or the one server call that sets it) and takes effect for later formatting.
namespace orvex::formats {

struct Date {
    int year = 0, month = 0, day = 0;
};
struct Time {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Days since 1899-12-30 for a calendar date; throws std::invalid_argument for no such date.
ORVEX_EXPORT DateTime encodeDate(int year, int month, int day);
ORVEX_EXPORT DateTime encodeDateTime(const Date& date, const Time& time);
ORVEX_EXPORT Date decodeDate(DateTime value);
ORVEX_EXPORT Time decodeTime(DateTime value);
// The value without its time of day (rounded to the nearest millisecond first, like the platform).
ORVEX_EXPORT DateTime dateOnly(DateTime value);

// The short date format, "yyyy-MM-dd" by default. Letters: y (yy or yyyy), M or m (M, MM),
// d (d, dd); other characters are copied. Month letters of either case mean the month here.
ORVEX_EXPORT std::string shortDateFormat();
ORVEX_EXPORT void setShortDateFormat(std::string_view format);
ORVEX_EXPORT char decimalSeparator();   // "."
ORVEX_EXPORT char thousandSeparator();  // ","

// The date in the short date format.
ORVEX_EXPORT std::string formatDate(DateTime value);
// The date, then " HH:MM:SS" when the value has a time of day.
ORVEX_EXPORT std::string formatDateTime(DateTime value);
// Stored forms: "YYYY-MM-DD" and "HH:MM:SS".
ORVEX_EXPORT std::string isoDate(DateTime value);
ORVEX_EXPORT std::string isoTime(DateTime value);
// Reads "YYYY-MM-DD" or the short date format, optionally followed by " HH:MM[:SS]".
// Returns false when the text is no such date.
ORVEX_EXPORT bool parseDateTime(std::string_view text, DateTime& value);

// A number in the general format with up to 15 significant digits ("2.5", "1E20", "1E-5").
ORVEX_EXPORT std::string formatFloat(double value);
// A currency value with up to four decimals and no trailing zeros.
ORVEX_EXPORT std::string formatCurrency(Currency value);
// Parses a number written with "." as separator and an optional exponent; false when it is none.
ORVEX_EXPORT bool parseFloat(std::string_view text, double& value);

}  // namespace orvex::formats
