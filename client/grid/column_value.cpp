#include "client/grid/column_value.h"

#include <charconv>
#include <cmath>

#include "client/controls/float_text.h"

namespace {

// The layout's data-type codes of the number columns.
constexpr std::uint8_t kIntegerColumn = 5, kMoneyColumn = 8, kFloatColumn = 11;
// The decimals money keeps, as the money entries do.
constexpr int kMoneyDecimals = 2;

// A number as its shortest text that reads back as the same double ("3.999", not 3.99899…).
QString shortestText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace

TColumnValueKind ColumnValueKind(orvex::AdoType fieldType, std::uint8_t dataType) {
    using orvex::AdoType;
    if (dataType == kIntegerColumn) return TColumnValueKind::Integer;
    if (dataType == kMoneyColumn) return TColumnValueKind::Money;
    if (dataType == kFloatColumn) return TColumnValueKind::Float;
    switch (fieldType) {
        case AdoType::adTinyInt: case AdoType::adUnsignedTinyInt: case AdoType::adSmallInt:
        case AdoType::adUnsignedSmallInt: case AdoType::adInteger: case AdoType::adUnsignedInt:
        case AdoType::adBigInt: case AdoType::adUnsignedBigInt:
            return TColumnValueKind::Integer;
        case AdoType::adCurrency: return TColumnValueKind::Money;
        case AdoType::adSingle: case AdoType::adDouble: return TColumnValueKind::Float;
        default: return TColumnValueKind::Text;
    }
}

orvex::Variant ReadColumnValue(TColumnValueKind kind, const orvex::Variant& given) {
    if (kind == TColumnValueKind::Text || given.isEmpty() || given.isNull()) return given;
    QString text;
    if (const std::string* written = given.textIf()) text = QString::fromStdString(*written);
    else if (given.isInteger()) text = QString::fromStdString(given.toText());
    else text = shortestText(given.toDouble());
    if (text.trimmed().isEmpty()) return given;
    const int decimals = kind == TColumnValueKind::Integer ? 0 : kind == TColumnValueKind::Money ? kMoneyDecimals : -1;
    const double value = *orvex::client::ReadExactNumber(text, decimals);
    if (kind == TColumnValueKind::Integer) return orvex::Variant(static_cast<std::int64_t>(value));
    // Money is handed on as its decimal text, which the currency field converts exactly.
    if (kind == TColumnValueKind::Money) return orvex::Variant(QString::number(value, 'f', kMoneyDecimals).toStdString());
    return orvex::Variant(value);
}
