// Writing a grid to a workbook, a text file or a web page.
#include "client/grid/ovdbgridimpexp.h"

#include <xlsxwriter.h>

#include <charconv>
#include <cmath>

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "client/controls/quoted_text.h"
#include "client/controls/stored_value_text.h"
#include "client/grid/column_value.h"
#include "client/grid/dbgrideh.h"
#include "platform/ui_service.h"

namespace {

const char* const kExportError = "Please Provide DataSource！";
const char* const kExportErrorMore = "Or Could not Open！";
const QString kCutNotice = QStringLiteral("有%1个单元格的文字超过了Excel单元格最多%2个字符的限制, 已截断保存(第一个是第%3条记录的“%4”列).");

// The layout's data-type code of a money column (货币).
constexpr std::uint8_t kMoneyColumn = 8;

bool isNumberValue(const orvex::Variant& value) {
    switch (value.type()) {
    case orvex::VarType::Int8: case orvex::VarType::UInt8: case orvex::VarType::Int16: case orvex::VarType::UInt16:
    case orvex::VarType::Int32: case orvex::VarType::UInt32: case orvex::VarType::Int64: case orvex::VarType::UInt64:
    case orvex::VarType::Single: case orvex::VarType::Double: case orvex::VarType::Currency: case orvex::VarType::Decimal:
        return true;
    default:
        return false;
    }
}

// An exact number's text (an amount, a decimal, an integer), with every digit it holds; nothing
// for a real, which is a double already.
std::optional<std::string> exactNumberText(const orvex::Variant& value) {
    switch (value.type()) {
    case orvex::VarType::Currency: case orvex::VarType::Decimal: case orvex::VarType::Int64: case orvex::VarType::UInt64:
    case orvex::VarType::Int32: case orvex::VarType::UInt32: case orvex::VarType::Int16: case orvex::VarType::UInt16:
    case orvex::VarType::Int8: case orvex::VarType::UInt8:
        return value.toText();
    default:
        return std::nullopt;
    }
}

// Whether a spreadsheet's number shows a decimal's text as it is: a double shows fifteen
// significant digits, so a text of more is written as the text. An integer counts every digit: a
// sheet shows 110101199001011000 as 110101199001011000 only if its double is that integer, and
// its double is not.
bool sheetNumberHolds(const std::string& text, bool integer) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits += c;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return true;
    if (integer) return digits.size() - first <= 15;
    return digits.find_last_not_of('0') - first + 1 <= 15;
}

// An amount's digits after the cents (ten-thousandths a currency value keeps).
bool holdsPastCents(const orvex::Variant& value) {
    return value.type() == orvex::VarType::Currency && value.currency().scaled % 100 != 0;
}

// Whether an amount goes out as the sheet's number: only when a money column reads that number
// back as the very amount (the import's own rule), so an amount whose double stands for several
// keeps its exact text.
bool amountReadsBack(const orvex::Variant& value, double number) {
    try {
        const orvex::Variant back = ReadColumnValue(TColumnValueKind::Money, orvex::Variant(number));
        return back.type() == orvex::VarType::Currency && back.currency() == value.currency();
    } catch (const std::invalid_argument&) {
        return false;
    }
}

// A date-time's serial as a sheet counts it in its 1900 system, which has a 1900-02-29 that never
// was: the days before 1900-03-01 are one less than the date type's. Nothing before 1900-01-01,
// which no serial shows.
std::optional<double> sheetSerial(double days) {
    if (days >= 61) return days;
    if (days >= 2) return days - 1;
    return std::nullopt;
}

// The text of a value in a text file: the value itself, not the grid's display (grouping marks
// would not read back as numbers).
QString valueText(const orvex::Variant& value) {
    if (value.isEmpty() || value.isNull()) return {};
    if (const std::string* text = value.textIf()) return QString::fromStdString(*text);
    if (value.type() == orvex::VarType::Date) {
        const double days = value.dateTime().days;
        const QDateTime moment = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(std::llround(days * 86400000.0));
        return moment.time() == QTime(0, 0) ? moment.toString(QStringLiteral("yyyy-MM-dd"))
                                            : moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return QString::fromStdString(orvex::client::StoredValueText(value));
}

// A cell of a delimited file, quoted when it holds the delimiter, a quote or a line break.
QString delimitedCell(const QString& text, QChar delimiter) {
    if (!text.contains(delimiter) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A text as a workbook stores it: the writer turns control characters into "_xHHHH_", but a text
// that holds such a sequence itself would read back as the character it names, so the underscore
// that starts one is stored as "_x005F_" (a reader decodes from the left, one sequence at a time,
// and each "_xHHHH_" of the text, overlapping ones too, keeps its underscore).
QByteArray escapedForWorkbook(QByteArray utf8) {
    if (!utf8.contains("_x")) return utf8;
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    QByteArray out;
    out.reserve(utf8.size() + 16);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        out += utf8[i];
        if (utf8[i] == '_' && i + 6 < utf8.size() && utf8[i + 1] == 'x' && isHex(utf8[i + 2]) && isHex(utf8[i + 3]) &&
            isHex(utf8[i + 4]) && isHex(utf8[i + 5]) && utf8[i + 6] == '_')
            out += "x005F_";
    }
    return out;
}

// The UTF-8 text of a workbook cell: the text itself, or its first kExcelCellChars characters
// (never half a surrogate pair) when it is longer, `cut` telling which; as the workbook stores it.
QByteArray cellUtf8(const std::string& text, bool& cut) {
    cut = false;
    // A UTF-8 text has at least as many bytes as UTF-16 units, so a short one needs no count.
    if (text.size() <= static_cast<std::size_t>(kExcelCellChars)) return escapedForWorkbook(QByteArray::fromStdString(text));
    QString whole = QString::fromStdString(text);
    if (whole.size() <= kExcelCellChars) return escapedForWorkbook(QByteArray::fromStdString(text));
    qsizetype keep = kExcelCellChars;
    if (whole[keep - 1].isHighSurrogate()) --keep;
    cut = true;
    whole.truncate(keep);
    return escapedForWorkbook(whole.toUtf8());
}

void commit(QSaveFile& file, const QString& fileName) {
    if (!file.commit()) throw EExportError(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
}

}  // namespace

EExportError::EExportError() : std::runtime_error(std::string(kExportError) + kExportErrorMore) {}
EExportError::EExportError(const std::string& detail)
    : std::runtime_error(std::string(kExportError) + kExportErrorMore + "\n" + detail) {}

GridExportTable gridExportTable(const TDBGridEh& grid, bool allRows) {
    GridExportTable table;
    orvex::Variant node;
    grid.GetDataNode(node);
    const auto set = node.recordset();
    std::vector<int> fields;
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        const TColumnEh* column = grid.Column(c);
        if (!column->Visible) continue;
        table.captions << column->TitleCaption;
        const int field = set ? set->findField(column->FieldName.toStdString()) : -1;
        fields.push_back(field);
        table.types.push_back(field >= 0 ? set->fields()[static_cast<std::size_t>(field)].type : orvex::AdoType::adVarChar);
        table.money.push_back(column->DataType == kMoneyColumn || table.types.back() == orvex::AdoType::adCurrency);
    }
    if (!set) return table;
    std::vector<std::size_t> rows;
    if (allRows) {
        for (std::size_t r = 0; r < set->recordCount(); ++r) rows.push_back(r);
    } else {
        // The node lists rows in the grid's order, so the current row's number is its index there.
        if (grid._row() > 0) rows.push_back(static_cast<std::size_t>(grid._row() - 1));
    }
    table.rows.reserve(rows.size());
    for (std::size_t r : rows) {
        std::vector<orvex::Variant> values;
        values.reserve(fields.size());
        for (int field : fields) values.push_back(field >= 0 ? set->cell(r, static_cast<std::size_t>(field)) : orvex::Variant());
        table.rows.push_back(std::move(values));
    }
    return table;
}

XlsxCuts writeXlsx(const GridExportTable& table, const QString& fileName) {
    // Written beside the target and renamed over it, so a failed export leaves the old file.
    const QString partial = fileName + QStringLiteral(".part");
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go out in order; memory stays flat for large grids
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(partial).constData(), &options);
    if (!workbook) throw EExportError(fileName.toStdString());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format* dateTimeFormat = workbook_add_format(workbook);
    format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    lxw_format* moneyFormat = workbook_add_format(workbook);
    format_set_num_format(moneyFormat, "#,##0.00");
    lxw_format* moneyPastCentsFormat = workbook_add_format(workbook);
    format_set_num_format(moneyPastCentsFormat, "#,##0.00##");
    lxw_format* integerFormat = workbook_add_format(workbook);
    format_set_num_format(integerFormat, "0");
    lxw_error failure = LXW_NO_ERROR;
    auto check = [&failure](lxw_error rc) {
        if (rc != LXW_NO_ERROR && failure == LXW_NO_ERROR) failure = rc;
    };
    XlsxCuts cuts;
    bool cut = false;
    for (qsizetype c = 0; c < table.captions.size(); ++c)
        check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), cellUtf8(table.captions[c].toStdString(), cut).constData(), nullptr));
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        const auto& values = table.rows[r];
        for (std::size_t c = 0; c < values.size(); ++c) {
            const orvex::Variant& value = values[c];
            const auto col = static_cast<lxw_col_t>(c);
            if (value.isEmpty() || value.isNull()) continue;
            // A byte array (SQLite keeps one in any column) is written as the windows name it.
            const std::string named = value.isByteArray() ? orvex::client::StoredValueText(value) : std::string();
            if (const std::string* text = value.isByteArray() ? &named : value.textIf()) {
                if (text->empty()) continue;
                check(worksheet_write_string(sheet, row, col, cellUtf8(*text, cut).constData(), nullptr));
                if (cut && cuts.cells++ == 0) {
                    cuts.firstRecord = static_cast<int>(r) + 1;
                    cuts.firstColumn = table.captions.value(static_cast<qsizetype>(c));
                }
            } else if (value.type() == orvex::VarType::Date) {
                const double days = value.dateTime().days;
                // A date no serial shows goes out as the text the date column reads back.
                if (const std::optional<double> serial = sheetSerial(days))
                    check(worksheet_write_number(sheet, row, col, *serial, days == std::floor(days) ? dateFormat : dateTimeFormat));
                else
                    check(worksheet_write_string(sheet, row, col, valueText(value).toUtf8().constData(), nullptr));
            } else if (value.type() == orvex::VarType::Boolean) {
                check(worksheet_write_boolean(sheet, row, col, value.boolean() ? 1 : 0, nullptr));
            } else if (isNumberValue(value)) {
                // An amount shows every digit it keeps; an integer every digit, never an exponent.
                const bool money = c < table.money.size() && table.money[c];
                lxw_format* format = money ? (holdsPastCents(value) ? moneyPastCentsFormat : moneyFormat)
                                     : value.isInteger() ? integerFormat
                                                         : nullptr;
                // An amount or an integer goes out as the sheet's number when the sheet shows every
                // digit of it, read from its exact text; otherwise as that text, every digit kept.
                const std::optional<std::string> exact = exactNumberText(value);
                double number = 0;
                if (!exact)
                    check(worksheet_write_number(sheet, row, col, value.toDouble(), format));
                else if (sheetNumberHolds(*exact, value.isInteger()) &&
                         std::from_chars(exact->data(), exact->data() + exact->size(), number).ec == std::errc() &&
                         (value.type() != orvex::VarType::Currency || amountReadsBack(value, number)))
                    check(worksheet_write_number(sheet, row, col, number, format));
                else
                    check(worksheet_write_string(sheet, row, col, exact->c_str(), nullptr));
            }
        }
    }
    check(workbook_close(workbook));
    if (failure != LXW_NO_ERROR) {
        QFile::remove(partial);
        throw EExportError(QStringLiteral("%1: %2").arg(fileName, QString::fromUtf8(lxw_strerror(failure))).toStdString());
    }
    QFile::remove(fileName);
    if (!QFile::rename(partial, fileName)) {
        QFile::remove(partial);
        throw EExportError(fileName.toStdString());
    }
    return cuts;
}

void writeDelimitedText(const GridExportTable& table, const QString& fileName, QChar delimiter) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) throw EExportError(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
    QByteArray out("\xEF\xBB\xBF");
    auto line = [&](const QStringList& cells) {
        QStringList quoted;
        for (const QString& cell : cells) quoted << delimitedCell(cell, delimiter);
        out += quoted.join(delimiter).toUtf8();
        out += "\r\n";
    };
    line(table.captions);
    for (const auto& values : table.rows) {
        QStringList cells;
        for (const auto& value : values) cells << valueText(value);
        line(cells);
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
    commit(file, fileName);
}

void writeHtml(const GridExportTable& table, const QString& fileName, const QString& title) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) throw EExportError(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n</head>\n<body>\n"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n")
                       .arg(title.toHtmlEscaped());
    // A heading of several levels ("基本|姓名") becomes one title row per level, neighbouring
    // columns under the same upper caption sharing one cell.
    int levels = 1;
    std::vector<QStringList> parts;
    for (const QString& caption : table.captions) {
        parts.push_back(caption.split(QLatin1Char('|')));
        levels = std::max(levels, static_cast<int>(parts.back().size()));
    }
    for (int level = 0; level < levels; ++level) {
        html += QStringLiteral("<tr>");
        for (std::size_t c = 0; c < parts.size();) {
            const QStringList& p = parts[c];
            const int own = static_cast<int>(p.size());
            if (level >= own) { ++c; continue; }  // covered by the lowest cell's row span
            const QString prefix = p.mid(0, level + 1).join(QLatin1Char('|'));
            std::size_t span = 1;
            if (level < own - 1)
                while (c + span < parts.size() && parts[c + span].size() > level + 1 &&
                       parts[c + span].mid(0, level + 1).join(QLatin1Char('|')) == prefix)
                    ++span;
            const int rowSpan = level == own - 1 ? levels - level : 1;
            html += QStringLiteral("<th");
            if (span > 1) html += QStringLiteral(" colspan=\"%1\"").arg(span);
            if (rowSpan > 1) html += QStringLiteral(" rowspan=\"%1\"").arg(rowSpan);
            html += QLatin1Char('>') + p[level].toHtmlEscaped() + QStringLiteral("</th>");
            c += span;
        }
        html += QStringLiteral("</tr>\n");
    }
    QByteArray out = html.toUtf8();
    for (const auto& values : table.rows) {
        QString row = QStringLiteral("<tr>");
        for (std::size_t c = 0; c < values.size(); ++c) {
            const bool number = isNumberValue(values[c]);
            row += number ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            row += valueText(values[c]).toHtmlEscaped() + QStringLiteral("</td>");
        }
        row += QStringLiteral("</tr>\n");
        out += row.toUtf8();
    }
    out += "</table>\n</body>\n</html>\n";
    file.write(out);
    commit(file, fileName);
}

TOvExportDialog::TOvExportDialog(QObject* owner) : QObject(owner), CreationDate(QDateTime::currentDateTime()) {}

void TOvExportDialog::setDBGridEh(TDBGridEh* grid) { grid_ = grid; }

bool TOvExportDialog::Execute() {
    orvex::ui::FileDialogRequest request;
    request.title = Title.toStdString();
    request.filter = Filter.toStdString();
    request.fileName = FileName.toStdString();
    std::string chosen;
    if (!orvex::ui::uiService()->saveFileDialog(request, chosen)) return false;
    FileName = QString::fromStdString(chosen);
    return true;
}

void TOvExportDialog::Export(const QString& fileName) {
    if (!grid_ || !grid_->_Active()) throw EExportError();
    const GridExportTable table = gridExportTable(*grid_, SaveState);
    switch (ExportType) {
    case csXls: {
        const XlsxCuts cuts = writeXlsx(table, fileName);
        if (cuts.cells > 0)
            orvex::ui::uiService()->messageBox(
                "提示",
                kCutNotice.arg(cuts.cells).arg(kExcelCellChars).arg(cuts.firstRecord).arg(orvex::client::quotedPart(cuts.firstColumn)).toStdString(),
                orvex::ui::MB_ICONINFORMATION | orvex::ui::MB_OK);
        break;
    }
    case csText: writeDelimitedText(table, fileName, QLatin1Char('\t')); break;
    case csCsv: writeDelimitedText(table, fileName, QLatin1Char(',')); break;
    case csHtml: writeHtml(table, fileName, QFileInfo(fileName).completeBaseName()); break;
    case csRtf:
    case csDBIf: throw EExportError("rtf/clipboard");
    }
}
