// Whatever the bytes: a text parseDateTime reads as a date is written by formatDateTime in a form
// it reads as the same date, and any date and time of day from year 1 to 9999 is written so.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/formats.h"

using namespace orvex;
using namespace orvex::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    DateTime value{};
    if (parseDateTime(input, value)) {
        DateTime again{};
        if (!parseDateTime(formatDateTime(value), again) || again.days != value.days) std::abort();
    }
    if (size >= 6) {
        const int year = 1 + (data[0] | data[1] << 8) % 9999;
        const Date date{year, 1 + data[2] % 12, 1 + data[3] % 31};
        const Time time{data[4] % 24, data[5] % 60, size > 6 ? data[6] % 60 : 0, 0};
        try {
            value = encodeDateTime(date, time);
        } catch (const std::invalid_argument&) {
            return 0;  // no such day in that month
        }
        DateTime again{};
        if (!parseDateTime(formatDateTime(value), again) || again.days != value.days) std::abort();
        if (!parseDateTime(formatDate(value), again) || again.days != dateOnly(value).days) std::abort();
    }
    return 0;
}
