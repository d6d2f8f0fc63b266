/*
 * Reads a date column's input into the system's date text: a text goes through ReadCellDate with
 * today's parts, a date-time must be a whole day, and any other value throws std::invalid_argument
 * with the reason.
 */
#include "client/grid/column_date.h"

#include <stdexcept>

#include "client/controls/date_text.h"
#include "platform/formats.h"

namespace {
// The layout's data-type code of a date column.
constexpr std::uint8_t kDateColumn = 10;

namespace why {
const char* const dateTime = "单元格是日期和时间, 日期列只能存日期";
const char* const time = "单元格是时间, 不是日期";
const char* const number = "单元格是数字, 工作表没有把它显示为日期";
const char* const truth = "单元格是逻辑值(TRUE/FALSE), 不是日期";
}  // namespace why

[[noreturn]] void refuse(const char* reason) { throw std::invalid_argument(reason); }
}  // namespace

bool IsDateColumn(std::uint8_t dataType) { return dataType == kDateColumn; }

QString ReadColumnDate(const QString& text) {
    const auto date = orvex::client::ReadCellDate(text, orvex::client::TodayParts());
    if (!date) throw std::invalid_argument("输入的时间/日期无效");
    return *date;
}

QString ReadColumnDate(const orvex::Variant& value) {
    if (const std::string* text = value.textIf()) return ReadColumnDate(QString::fromStdString(*text));
    switch (value.type()) {
        case orvex::VarType::Date: {
            const double days = value.dateTime().days;
            // Days strictly between -1 and 1, such as 0.5, hold only a time of day.
            if (days > -1 && days < 1) refuse(why::time);
            // Days that differ from their date-only value, for example 45000.25 against 45000,
            // carry a time of day.
            if (orvex::formats::dateOnly(value.dateTime()).days != days) refuse(why::dateTime);
            return QString::fromStdString(orvex::formats::isoDate(value.dateTime()));
        }
        case orvex::VarType::Boolean: refuse(why::truth);
        default: refuse(why::number);
    }
}
