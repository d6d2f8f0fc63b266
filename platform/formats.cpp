/*
 * Converts between calendar dates and the platform's date value, a double that counts days since
 * 1899-12-30 with the time of day as its fraction. It also formats and parses dates, times, floats
 * and currency amounts as text. Calendar arithmetic works on day counts from 1970 and is shifted
 * by kDaysFrom1899To1970 to the platform's epoch. Every decoding first rounds to whole
 * milliseconds, so the date, the time and the formatted text agree on one instant. The short date
 * format is a single process-wide string guarded by a mutex, and formatDate reads a copy of it
 * under the lock.
 */
#include "platform/formats.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace orvex::formats {
namespace {

constexpr int kDaysFrom1899To1970 = 25569;
constexpr double kMillisecondsPerDay = 86400000.0;

std::mutex formatMutex;
std::string currentShortDateFormat = "yyyy-MM-dd";

// Days since 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(long y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls at the end of the year and January and
    // February belong to the previous year. For 1970-01-01: y becomes 1969, doy is 306, doe is
    // 135080, and 4*146097+135080-719468 gives 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

Date civilFromDays(long z) {
    z += 719468;
    // Floor division for negative day counts keeps dates before year 0 in the right era.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Months 1 and 2 belong to the next civil year, which undoes the March-based count.
    return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Expects a month from 1 to 12; encodeDate checks that range before calling.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Whole milliseconds of the value, so that 15:30 does not read back as 15:29:59.999.
long long totalMilliseconds(DateTime value) {
    // For example, 15:30 is 0.6458333… of a day, and multiplying by 86,400,000 gives
    // 55,799,999.99…, which rounds to 55,800,000.
    return std::llround(value.days * kMillisecondsPerDay);
}

std::string twoDigits(int n) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

int parseDigits(std::string_view text, std::size_t& pos, std::size_t maxDigits) {
    int value = 0;
    std::size_t count = 0;
    while (pos < text.size() && count < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos, ++count;
    }
    // Returns -1 when no digit was read. pos advances past at most maxDigits digits.
    return count == 0 ? -1 : value;
}

}  // namespace

DateTime encodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        throw std::invalid_argument("Invalid argument to date encode");
    // For example, 1970-01-01 gives 0 days from the civil date, plus 25569, which is 25569.0.
    return DateTime{static_cast<double>(daysFromCivil(year, month, day) + kDaysFrom1899To1970)};
}

DateTime encodeDateTime(const Date& date, const Time& time) {
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59 || time.millisecond < 0 || time.millisecond > 999)
        throw std::invalid_argument("Invalid argument to time encode");
    const double fraction =
        ((time.hour * 60.0 + time.minute) * 60.0 + time.second + time.millisecond / 1000.0) / 86400.0;
    const DateTime day = encodeDate(date.year, date.month, date.day);
    // Before 1899-12-30 the platform keeps the time as a positive fraction of a negative day.
    return DateTime{day.days < 0 ? day.days - fraction : day.days + fraction};
}

Date decodeDate(DateTime value) {
    const long long ms = totalMilliseconds(value);
    // Truncation toward zero turns -1.25 into day -1, which is 1899-12-29. This matches the
    // negative-day form that encodeDateTime builds.
    const long long day = ms / static_cast<long long>(kMillisecondsPerDay);  // truncates toward zero
    return civilFromDays(static_cast<long>(day) - kDaysFrom1899To1970);
}

Time decodeTime(DateTime value) {
    // The absolute value reads the fraction of a negative day as a positive time, so -1.25 gives
    // 06:00.
    long long ms = std::llabs(totalMilliseconds(value)) % static_cast<long long>(kMillisecondsPerDay);
    Time t;
    t.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

DateTime dateOnly(DateTime value) {
    const long long ms = totalMilliseconds(value);
    // Uses the same truncation as decodeDate, so the fraction is also dropped toward zero for
    // negative values.
    return DateTime{static_cast<double>(ms / static_cast<long long>(kMillisecondsPerDay))};
}

std::string shortDateFormat() {
    std::lock_guard lock(formatMutex);
    return currentShortDateFormat;
}

void setShortDateFormat(std::string_view format) {
    std::lock_guard lock(formatMutex);
    currentShortDateFormat = std::string(format);
}

char decimalSeparator() { return '.'; }
char thousandSeparator() { return ','; }

std::string formatDate(DateTime value) {
    const Date date = decodeDate(value);
    const std::string format = shortDateFormat();
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        switch (c) {
            case 'y':
            case 'Y':
                if (run <= 2) {
                    out += twoDigits(date.year % 100);
                } else {
                    // Four digits even before year 1000: the form parseDateTime reads back.
                    char year[8];
                    std::snprintf(year, sizeof year, "%04d", date.year);
                    out += year;
                }
                break;
            case 'M':
            case 'm':
                // One letter prints the month without padding ("3"), and two or more letters print
                // two digits ("03").
                out += run == 1 ? std::to_string(date.month) : twoDigits(date.month);
                break;
            case 'd':
            case 'D':
                out += run == 1 ? std::to_string(date.day) : twoDigits(date.day);
                break;
            default:
                // Any other character, separators included, is copied as many times as it repeats.
                out.append(run, c);
        }
        i += run;
    }
    return out;
}

std::string formatDateTime(DateTime value) {
    std::string out = formatDate(value);
    // A time is added only when the value, rounded to milliseconds, is off a day boundary. Because
    // isoTime shows whole seconds, 00:00:00.500 appends " 00:00:00".
    if (totalMilliseconds(value) % static_cast<long long>(kMillisecondsPerDay) != 0) out += " " + isoTime(value);
    return out;
}

std::string isoDate(DateTime value) {
    const Date d = decodeDate(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buffer;
}

std::string isoTime(DateTime value) {
    const Time t = decodeTime(value);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buffer;
}

bool parseDateTime(std::string_view text, DateTime& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t pos = 0;
    const int year = parseDigits(text, pos, 4);
    // The year must be exactly four digits followed by "-" or "/", and the month must be followed
    // by that same separator.
    if (year < 0 || pos != 4 || pos >= text.size() || (text[pos] != '-' && text[pos] != '/')) return false;
    const char separator = text[pos++];
    const int month = parseDigits(text, pos, 2);
    if (month < 0 || pos >= text.size() || text[pos++] != separator) return false;
    const int day = parseDigits(text, pos, 2);
    if (day < 0) return false;
    // The time defaults to zeros, so a date alone encodes midnight.
    Time time;
    if (pos < text.size()) {
        if (text[pos++] != ' ') return false;
        time.hour = parseDigits(text, pos, 2);
        if (time.hour < 0 || pos >= text.size() || text[pos++] != ':') return false;
        time.minute = parseDigits(text, pos, 2);
        if (time.minute < 0) return false;
        if (pos < text.size()) {
            if (text[pos++] != ':') return false;
            time.second = parseDigits(text, pos, 2);
            // The seconds must end the text; anything after them makes the parse fail.
            if (time.second < 0 || pos != text.size()) return false;
        }
    }
    // encodeDateTime rejects fields such as month 13, hour 24 or 2023-02-29, and that is reported
    // here as false instead of an exception.
    try {
        value = encodeDateTime(Date{year, month, day}, time);
    } catch (const std::invalid_argument&) {
        return false;
    }
    return true;
}

std::string formatFloat(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    // d.dddddddddddddde±X: 15 significant digits, whatever the C locale says about separators.
    char buffer[64];
    // Scientific form with 14 digits after the point gives 15 significant digits, and
    // std::to_chars ignores the locale.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    std::string text(buffer, written.ptr);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const std::size_t e = text.find('e');
    int exponent = 0;
    // A '+' after the "e" is skipped, because from_chars does not accept it.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    // Keeps the leading digit and the fraction digits without the point, then strips trailing
    // zeros: 2.5 gives "25" with exponent 0.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // Exponents above 14 or below -4 print in E notation: 1e20 gives "1E20", and 1e-5 gives
    // "1E-5".
    if (exponent > 14 || exponent < -4) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += decimalSeparator() + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent >= 0) {
        // Whole numbers are padded with zeros up to the exponent: digits "1" with exponent 3 give
        // "1000".
        if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
            out += digits + std::string(exponent + 1 - digits.size(), '0');
        } else {
            out += digits.substr(0, exponent + 1) + decimalSeparator() + digits.substr(exponent + 1);
        }
    } else {
        // Small values get zeros after the point: 0.0025 has digits "25" and exponent -3, which
        // gives "0.0025".
        out += std::string("0") + decimalSeparator() + std::string(-exponent - 1, '0') + digits;
    }
    return out;
}

std::string formatCurrency(Currency value) {
    const bool negative = value.scaled < 0;
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(value.scaled) : static_cast<unsigned long long>(value.scaled);
    std::string out = (negative ? "-" : "") + std::to_string(magnitude / 10000);
    // Adding 10000 pads the four decimals with leading zeros. For scaled 12500, the remainder 2500
    // becomes "12500", then "2500", and stripping zeros leaves "25", so the result is "1.25".
    std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) out += decimalSeparator() + fraction;
    return out;
}

bool parseFloat(std::string_view text, double& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    // from_chars does not take a leading '+', so it is dropped first.
    if (text.front() == '+') text.remove_prefix(1);
    double parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Any unread character, or a value out of range, makes the whole text fail and leaves value
    // untouched.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    value = parsed;
    return true;
}

}  // namespace orvex::formats
