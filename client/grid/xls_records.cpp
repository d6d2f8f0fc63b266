#include "client/grid/xls_records.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <QString>

#include "client/grid/compound_file.h"

namespace {

// Why a workbook is refused, in the words the import box shows.
namespace why {
const char* const notWorkbook = "文件不是有效的Excel 97-2003工作簿(找不到工作簿数据流)";
const char* const encrypted = "工作簿有密码保护(已加密), 请在Excel中取消密码后再导入";
const char* const oldVersion = "工作簿是Excel 95或更早的格式, 请在Excel中另存为Excel 97-2003或更新的格式后再导入";
const char* const truncatedRecord = "工作簿的记录不完整(文件被截断或已损坏)";
const char* const badGlobals = "工作簿的开头不是工作簿记录(文件已损坏)";
const char* const badSheet = "工作簿记录的工作表位置不对(文件已损坏)";
const char* const badString = "工作簿的共享字符串表已损坏";
const char* const missingString = "工作表的单元格引用了共享字符串表中没有的字符串(文件已损坏)";
const char* const noSheet = "工作簿中没有工作表";
const char* const truncatedCell = "工作表的单元格记录不完整(文件已损坏)";
const char* const noEnd = "工作簿的记录没有结尾(文件被截断或已损坏)";
// %1: the cell's name (C2).
const char* const formulaText = "工作表单元格%1的公式缺少它的文字结果(文件已损坏)";
const char* const formulaResult = "工作表单元格%1的公式保存的结果无法识别(文件已损坏)";
}  // namespace why

[[noreturn]] void refuse(const char* reason) { throw WorkbookError(reason); }

constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kDateMode = 0x0022, kFilePass = 0x002F,
                        kSst = 0x00FC, kContinue = 0x003C, kFormat = 0x041E, kXf = 0x00E0, kNumber = 0x0203,
                        kRk = 0x027E, kMulRk = 0x00BD, kLabelSst = 0x00FD, kLabel = 0x0204, kRString = 0x00D6,
                        kBoolErr = 0x0205, kFormula = 0x0006, kString = 0x0207, kBlank = 0x0201, kMulBlank = 0x00BE;
constexpr std::uint16_t kBiff8 = 0x0600;

std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t u32(std::string_view b, std::size_t at) { return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16); }
double f64(std::string_view b, std::size_t at) {
    const std::uint64_t bits = u32(b, at) | (static_cast<std::uint64_t>(u32(b, at + 4)) << 32);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An RK number: a 30-bit integer or a double's upper 30 bits, either perhaps a hundredth of it.
double rkValue(std::uint32_t rk) {
    double value = 0;
    if (rk & 2) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 1 ? value / 100 : value;
}

struct Record {
    std::uint16_t type = 0;
    std::string_view data;
};

// The records of the workbook stream from a place on, each checked to lie within the stream.
class Records {
public:
    Records(std::string_view stream, std::size_t at) : stream_(stream), at_(at) {}
    std::optional<Record> next() {
        if (at_ == stream_.size()) return std::nullopt;
        if (at_ + 4 > stream_.size()) refuse(why::truncatedRecord);
        const std::uint16_t type = u16(stream_, at_), length = u16(stream_, at_ + 2);
        if (at_ + 4 + length > stream_.size()) refuse(why::truncatedRecord);
        Record record{type, stream_.substr(at_ + 4, length)};
        at_ += 4 + length;
        return record;
    }
    // The CONTINUE records right after the last one read.
    std::vector<std::string_view> continues() {
        std::vector<std::string_view> parts;
        while (at_ + 4 <= stream_.size() && u16(stream_, at_) == kContinue) parts.push_back(next()->data);
        return parts;
    }

private:
    std::string_view stream_;
    std::size_t at_;
};

// A record's bytes and those of the CONTINUE records after it, read as one run. A text's
// characters that go on in a CONTINUE record start it with their width again.
class Continued {
public:
    explicit Continued(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}
    bool atEnd() {
        settle();
        return part_ >= parts_.size();
    }
    std::uint8_t u8() {
        need(1);
        return static_cast<std::uint8_t>(parts_[part_][at_++]);
    }
    std::uint16_t u16le() {
        const std::uint16_t low = u8();
        return static_cast<std::uint16_t>(low | (u8() << 8));
    }
    std::uint32_t u32le() {
        const std::uint32_t low = u16le();
        return low | (static_cast<std::uint32_t>(u16le()) << 16);
    }
    void skip(std::size_t count) {
        while (count > 0) {
            need(1);
            const std::size_t step = std::min(count, parts_[part_].size() - at_);
            at_ += step;
            count -= step;
        }
    }
    // `count` characters, one byte each (the first 256 code points) or two (UTF-16).
    QString characters(std::size_t count, bool wide) {
        QString text;
        text.reserve(static_cast<qsizetype>(count));
        while (text.size() < static_cast<qsizetype>(count)) {
            if (part_ < parts_.size() && at_ == parts_[part_].size() && part_ + 1 < parts_.size()) {
                ++part_;
                at_ = 0;
                wide = (u8() & 1) != 0;
            }
            text.append(wide ? QChar(u16le()) : QChar(u8()));
        }
        return text;
    }

private:
    void settle() {
        while (part_ < parts_.size() && at_ == parts_[part_].size() && part_ + 1 < parts_.size()) {
            ++part_;
            at_ = 0;
        }
        if (part_ < parts_.size() && at_ == parts_[part_].size()) part_ = parts_.size();
    }
    void need(std::size_t) {
        settle();
        if (part_ >= parts_.size()) refuse(why::badString);
    }

    std::vector<std::string_view> parts_;
    std::size_t part_ = 0, at_ = 0;
};

// A unicode string as BIFF8 writes it: its count of characters (two bytes, or one in a short
// form), its flags, the counts of its formatting runs and phonetic data, its characters, then the
// runs and phonetic data, which are passed over.
std::string readString(Continued& in, bool shortCount, const WorkbookLimits& limits) {
    const std::size_t count = shortCount ? in.u8() : in.u16le();
    const std::uint8_t flags = in.u8();
    const std::size_t runs = flags & 0x08 ? in.u16le() : 0;
    const std::size_t phonetic = flags & 0x04 ? in.u32le() : 0;
    if (count > limits.maxCellChars) refuse(why::badString);
    const QString text = in.characters(count, flags & 0x01);
    in.skip(4 * runs);
    in.skip(phonetic);
    return text.toStdString();
}

// What the globals of the workbook stream say: where the first sheet starts, the date system,
// and what each cell format shows of a number. The shared strings go to the sheet, held once.
struct Globals {
    std::size_t firstSheet = 0;
    bool sheetFound = false;
    bool date1904 = false;
    std::vector<SheetShown> cellFormats;  // by the cells' format index
};

void readSharedStrings(Continued in, SheetData& sheet, const WorkbookLimits& limits) {
    in.u32le();  // the strings used in the workbook, counted again
    const std::uint32_t unique = in.u32le();
    // Counted as they are read, never reserved by what the file declares.
    for (std::uint32_t i = 0; i < unique && !in.atEnd(); ++i) {
        if (sheet.sharedCount() >= limits.maxCells) throw WorkbookError(TooManySharedStringsText(limits));
        sheet.addShared(readString(in, false, limits));
    }
}

Globals readGlobals(std::string_view stream, const WorkbookLimits& limits, SheetData& sheet) {
    Records records(stream, 0);
    const std::optional<Record> bof = records.next();
    if (!bof || bof->type != kBof || bof->data.size() < 4) refuse(why::badGlobals);
    if (u16(bof->data, 0) != kBiff8) refuse(why::oldVersion);
    Globals globals;
    std::unordered_map<int, SheetShown> formats;
    std::vector<int> xfFormats;
    bool ended = false;
    while (const std::optional<Record> record = records.next()) {
        const std::string_view data = record->data;
        if (record->type == kEof) {
            ended = true;
            break;
        }
        // A sheet's beginning before the globals' end: the end is missing.
        if (record->type == kBof) refuse(why::noEnd);
        if (record->type == kFilePass) refuse(why::encrypted);
        if (record->type == kDateMode && data.size() >= 2) globals.date1904 = u16(data, 0) != 0;
        // The first worksheet (not a chart's or a macro's sheet) is the one imported.
        if (record->type == kBoundSheet && data.size() >= 6 && data[5] == 0 && !globals.sheetFound) {
            globals.firstSheet = u32(data, 0);
            globals.sheetFound = true;
        }
        if (record->type == kFormat && data.size() >= 5) {
            Continued in({data.substr(2)});
            formats[u16(data, 0)] = ShownByFormatCode(QString::fromStdString(readString(in, false, limits)));
        }
        if (record->type == kXf && data.size() >= 4) {
            if (xfFormats.size() >= 65536) refuse(why::badGlobals);
            xfFormats.push_back(u16(data, 2));
        }
        if (record->type == kSst && data.size() >= 8) {
            std::vector<std::string_view> parts{data};
            for (std::string_view part : records.continues()) parts.push_back(part);
            readSharedStrings(Continued(std::move(parts)), sheet, limits);
        }
    }
    if (!ended) refuse(why::noEnd);
    for (const int id : xfFormats) {
        const auto custom = formats.find(id);
        globals.cellFormats.push_back(custom != formats.end() ? custom->second : ShownByBuiltInFormat(id));
    }
    return globals;
}

// An error value as a spreadsheet shows it, by its code.
std::string errorText(int code) {
    switch (code) {
        case 0x00: return "#NULL!";
        case 0x07: return "#DIV/0!";
        case 0x0F: return "#VALUE!";
        case 0x17: return "#REF!";
        case 0x1D: return "#NAME?";
        case 0x24: return "#NUM!";
        case 0x2A: return "#N/A";
        default: return "#" + std::to_string(code);
    }
}

// The first sheet's cells as they are read, each stored at once within the limits.
class SheetReader {
public:
    SheetReader(const Globals& globals, const WorkbookLimits& limits, SheetData& sheet) : globals_(globals), limits_(limits), sheet_(sheet) {}

    void number(std::uint16_t row, std::uint16_t column, std::uint16_t format, double value) {
        const SheetShown shown = format < globals_.cellFormats.size() ? globals_.cellFormats[format] : SheetShown::Number;
        WrittenCell written;
        if (shown != SheetShown::Number) {
            char text[400];
            const std::string plain(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
            put(row, column, SheetSerialValue(value, shown, globals_.date1904, plain, written));
        } else {
            // An integer whose digits the double cannot keep apart is what the sheet shows.
            if (IsBeyondSheetDigits(value)) written = {SheetShownNumber(value), {}};
            put(row, column, orvex::Variant(value));
        }
        if (!written.text.empty()) sheet_.setWritten(row, column, std::move(written));
    }
    void text(std::uint16_t row, std::uint16_t column, std::string value) { put(row, column, orvex::Variant(std::move(value))); }
    // A LABELSST cell: it names the shared string, held once however many cells name it.
    void sharedText(std::uint16_t row, std::uint16_t column, std::uint32_t index) {
        if (index >= sheet_.sharedCount()) refuse(why::missingString);
        check(row, column);
        sheet_.putShared(row, column, index);
    }
    void truth(std::uint16_t row, std::uint16_t column, bool value) { put(row, column, orvex::Variant(value)); }
    void error(std::uint16_t row, std::uint16_t column, int code) {
        put(row, column, orvex::Variant(errorText(code)));
        sheet_.setWritten(row, column, {errorText(code), kErrorCellText});
    }

private:
    // The bounds on where a cell lies and on the cells read; the sheet bounds what they hold.
    void check(std::uint16_t row, std::uint16_t column) {
        if (row >= limits_.maxRows) throw WorkbookError(TooManyRowsText(limits_));
        if (column >= limits_.maxColumns) throw WorkbookError(TooManyColumnsText(limits_));
        if (++read_ > limits_.maxCells) throw WorkbookError(TooManyCellsText(limits_));
    }
    void put(std::uint16_t row, std::uint16_t column, orvex::Variant value) {
        check(row, column);
        sheet_.put(row, column, std::move(value));
    }

    const Globals& globals_;
    const WorkbookLimits& limits_;
    SheetData& sheet_;
    std::size_t read_ = 0;
};

// A cell's name as a spreadsheet shows it: its column's letters, then its row counted from 1 (C2).
std::string cellName(std::uint16_t row, std::uint16_t column) {
    std::string letters;
    for (unsigned c = column + 1u; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1u);
}

[[noreturn]] void refuseCell(const char* reason, std::uint16_t row, std::uint16_t column) {
    throw WorkbookError(QString::fromUtf8(reason).arg(QString::fromStdString(cellName(row, column))).toStdString());
}

// A formula's cell: the number it keeps, or the text of the STRING record after it, its truth or
// error value, or an empty text. A result the file does not keep as one of these is refused naming
// the cell, never read as an empty cell.
void readFormula(const Record& record, Records& records, SheetReader& sheet, const WorkbookLimits& limits) {
    const std::string_view d = record.data;
    const std::uint16_t row = u16(d, 0), column = u16(d, 2), format = u16(d, 4);
    if (u16(d, 12) != 0xFFFF) {
        sheet.number(row, column, format, f64(d, 6));
        return;
    }
    switch (static_cast<unsigned char>(d[6])) {
        case 0: {
            // The text follows in a STRING record (after any shared or array formula's record).
            std::optional<Record> next = records.next();
            while (next && next->type != kString && next->type != kEof && (next->type == 0x04BC || next->type == 0x0221 || next->type == 0x0236))
                next = records.next();
            if (!next || next->type != kString) refuseCell(why::formulaText, row, column);
            std::vector<std::string_view> parts{next->data};
            for (std::string_view part : records.continues()) parts.push_back(part);
            Continued in(std::move(parts));
            sheet.text(row, column, readString(in, false, limits));
            break;
        }
        case 1: sheet.truth(row, column, d[8] != 0); break;
        case 2: sheet.error(row, column, static_cast<unsigned char>(d[8])); break;
        case 3: sheet.text(row, column, std::string()); break;
        default: refuseCell(why::formulaResult, row, column);
    }
}

// The bytes a cell record holds at least: its row, column and format, then its value.
std::size_t leastCellBytes(std::uint16_t type) {
    switch (type) {
        case kNumber: return 14;
        case kRk: return 10;
        case kLabelSst: return 10;
        case kLabel: case kRString: return 9;
        case kBoolErr: return 8;
        case kFormula: return 20;
        case kBlank: return 6;
        // Row, first column, at least one cell, last column.
        case kMulRk: return 4 + 6 + 2;
        case kMulBlank: return 4 + 2 + 2;
        default: return 0;
    }
}

// A MULRK or MULBLANK record's cells: `width` bytes each between the first and the last column,
// which must count them.
std::size_t multipleCells(std::string_view d, std::size_t width) {
    const std::size_t cells = (d.size() - 6) / width;
    if ((d.size() - 6) % width != 0 || u16(d, d.size() - 2) != u16(d, 2) + cells - 1) refuse(why::truncatedCell);
    return cells;
}

void readCell(const Record& record, Records& records, SheetReader& sheet, const WorkbookLimits& limits) {
    const std::string_view d = record.data;
    // A cell record too short for its value is damage, refused rather than passed over.
    if (d.size() < leastCellBytes(record.type)) refuse(why::truncatedCell);
    switch (record.type) {
        case kNumber: sheet.number(u16(d, 0), u16(d, 2), u16(d, 4), f64(d, 6)); break;
        case kRk: sheet.number(u16(d, 0), u16(d, 2), u16(d, 4), rkValue(u32(d, 6))); break;
        case kMulRk: {
            // Row, first column, then six bytes a cell (format, RK), then the last column.
            const std::size_t cells = multipleCells(d, 6);
            for (std::size_t i = 0; i < cells; ++i)
                sheet.number(u16(d, 0), static_cast<std::uint16_t>(u16(d, 2) + i), u16(d, 4 + 6 * i), rkValue(u32(d, 4 + 6 * i + 2)));
            break;
        }
        // A blank cell holds only a format: it stays empty, but its record must be whole.
        case kMulBlank: multipleCells(d, 2); break;
        case kLabelSst: sheet.sharedText(u16(d, 0), u16(d, 2), u32(d, 6)); break;
        case kLabel:
        case kRString: {
            std::vector<std::string_view> parts{d.substr(6)};
            for (std::string_view part : records.continues()) parts.push_back(part);
            Continued in(std::move(parts));
            // The formatting runs of RSTRING come after the characters, unread.
            const std::size_t count = in.u16le();
            const bool wide = in.u8() & 1;
            if (count > limits.maxCellChars) refuse(why::badString);
            sheet.text(u16(d, 0), u16(d, 2), in.characters(count, wide).toStdString());
            break;
        }
        case kBoolErr:
            if (d[7] == 0) sheet.truth(u16(d, 0), u16(d, 2), d[6] != 0);
            else sheet.error(u16(d, 0), u16(d, 2), static_cast<unsigned char>(d[6]));
            break;
        case kFormula: readFormula(record, records, sheet, limits); break;
        default: break;
    }
}

}  // namespace

SheetData ReadXlsWorkbook(std::string_view bytes, const WorkbookLimits& limits) {
    if (bytes.size() > limits.maxFileBytes) throw WorkbookError(FileTooLargeText(limits));
    std::optional<std::string> book;
    try {
        const CompoundFile file(bytes);
        if (!file.valid()) refuse(why::notWorkbook);
        book = file.stream(u"Workbook");
        if (!book) book = file.stream(u"Book");
    } catch (const std::runtime_error& error) {
        if (dynamic_cast<const WorkbookError*>(&error)) throw;
        throw WorkbookError(error.what());
    }
    if (!book) refuse(why::notWorkbook);
    const std::string_view stream(*book);
    SheetData data(limits);
    const Globals globals = readGlobals(stream, limits, data);
    if (!globals.sheetFound) throw WorkbookError(why::noSheet, WorkbookFault::NoSheet);
    if (globals.firstSheet + 4 > stream.size() || u16(stream, globals.firstSheet) != kBof) refuse(why::badSheet);
    Records records(stream, globals.firstSheet);
    records.next();  // the sheet's BOF
    SheetReader sheet(globals, limits, data);
    // A chart drawn on the sheet is a substream of its own inside the sheet's, from its BOF to its
    // EOF: passed over. A sheet whose records end before its EOF is damaged, not a shorter sheet.
    std::size_t inner = 0;
    while (const std::optional<Record> record = records.next()) {
        if (record->type == kBof) {
            ++inner;
        } else if (record->type == kEof) {
            if (inner == 0) return data;
            --inner;
        } else if (inner == 0) {
            readCell(*record, records, sheet, limits);
        }
    }
    refuse(why::noEnd);
}
