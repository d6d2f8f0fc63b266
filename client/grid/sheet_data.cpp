#include "client/grid/sheet_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QString>

namespace {
const orvex::Variant noValue;

std::uint64_t key(std::size_t row, std::size_t column) { return (static_cast<std::uint64_t>(row) << 16) | column; }

// What a text takes beside the place that holds it: a text too long to be kept in its place takes
// a block of its characters with the allocator's own bytes.
constexpr std::size_t kBlockOverhead = 16;
std::size_t textBytes(const std::string& text) { return text.size() < sizeof(std::string) / 2 ? 0 : text.size() + 1 + kBlockOverhead; }
std::size_t textBytes(const orvex::Variant& value) {
    const std::string* text = value.textIf();
    return text ? textBytes(*text) : 0;
}

// What an entry of the written cells takes: its node (the link, key and value), its share of the
// table's buckets, and its text.
std::size_t writtenBytes(const WrittenCell& cell) {
    return sizeof(std::pair<const std::uint64_t, WrittenCell>) + 3 * sizeof(void*) + kBlockOverhead + textBytes(cell.text);
}
}  // namespace

SheetData::SheetData() : SheetData(WorkbookLimits{}) {}

SheetData::SheetData(const WorkbookLimits& limits) : maxBytes_(limits.maxSheetBytes) {}

const orvex::Variant& SheetData::cell(std::size_t row, std::size_t column) const {
    if (row >= rows_.size() || column >= rows_[row].size()) return noValue;
    const Cell& stored = rows_[row][column];
    return stored.shared == kOwn ? stored.value : shared_[stored.shared];
}

bool SheetData::isEmpty(std::size_t row, std::size_t column) const {
    const orvex::Variant& value = cell(row, column);
    if (value.isEmpty() || value.isNull()) return true;
    const std::string* text = value.textIf();
    return text && text->empty();
}

const WrittenCell* SheetData::writtenAt(std::size_t row, std::size_t column) const {
    if (written_.empty()) return nullptr;
    const auto found = written_.find(key(row, column));
    return found == written_.end() ? nullptr : &found->second;
}

void SheetData::count(std::size_t bytes) {
    if (bytes > maxBytes_ || held_ > maxBytes_ - bytes) throw WorkbookError(SheetTooLargeText(maxBytes_));
    held_ += bytes;
}

// The place of a cell, the rows and cells before it made empty. The vectors grow by doubling, each
// growth counted as the bytes it allocates before it allocates them.
std::vector<SheetData::Cell>& SheetData::place(std::size_t row, std::size_t column) {
    if (row >= rows_.size()) {
        if (row >= rows_.capacity()) {
            const std::size_t grown = std::max(row + 1, 2 * rows_.capacity());
            count((grown - rows_.capacity()) * sizeof(std::vector<Cell>));
            rows_.reserve(grown);
        }
        rows_.resize(row + 1);
    }
    std::vector<Cell>& cells = rows_[row];
    if (column >= cells.size()) {
        if (column >= cells.capacity()) {
            const std::size_t grown = std::max(column + 1, 2 * cells.capacity());
            count((grown - cells.capacity()) * sizeof(Cell) + (cells.capacity() == 0 ? kBlockOverhead : 0));
            cells.reserve(grown);
        }
        cells.resize(column + 1);
    }
    return cells;
}

void SheetData::put(std::size_t row, std::size_t column, orvex::Variant value) {
    count(textBytes(value));
    Cell& stored = place(row, column)[column];
    stored.value = std::move(value);
    stored.shared = kOwn;
}

std::size_t SheetData::addShared(std::string text) {
    if (shared_.size() >= kOwn) throw WorkbookError(SheetTooLargeText(maxBytes_));
    count(textBytes(text));
    if (shared_.size() == shared_.capacity()) {
        const std::size_t grown = std::max<std::size_t>(16, 2 * shared_.capacity());
        count((grown - shared_.capacity()) * sizeof(orvex::Variant));
        shared_.reserve(grown);
    }
    shared_.emplace_back(std::move(text));
    return shared_.size() - 1;
}

void SheetData::putShared(std::size_t row, std::size_t column, std::size_t index) {
    // The import stores the text again for each cell that names it: counted so, held once.
    count(textBytes(shared_.at(index)));
    Cell& stored = place(row, column)[column];
    stored.value = orvex::Variant();
    stored.shared = static_cast<std::uint32_t>(index);
}

void SheetData::setWritten(std::size_t row, std::size_t column, WrittenCell cell) {
    // A cell the file writes again keeps only what it writes last.
    if (cell.text.empty()) {
        written_.erase(key(row, column));
        return;
    }
    count(writtenBytes(cell));
    written_[key(row, column)] = std::move(cell);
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

std::string SheetTooLargeText(std::size_t maxBytes, const QString& whose) {
    return (whose + QStringLiteral("数据读入后超过%1 MB(每个单元格的内容都计算在内, 许多单元格引用的同一段文字按每个单元格计算一次). "
                                   "请只留下要导入的列和行, 或把数据分成几个较小的文件, 再分别导入.")
                        .arg(maxBytes >> 20))
        .toStdString();
}

std::string SheetTooLargeText(std::size_t maxBytes) { return SheetTooLargeText(maxBytes, QStringLiteral("工作表的")); }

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

