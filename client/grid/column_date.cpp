#include "client/grid/column_date.h"

#include <stdexcept>

#include "client/controls/date_text.h"

namespace {
// The layout's data-type code of a date column.
constexpr std::uint8_t kDateColumn = 10;
}  // namespace

bool IsDateColumn(std::uint8_t dataType) { return dataType == kDateColumn; }

QString ReadColumnDate(const QString& text) {
    const auto date = orvex::client::ReadCellDate(text, orvex::client::TodayParts());
    if (!date) throw std::invalid_argument("输入的时间/日期无效");
    return *date;
}
