#include "client/grid/sheet_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QString>

namespace {
const orvex::Variant noValue;
}

const orvex::Variant& SheetData::cell(std::size_t row, std::size_t column) const {
    if (row >= rows.size() || column >= rows[row].size()) return noValue;
    return rows[row][column];
}

bool SheetData::isEmpty(std::size_t row, std::size_t column) const {
    const orvex::Variant& value = cell(row, column);
    if (value.isEmpty() || value.isNull()) return true;
    const std::string* text = value.textIf();
    return text && text->empty();
}

namespace {
std::uint64_t key(std::size_t row, std::size_t column) { return (static_cast<std::uint64_t>(row) << 16) | column; }
}  // namespace

const WrittenCell* SheetData::writtenAt(std::size_t row, std::size_t column) const {
    if (written.empty()) return nullptr;
    const auto found = written.find(key(row, column));
    return found == written.end() ? nullptr : &found->second;
}

void SheetData::setWritten(std::size_t row, std::size_t column, WrittenCell cell) {
    // A cell the file writes again keeps only what it writes last.
    if (cell.text.empty()) written.erase(key(row, column));
    else written[key(row, column)] = std::move(cell);
}

std::string FileTooLargeText(const WorkbookLimits& limits) {
    return QStringLiteral("文件过大(超过%1 MB)").arg(limits.maxFileBytes >> 20).toStdString();
}

std::string TooManyCellsText(const WorkbookLimits& limits) {
    return QStringLiteral("工作表的单元格过多(超过%1个)").arg(limits.maxCells).toStdString();
}

std::string TooManySharedStringsText(const WorkbookLimits& limits) {
    return QStringLiteral("工作簿的共享字符串过多(超过%1个)").arg(limits.maxCells).toStdString();
}

std::string TooManyRowsText(const WorkbookLimits& limits) {
    return QStringLiteral("工作表的行数超出范围(最多%1行)").arg(limits.maxRows).toStdString();
}

std::string TooManyColumnsText(const WorkbookLimits& limits) {
    return QStringLiteral("工作表的列数超出范围(最多%1列)").arg(limits.maxColumns).toStdString();
}

namespace {

// Why a number cell shown as a date reads as no date: the row that holds it is refused naming it.
namespace unreadable {
const char* const beforeDates = "工作表不把这个数显示为日期(日期从1900-01-01起)";
const char* const before1904Dates = "工作表不把这个数显示为日期(这个工作簿的日期从1904-01-01起)";
const char* const leapDay = "工作表显示的1900-02-29并不存在(1900年不是闰年)";
const char* const afterDates = "工作表不把这个数显示为日期(日期到9999-12-31止)";
}  // namespace unreadable

// The serial of 9999-12-31 (from 1899-12-30), the last date a sheet shows.
constexpr double kLastSerial = 2958465;

orvex::Variant refused(const std::string& text, const char* why, WrittenCell& written) {
    written = {text, why};
    return orvex::Variant(text);
}

}  // namespace

orvex::Variant SheetSerialValue(double serial, SheetShown shown, bool date1904, const std::string& text, WrittenCell& written) {
    if (shown == SheetShown::Number) return orvex::Variant(serial);
    if (shown == SheetShown::Time && serial >= 0 && serial < 1) return orvex::Variant(orvex::DateTime{serial});
    // The date type counts days from 1899-12-30 in the one calendar the sheet shows after March
    // 1900: only the 1900 system's first two months are a day off.
    const double days = date1904 ? serial + 1462 : serial < 61 ? serial + 1 : serial;
    if (!(serial >= (date1904 ? 0 : 1))) return refused(text, date1904 ? unreadable::before1904Dates : unreadable::beforeDates, written);
    if (!date1904 && serial >= 60 && serial < 61) return refused(text, unreadable::leapDay, written);
    if (!(days < kLastSerial + 1)) return refused(text, unreadable::afterDates, written);
    return orvex::Variant(orvex::DateTime{days});
}

bool IsBeyondSheetDigits(double value) { return std::trunc(value) == value && std::fabs(value) >= 9007199254740992.0; }

std::string SheetShownNumber(double value) {
    // "-d.dddddddddddddde+NN": the digits, then the places the exponent says.
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.14e", value);
    std::string digits, shown;
    const char* at = scientific;
    if (*at == '-') shown += *at++;
    for (; *at != 'e'; ++at)
        if (*at != '.') digits += *at;
    const int exponent = std::atoi(at + 1);
    if (exponent < 0) {
        digits.insert(0, static_cast<std::size_t>(-exponent), '0');
    } else {
        while (static_cast<int>(digits.size()) < exponent + 1) digits += '0';
    }
    const std::size_t whole = static_cast<std::size_t>(std::max(exponent, 0)) + 1;
    std::string fraction = digits.substr(whole);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    shown += digits.substr(0, whole);
    if (!fraction.empty()) shown += "." + fraction;
    return shown == "-0" ? "0" : shown;
}

SheetShown ShownByFormatCode(const QString& code) {
    bool quoted = false, bracket = false, date = false, time = false, month = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (quoted) { quoted = ch != QLatin1Char('"'); continue; }
        if (bracket) { bracket = ch != QLatin1Char(']'); continue; }
        if (ch == QLatin1Char('"')) quoted = true;
        else if (ch == QLatin1Char('[')) bracket = true;
        else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) ++i;
        else if (QStringLiteral("yYdD").contains(ch)) date = true;
        else if (QStringLiteral("hHsS").contains(ch)) time = true;
        else if (ch == QLatin1Char('m') || ch == QLatin1Char('M')) month = true;
    }
    if (date || (month && !time)) return SheetShown::Date;
    return time ? SheetShown::Time : SheetShown::Number;
}

SheetShown ShownByBuiltInFormat(int id) {
    switch (id) {
        case 18: case 19: case 20: case 21: case 32: case 33: case 34: case 35: case 45: case 46: case 47: case 55: case 56:
            return SheetShown::Time;
        default:
            return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58) ? SheetShown::Date : SheetShown::Number;
    }
}

