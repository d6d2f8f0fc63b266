#include "client/grid/xls_reader.h"

#include <freexl.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include "client/grid/xls_truth_cells.h"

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

// freexl gives dates and times as texts "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS".
orvex::Variant dateTimeValue(const char* text, unsigned char type) {
    const QString value = QString::fromLatin1(text);
    static const QDate epoch(1899, 12, 30);
    double days = 0;
    if (type == FREEXL_CELL_TIME) {
        const QTime t = QTime::fromString(value, QStringLiteral("HH:mm:ss"));
        if (!t.isValid()) return orvex::Variant(value.toStdString());
        return orvex::Variant(orvex::DateTime{t.msecsSinceStartOfDay() / 86400000.0});
    }
    const QDate date = QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return orvex::Variant(value.toStdString());
    days = static_cast<double>(epoch.daysTo(date));
    if (type == FREEXL_CELL_DATETIME) {
        const QTime t = QTime::fromString(value.mid(11), QStringLiteral("HH:mm:ss"));
        if (t.isValid()) days += t.msecsSinceStartOfDay() / 86400000.0;
    }
    return orvex::Variant(orvex::DateTime{days});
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

const char* const kErrorCell = "单元格是错误值, 不是数据";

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
    // The library gives truth and error values as integers; the file's records tell them apart.
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const auto truthCells = ReadXlsTruthCells(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    SheetData sheet;
    sheet.rows.resize(rows);
    for (unsigned int r = 0; r < rows; ++r) {
        auto& cells = sheet.rows[r];
        cells.resize(columns);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(xls.get(), r, c, &cell) != FREEXL_OK) throw WorkbookError("工作表的单元格无法读取");
            switch (cell.type) {
            case FREEXL_CELL_INT: {
                const auto kind = truthCells.find((static_cast<std::uint64_t>(r) << 16) | c);
                if (kind == truthCells.end()) {
                    cells[c] = orvex::Variant(static_cast<double>(cell.value.int_value));
                } else if (kind->second.kind == XlsCellKind::Truth) {
                    cells[c] = orvex::Variant(kind->second.value != 0);
                } else {
                    cells[c] = orvex::Variant(errorText(kind->second.value));
                    sheet.setWritten(r, c, {errorText(kind->second.value), kErrorCell});
                }
                break;
            }
            case FREEXL_CELL_DOUBLE: cells[c] = orvex::Variant(cell.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: cells[c] = orvex::Variant(std::string(cell.value.text_value)); break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: cells[c] = dateTimeValue(cell.value.text_value, cell.type); break;
            default: break;
            }
        }
    }
    return sheet;
}
