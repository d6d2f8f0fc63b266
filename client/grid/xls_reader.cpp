#include "client/grid/xls_reader.h"

#include <freexl.h>

#include <charconv>

#include <QFile>

#include "client/grid/xls_records.h"

namespace {

class FreeXlHandle {
public:
    explicit FreeXlHandle(const QString& path) {
        const int rc = freexl_open(QFile::encodeName(path).constData(), &handle_);
        if (rc != FREEXL_OK) {
            handle_ = nullptr;
            throw WorkbookError("文件不是有效的Excel 97-2003工作簿(错误码 " + std::to_string(rc) + ")");
        }
    }
    ~FreeXlHandle() {
        if (handle_) freexl_close(handle_);
    }
    FreeXlHandle(const FreeXlHandle&) = delete;
    FreeXlHandle& operator=(const FreeXlHandle&) = delete;
    const void* get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

// A number as the file writes it, in its shortest plain text.
std::string numberText(double value) {
    char text[400];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

const char* const kNoSerial = "单元格的日期无法读取(文件中没有它的数)";

// A cell the library shows as a date, a date-time or a time: what the file's own number shows by
// the one date rule both kinds of workbook share. The library's date text is not used: its
// calendar counts 2100, 2200 and 2300 as leap years.
orvex::Variant dateTimeValue(const XlsSheetRecords& records, std::uint64_t key, unsigned char type, const char* libraryText,
                             WrittenCell& written) {
    const auto number = records.numbers.find(key);
    if (number == records.numbers.end()) {
        written = {libraryText ? libraryText : "?", kNoSerial};
        return orvex::Variant(written.text);
    }
    const SheetShown shown = type == FREEXL_CELL_TIME ? SheetShown::Time : SheetShown::Date;
    return SheetSerialValue(number->second, shown, records.date1904, numberText(number->second), written);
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

}  // namespace

SheetData readXls(const QString& path, const WorkbookLimits& limits) {
    if (QFile(path).size() > static_cast<qint64>(limits.maxFileBytes)) throw WorkbookError(FileTooLargeText(limits));
    FreeXlHandle xls(path);
    unsigned int sheets = 0;
    if (freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw WorkbookError("工作簿中没有工作表", WorkbookFault::NoSheet);
    if (freexl_select_active_worksheet(xls.get(), 0) != FREEXL_OK) throw WorkbookError("工作表无法选择");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls.get(), &rows, &columns) != FREEXL_OK) throw WorkbookError("工作表的大小无法读取");
    if (columns > limits.maxColumns) throw WorkbookError(TooManyColumnsText(limits));
    if (rows > limits.maxRows) throw WorkbookError(TooManyRowsText(limits));
    if (static_cast<std::size_t>(rows) * columns > limits.maxCells) throw WorkbookError(TooManyCellsText(limits));
    // The library gives truth and error values as integers and dates as texts of its own calendar;
    // the file's records tell them apart and hold the numbers behind the dates.
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const XlsSheetRecords records = ReadXlsSheetRecords(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    SheetData sheet;
    sheet.rows.resize(rows);
    for (unsigned int r = 0; r < rows; ++r) {
        auto& cells = sheet.rows[r];
        cells.resize(columns);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(xls.get(), r, c, &cell) != FREEXL_OK) throw WorkbookError("工作表的单元格无法读取");
            const std::uint64_t key = (static_cast<std::uint64_t>(r) << 16) | c;
            switch (cell.type) {
            case FREEXL_CELL_INT: {
                const auto kind = records.truth.find(key);
                if (kind == records.truth.end()) {
                    cells[c] = orvex::Variant(static_cast<double>(cell.value.int_value));
                } else if (kind->second.kind == XlsCellKind::Truth) {
                    cells[c] = orvex::Variant(kind->second.value != 0);
                } else {
                    cells[c] = orvex::Variant(errorText(kind->second.value));
                    sheet.setWritten(r, c, {errorText(kind->second.value), kErrorCellText});
                }
                break;
            }
            case FREEXL_CELL_DOUBLE:
                cells[c] = orvex::Variant(cell.value.double_value);
                // An integer whose digits the double cannot keep apart is what the sheet shows.
                if (IsBeyondSheetDigits(cell.value.double_value)) sheet.setWritten(r, c, {SheetShownNumber(cell.value.double_value), {}});
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: cells[c] = orvex::Variant(std::string(cell.value.text_value)); break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                WrittenCell written;
                cells[c] = dateTimeValue(records, key, cell.type, cell.value.text_value, written);
                sheet.setWritten(r, c, std::move(written));
                break;
            }
            default: break;
            }
        }
    }
    return sheet;
}
