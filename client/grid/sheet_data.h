#pragma once

#include <cstddef>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/variant.h"

class QString;

// What a file writes for a cell where the cell's value does not carry it whole: a number cell's
// text when it is not the plain shortest text of its double (digits a double cannot hold, an
// exponent: "9007199254740993", "1E+19"), or a cell the reader cannot read ("1,234", "NaN", a date
// serial the sheet shows no date for), with why it is refused.
struct WrittenCell {
    std::string text;
    // Why the cell is refused, one of the readers' fixed texts (never owned here); empty when the
    // cell reads.
    std::string_view refusal;
};

struct WorkbookLimits;

// The cells of one worksheet as read from a file: numbers as doubles, texts as UTF-8 texts, dates
// as date-times, truth values as booleans and empty cells as Unassigned; a cell the reader cannot
// read holds its text, and its WrittenCell says why. Row and column numbers count from 0.
//
// A text the file keeps once and names from many cells (a shared string) is held once here too,
// and every cell naming it refers to it. The bytes the cells come to are counted as they are
// stored: a stored cell's place, its text (a shared text once for each cell that names it, as an
// import stores it for each), what the file writes beside it, and each shared text once; a store
// that would pass the bound throws WorkbookError (SheetTooLargeText) before it allocates, so a
// small file cannot make the reader or the import that follows it take more. Not synchronised.
class SheetData {
public:
    // The bound of the default limits.
    SheetData();
    explicit SheetData(const WorkbookLimits& limits);

    std::size_t rowCount() const { return rows_.size(); }
    // The cells stored in the row, empty ones before its last included; 0 outside the stored rows.
    std::size_t cellCount(std::size_t row) const { return row < rows_.size() ? rows_[row].size() : 0; }
    // The cell, or an Unassigned value outside the stored cells.
    const orvex::Variant& cell(std::size_t row, std::size_t column) const;
    // Unassigned, Null and the empty text are empty cells.
    bool isEmpty(std::size_t row, std::size_t column) const;
    // What the file writes for the cell, where that is more than its value; null otherwise.
    const WrittenCell* writtenAt(std::size_t row, std::size_t column) const;
    // Whether any cell keeps what the file writes.
    bool hasWritten() const { return !written_.empty(); }

    // Each of these throws WorkbookError, storing nothing, when the bytes held would pass the bound.
    // Stores the cell's value; the cells before it in its row and the rows before it are stored empty.
    void put(std::size_t row, std::size_t column, orvex::Variant value);
    // Adds a shared text, held once: its index for putShared.
    std::size_t addShared(std::string text);
    std::size_t sharedCount() const { return shared_.size(); }
    // Stores a cell that names the shared text of the index (below sharedCount()).
    void putShared(std::size_t row, std::size_t column, std::size_t index);
    // Keeps what the file writes for the cell; a cell without a text forgets it.
    void setWritten(std::size_t row, std::size_t column, WrittenCell cell);

    // The bytes a stored cell's place takes, before any text it holds.
    static constexpr std::size_t cellBytes() { return sizeof(Cell); }
    // The bytes counted so far, and their bound.
    std::size_t heldBytes() const { return held_; }
    std::size_t maxBytes() const { return maxBytes_; }

private:
    // A cell's own value, or the shared text it names (its value then Unassigned).
    struct Cell {
        orvex::Variant value;
        std::uint32_t shared = kOwn;
    };
    static constexpr std::uint32_t kOwn = 0xFFFFFFFFu;
    std::vector<Cell>& place(std::size_t row, std::size_t column);
    void count(std::size_t bytes);

    std::vector<std::vector<Cell>> rows_;
    std::vector<orvex::Variant> shared_;
    // By row * 65536 + column: at most one a cell, each a text of a cell's bounded length.
    std::unordered_map<std::uint64_t, WrittenCell> written_;
    std::size_t held_ = 0, maxBytes_ = 0;
};

// Why an error value (#DIV/0!, #N/A ...) of either kind of workbook is refused where it is imported.
inline constexpr const char* kErrorCellText = "单元格是错误值, 不是数据";

// What a number cell's format shows of its number: the number, a date (with or without its time)
// or a time of day.
enum class SheetShown : std::uint8_t { Number, Date, Time };

// The value a number cell of the format shows, by the one date rule of both kinds of workbook: a
// date-time for a date or time, counted from 1900-01-00 with the 1900-02-29 that never was (so
// serials before March 1900 are one day short of the date type's day 0, 1899-12-30) or from
// 1904-01-01, every fourth year a leap year but the centuries not divisible by 400; a time format's
// number below one day is a time of day. A serial the sheet shows no date for (before the first,
// after 9999-12-31, the day that never was) gives its text as a cell the reader cannot read, with
// `written` saying why. A Number comes back as the double. `text` is the number as the file writes it.
orvex::Variant SheetSerialValue(double serial, SheetShown shown, bool date1904, const std::string& text, WrittenCell& written);

// What a number format shows of its number, by the format's code: a date for a year or day letter
// (or a month's "m" without an hour or second beside it), a time for an hour or second letter
// alone; the letters counted outside quoted texts, escapes and bracketed colours or conditions.
SheetShown ShownByFormatCode(const QString& code);
// What a built-in number format (by its number, as both kinds of workbook number them) shows.
SheetShown ShownByBuiltInFormat(int id);

// A number as a sheet shows it: its fifteen significant digits, every place before the point
// written out, no zeros after the last decimal (123456789012344992 shows as 123456789012345000,
// 100000000000000.015625 as 100000000000000). Any thread.
std::string SheetShownNumber(double value);

// Whether a sheet's number is an integer too large for its double to keep its digits apart
// (2^53 and beyond: 9007199254740993 and 9007199254740992 are one double).
bool IsBeyondSheetDigits(double value);

// Why a workbook gave no sheet: unreadable (damaged, not a workbook, over the limits), without any
// sheet, or naming a first sheet that is not there.
enum class WorkbookFault { None, Unreadable, NoSheet, SheetMissing };

// A workbook that cannot be read: the message names the reason for the operator.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const std::string& reason, WorkbookFault fault = WorkbookFault::Unreadable)
        : std::runtime_error(reason), fault_(fault) {}
    WorkbookFault fault() const { return fault_; }

private:
    WorkbookFault fault_;
};

// How much a workbook may hold before reading stops with a WorkbookError: a corrupt or hostile file
// ends in an error, never in exhausted memory or an endless loop.
struct WorkbookLimits {
    std::size_t maxFileBytes = 64u << 20;       // the file itself
    std::size_t maxPartBytes = 256u << 20;      // one unpacked part of an .xlsx
    std::size_t maxColumns = 16384;             // column XFD, the widest sheet a spreadsheet makes
    std::size_t maxRows = 1048576;
    // Cells read, with or without a value: an Excel 97-2003 sheet's whole extent (65,536 rows of
    // 256 columns), so that no sheet of that format is refused for the count of its cells; the
    // memory of what is stored is bounded by maxSheetBytes.
    std::size_t maxCells = 65536u * 256u;
    // The bytes a sheet's cells come to as SheetData counts them: a bound on what reading takes
    // and on what an import of every cell then stores, whatever the file names how often.
    std::size_t maxSheetBytes = 256u << 20;
    // The characters of one cell, as a spreadsheet's cell holds at most.
    std::size_t maxCellChars = 32767;
    // Blanks (spaces, tabs, line ends) in a row anywhere in a part: no writer pads its XML with more,
    // and no cell holds more characters. The XML reader keeps a run of them as one text, so a
    // longer run is refused as it is unpacked, before it costs any memory.
    std::size_t maxBlankRun = 32767;
    // Elements open inside one another in a part: a spreadsheet's writer nests a dozen or so. The
    // XML reader keeps every open element, so a deeper nesting is refused as it is read.
    std::size_t maxNesting = 256;
    // Elements in one cell, row or string item (and between two): a cell's text of the most
    // characters in runs of one character, each with all its formatting, comes to far fewer. Each
    // is counted as it is read, so a part of nothing but elements is refused at the bound, in
    // milliseconds, rather than read to its end.
    std::size_t maxItemElements = 16 * 32767;
};

// The refusals of a file beyond a bound, each naming the bound it met.
std::string FileTooLargeText(const WorkbookLimits& limits);
std::string TooManyCellsText(const WorkbookLimits& limits);
std::string TooManySharedStringsText(const WorkbookLimits& limits);
std::string TooManyRowsText(const WorkbookLimits& limits);
std::string TooManyColumnsText(const WorkbookLimits& limits);
// The refusal of a sheet whose cells would pass maxSheetBytes (a bound in bytes), saying what the
// operator can do; `whose` names what holds the data.
std::string SheetTooLargeText(std::size_t maxBytes, const QString& whose);
std::string SheetTooLargeText(std::size_t maxBytes);
