// Reading a workbook or a text file into a grid, with the import's status texts, error boxes and
// the missing-fields question.
#include "client/grid/grid_import.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QWidget>

#include "client/grid/column_date.h"
#include "client/grid/column_value.h"
#include "client/grid/dbgrideh.h"
#include "client/grid/imported_cell.h"
#include "client/grid/reading_thread.h"
#include "client/grid/xlsx_reader.h"
#include "platform/codepage.h"
#include "platform/ui_service.h"

namespace {

// Lets the window repaint during a long import, at most every few frames so that the pause costs
// nothing measurable per row.
class EventPump {
public:
    EventPump() { timer_.start(); }
    void maybeRun() {
        if (timer_.elapsed() < 30) return;
        QCoreApplication::processEvents();
        timer_.restart();
    }

private:
    QElapsedTimer timer_;
};

// The caption of every box the import shows but the one of a cancel.
const char kImportCaption[] = "错误";
const char kCanceledCaption[] = "导入";

void showError(const QString& text) {
    if (QWidget* window = QApplication::activeWindow()) {
        window->raise();
        window->activateWindow();
    }
    orvex::ui::uiService()->messageBox(kImportCaption, text.toStdString(), orvex::ui::MB_ICONERROR | orvex::ui::MB_OK);
}

// Rows of a file by their numbers: the first, the last and how many records among them.
struct RowSpan {
    std::size_t first = 0, last = 0, count = 0;
    void add(std::size_t row) {
        if (count++ == 0) first = row;
        last = row;
    }
};

// What became of the rows when an import stopped: which were imported before it stopped, and which
// after it were not (a refusal says "also not", for the refused row was not either).
QString rowsFate(const RowSpan& taken, const RowSpan& left, bool refused) {
    QString fate = taken.count == 0   ? import_text::noneTaken
                   : taken.count == 1 ? import_text::rowTaken.arg(taken.first)
                                      : import_text::rowsTaken.arg(taken.first).arg(taken.last).arg(taken.count);
    fate += QStringLiteral(", ");
    const QString& many = refused ? import_text::rowsLeft : import_text::rowsNotTaken;
    const QString& one = refused ? import_text::rowLeft : import_text::rowNotTaken;
    fate += left.count == 0   ? import_text::noneLeft
            : left.count == 1 ? one.arg(left.first)
                              : many.arg(left.first).arg(left.last).arg(left.count);
    return fate;
}

// The operator cancelled the import: what it imported stays, and the box says which rows that is.
void showCanceled(const RowSpan& taken, const RowSpan& left) {
    orvex::ui::uiService()->messageBox(kCanceledCaption, import_text::canceled.arg(rowsFate(taken, left, false)).toStdString(),
                                       orvex::ui::MB_ICONINFORMATION | orvex::ui::MB_OK);
}

// The operator cancelled while the file was still being read: nothing of it was imported.
void showReadCanceled() {
    orvex::ui::uiService()->messageBox(kCanceledCaption, import_text::canceled.arg(import_text::readNotEnded).toStdString(),
                                       orvex::ui::MB_ICONINFORMATION | orvex::ui::MB_OK);
}

// The refusal of a file's value that its column cannot hold, then what became of the other rows.
QString cellRefused(std::size_t row, const orvex::Variant& title, const orvex::Variant& value, const WrittenCell* written,
                    const std::exception& error, const RowSpan& taken, const RowSpan& left) {
    return importedCellRefused(row, title, value, written, error) + QLatin1Char('\n') + rowsFate(taken, left, true);
}

// How the grid column a header names reads its values; its field names the field's type.
ImportedColumn importedColumn(const TDBGridEh& grid, const QString& title, const QString& field) {
    orvex::AdoType type = orvex::AdoType::adVarChar;
    for (const orvex::FieldDef& def : grid.FieldDefs())
        if (QString::fromStdString(def.name).compare(field, Qt::CaseInsensitive) == 0) type = def.type;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const TColumnEh& column = *grid.Column(i);
        if (column.TitleCaption.compare(title, Qt::CaseInsensitive) == 0)
            return {IsDateColumn(column.DataType), ColumnValueKind(type, column.DataType), type};
    }
    return {false, ColumnValueKind(type, 0), type};
}

// The refusal of a first row two of whose columns name one grid column (its title compared as the
// grid finds it), naming the title; empty when no two do.
QString sameTitleRefusal(const TDBGridEh& grid, const QStringList& titles) {
    std::vector<QString> fields;
    for (const QString& title : titles) fields.push_back(title.isEmpty() ? QString() : grid.FieldByTitle(title));
    for (std::size_t later = 1; later < fields.size(); ++later)
        for (std::size_t first = 0; first < later && !fields[later].isEmpty(); ++first)
            if (fields[first] == fields[later]) return import_text::sameTitle.arg(titles[static_cast<qsizetype>(first)]).arg(first + 1).arg(later + 1);
    return {};
}

// The rows with a value in the read columns below the row that ended the counting.
std::size_t rowsBelow(const SheetData& sheet, int columns, int emptyRow) {
    std::size_t rows = 0;
    for (std::size_t r = static_cast<std::size_t>(emptyRow) + 1; r < sheet.rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            if (!sheet.isEmpty(r, static_cast<std::size_t>(c))) {
                ++rows;
                break;
            }
    return rows;
}

// The missing-fields question of both kinds of file: a visible grid column whose caption no header
// names is missing ("序号" and "√" only when there is no header at all). False when the operator
// answers No.
bool continueDespiteMissingFields(const TDBGridEh& grid, const QStringList& headers) {
    QString missing;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const TColumnEh* column = grid.Column(i);
        if (!column->Visible) continue;
        const QString& caption = column->TitleCaption;
        if (!headers.isEmpty() && (caption == QStringLiteral("序号") || caption == QStringLiteral("√"))) continue;
        if (!headers.contains(caption, Qt::CaseInsensitive)) missing += caption + QStringLiteral(", ");
    }
    // Captioned as the import's other boxes; the list starts on a line of its own.
    return missing.isEmpty() ||
           orvex::ui::uiService()->messageBox(kImportCaption, import_text::missingFields.arg(missing).toStdString(),
                                              orvex::ui::MB_YESNO | orvex::ui::MB_ICONQUESTION) == orvex::ui::IDYES;
}

// Step by step as the operator sees it; every failure is reported here and ends the import.
void importExcel(TDBGridImportASXls& importer, TDBGridEh& grid, const QString& fileName, const TImportStatusEvent& status,
                 const TImportRowEvent& rowReport, const TImportWaitEvent& waiting) {
    auto say = [&](const QString& text) {
        if (status) status(&importer, text);
    };
    if (!QFileInfo::exists(fileName)) return;
    // Nothing here drives another program, so the operator's open workbooks are safe and there is
    // nothing to close first.
    say(import_text::opening);
    QCoreApplication::processEvents();
    say(import_text::openingSheet);
    SheetData sheet;
    WorkbookFault fault = WorkbookFault::None;
    QString reason;
    try {
        std::optional<SheetData> read =
            ReadOnOwnThread([&fileName] { return readWorkbookFile(fileName); }, [&] { return !waiting || waiting(&importer); });
        if (!read) {
            showReadCanceled();
            return;
        }
        sheet = std::move(*read);
    } catch (const WorkbookError& error) {
        fault = error.fault();
        reason = QString::fromUtf8(error.what());
    }
    if (fault == WorkbookFault::Unreadable) {
        showError(import_text::bookRefused + QLatin1Char('\n') + reason);
        return;
    }
    // A workbook without a sheet, or naming one it does not hold, is damaged too: never an empty
    // import without a word.
    say(import_text::connectingBook);
    if (fault == WorkbookFault::NoSheet) {
        showError(import_text::bookRefused + QLatin1Char('\n') + reason);
        return;
    }
    say(import_text::connectingSheet);
    if (fault == WorkbookFault::SheetMissing) {
        showError(import_text::bookRefused + QLatin1Char('\n') + reason);
        return;
    }
    say(import_text::checking);
    const int columns = countSheetColumns(sheet);
    const int rows = countSheetRows(sheet, columns);
    // The counting found no end: say so instead of importing nothing without a word.
    const WorkbookLimits limits;
    if (columns == 0 && !sheet.isEmpty(0, 0)) {
        showError(import_text::noHeaderEnd.arg(limits.maxColumns));
        return;
    }
    if (columns > 0 && rows == 0) {
        showError(import_text::noRowEnd.arg(limits.maxRows));
        return;
    }

    say(import_text::comparing);
    QStringList headers;
    for (int c = 0; c < columns; ++c) headers << importedCellText(sheet.cell(0, static_cast<std::size_t>(c)), sheet.writtenAt(0, static_cast<std::size_t>(c)));
    if (const QString twice = sameTitleRefusal(grid, headers); !twice.isEmpty()) {
        showError(twice);
        return;
    }
    if (!continueDespiteMissingFields(grid, headers)) return;

    say(import_text::importing);
    grid.LastRecord();
    EventPump pump;
    // The first grid column of each header's caption names its field, looked up once.
    std::vector<QString> fields;
    std::vector<ImportedColumn> kinds;
    for (const QString& header : headers) {
        fields.push_back(grid.FieldByTitle(header));
        kinds.push_back(importedColumn(grid, header, fields.back()));
    }
    for (int r = 1; r < rows; ++r) {
        pump.maybeRun();
        grid.NewRecord();
        int c = 0;
        try {
            for (; c < columns; ++c) {
                const auto& value = sheet.cell(static_cast<std::size_t>(r), static_cast<std::size_t>(c));
                if (!fields[static_cast<std::size_t>(c)].isEmpty())
                    grid.SetFieldValue(fields[static_cast<std::size_t>(c)],
                                       importedValue(value, sheet.writtenAt(static_cast<std::size_t>(r), static_cast<std::size_t>(c)),
                                                     kinds[static_cast<std::size_t>(c)]));
            }
        } catch (const std::exception& error) {
            // The record being filled was never complete: it goes, the rows before it stay.
            grid.DeleteRecord(grid._row());
            RowSpan taken, left;
            for (int before = 1; before < r; ++before) taken.add(static_cast<std::size_t>(before) + 1);
            for (int after = r + 1; after < rows; ++after) left.add(static_cast<std::size_t>(after) + 1);
            showError(cellRefused(static_cast<std::size_t>(r) + 1, sheet.cell(0, static_cast<std::size_t>(c)),
                                  sheet.cell(static_cast<std::size_t>(r), static_cast<std::size_t>(c)),
                                  sheet.writtenAt(static_cast<std::size_t>(r), static_cast<std::size_t>(c)), error, taken, left));
            return;
        }
        grid.PostRecord();
        if (rowReport && !rowReport(&importer, rows - 1, r) && r + 1 < rows) {
            RowSpan taken, left;
            for (int before = 1; before <= r; ++before) taken.add(static_cast<std::size_t>(before) + 1);
            for (int after = r + 1; after < rows; ++after) left.add(static_cast<std::size_t>(after) + 1);
            showCanceled(taken, left);
            return;
        }
    }
    if (const std::size_t below = rowsBelow(sheet, columns, rows); below > 0)
        orvex::ui::uiService()->messageBox(kCanceledCaption, import_text::rowsAfterEmptyRow.arg(rows + 1).arg(rows - 1).arg(below).toStdString(),
                                           orvex::ui::MB_ICONINFORMATION | orvex::ui::MB_OK);
}

void importText(TDBGridImportASXls& importer, TDBGridEh& grid, const QString& fileName, const TImportRowEvent& rowReport,
                const TImportWaitEvent& waiting) {
    std::optional<SheetData> read =
        ReadOnOwnThread([&fileName] { return readDelimitedTextFile(fileName); }, [&] { return !waiting || waiting(&importer); });
    if (!read) {
        showReadCanceled();
        return;
    }
    const SheetData text = std::move(*read);
    if (text.rowCount() == 0) return;
    QStringList headers, titles;
    std::vector<QString> fields;
    std::vector<ImportedColumn> kinds;
    for (std::size_t c = 0; c < text.cellCount(0); ++c) {
        const QString title = importedCellText(text.cell(0, c));
        if (!title.isEmpty()) headers << title;
        titles << title;
        fields.push_back(grid.FieldByTitle(title));
        kinds.push_back(importedColumn(grid, title, fields.back()));
    }
    if (const QString twice = sameTitleRefusal(grid, titles); !twice.isEmpty()) throw std::runtime_error(twice.toStdString());
    if (!continueDespiteMissingFields(grid, headers)) return;
    grid.LastRecord();
    EventPump pump;
    // A line none of whose values has a column (a blank line among them) makes no record.
    auto makesRecord = [&](std::size_t r) {
        for (std::size_t c = 0; c < text.cellCount(r) && c < fields.size(); ++c)
            if (!fields[c].isEmpty() && !text.isEmpty(r, c)) return true;
        return false;
    };
    RowSpan taken;
    // The records the file makes, for the row reports.
    int total = 0;
    for (std::size_t r = 1; r < text.rowCount(); ++r) total += makesRecord(r) ? 1 : 0;
    for (std::size_t r = 1; r < text.rowCount(); ++r) {
        if (!makesRecord(r)) continue;
        pump.maybeRun();
        grid.NewRecord();
        for (std::size_t c = 0; c < text.cellCount(r) && c < fields.size(); ++c) {
            if (fields[c].isEmpty() || text.isEmpty(r, c)) continue;
            try {
                grid.SetFieldValue(fields[c], importedValue(text.cell(r, c), nullptr, kinds[c]));
            } catch (const std::exception& error) {
                // As in a workbook: the record being filled goes, the rows before it stay.
                grid.DeleteRecord(grid._row());
                RowSpan left;
                for (std::size_t after = r + 1; after < text.rowCount(); ++after)
                    if (makesRecord(after)) left.add(after + 1);
                throw std::runtime_error(cellRefused(r + 1, text.cell(0, c), text.cell(r, c), nullptr, error, taken, left).toStdString());
            }
        }
        grid.PostRecord();
        taken.add(r + 1);
        if (rowReport && !rowReport(&importer, total, static_cast<int>(taken.count)) && static_cast<int>(taken.count) < total) {
            RowSpan left;
            for (std::size_t after = r + 1; after < text.rowCount(); ++after)
                if (makesRecord(after)) left.add(after + 1);
            showCanceled(taken, left);
            return;
        }
    }
}

const char* const kHoldsNul = "文件含有空字符, 不是文本文件";

QString decodeUtf16(const QByteArray& bytes, QStringDecoder::Encoding encoding) {
    auto decode = QStringDecoder(encoding, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decode(bytes);
    if (decode.hasError()) throw std::runtime_error("文本文件的UTF-16编码有误");
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

// Which UTF-16 a file without a byte-order mark is in, told by its NUL bytes: a text has no NUL
// characters, so they are the zero halves of its characters (of every Latin letter, digit,
// separator and line end), all on odd places in little-endian order and on even ones in big-endian.
// Throws when the NUL bytes fit neither.
QStringDecoder::Encoding utf16Order(const QByteArray& bytes) {
    std::size_t even = 0, odd = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') ++(i % 2 ? odd : even);
    if (bytes.size() % 2 == 0 && even == 0) return QStringDecoder::Utf16LE;
    if (bytes.size() % 2 == 0 && odd == 0) return QStringDecoder::Utf16BE;
    throw std::runtime_error(kHoldsNul);
}

bool isGbkLine(const QByteArray& line) {
    try {
        orvex::codepage::gbkToUtf8(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        return true;
    } catch (const orvex::codepage::CodePageError&) {
        return false;
    }
}

bool isUtf8Line(const QByteArray& line) {
    return orvex::codepage::isValidUtf8(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

// Bytes that are neither UTF-8 nor GBK throughout: the error names the line where the encoding the
// file keeps to longer first fails (a UTF-8 file with one bad byte is told as UTF-8, at that byte's
// line, not as GBK at its first Chinese line).
QString decodeGbk(const QByteArray& bytes) {
    try {
        return QString::fromStdString(orvex::codepage::gbkToUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    } catch (const orvex::codepage::CodePageError&) {
        // A line feed is never part of a GBK or UTF-8 character, so each line decodes on its own.
        const QList<QByteArray> lines = bytes.split('\n');
        qsizetype notGbk = 0, notUtf8 = 0;
        while (notGbk < lines.size() && isGbkLine(lines[notGbk])) ++notGbk;
        while (notUtf8 < lines.size() && isUtf8Line(lines[notUtf8])) ++notUtf8;
        // Where both fail on one line, valid UTF-8 characters before it tell the file's encoding:
        // GBK text is hardly ever valid UTF-8 too.
        bool utf8Before = false;
        for (qsizetype n = 0; n < notUtf8 && !utf8Before; ++n)
            utf8Before = std::any_of(lines[n].begin(), lines[n].end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
        if (notUtf8 > notGbk || (notUtf8 == notGbk && utf8Before)) throw std::runtime_error(import_text::textLineNotUtf8Unmarked.arg(notUtf8 + 1).toStdString());
        if (notGbk < lines.size()) throw std::runtime_error(import_text::textLineUnreadable.arg(notGbk + 1).toStdString());
        throw;
    }
}

// UTF-8 bytes after a byte-order mark, of which a line is no UTF-8 text: the error names that line,
// as for GBK, instead of each wrong byte becoming a replacement character without a word.
QString decodeMarkedUtf8(const QByteArray& bytes) {
    const std::string_view raw(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!orvex::codepage::isValidUtf8(raw)) {
        // A line feed is never part of a UTF-8 character, so each line is checked on its own.
        const QList<QByteArray> lines = bytes.split('\n');
        for (qsizetype n = 0; n < lines.size(); ++n)
            if (!orvex::codepage::isValidUtf8(std::string_view(lines[n].constData(), static_cast<std::size_t>(lines[n].size()))))
                throw std::runtime_error(import_text::textLineNotUtf8.arg(n + 1).toStdString());
    }
    return QString::fromUtf8(bytes);
}

// The refusals of a text file beyond what a sheet holds: the line's number where there is one.
[[noreturn]] void tooManyColumns(std::size_t line, const WorkbookLimits& limits) {
    throw std::runtime_error(import_text::textTooManyColumns.arg(line).arg(limits.maxColumns).toStdString());
}
[[noreturn]] void tooManyCells(const WorkbookLimits& limits) {
    throw std::runtime_error(import_text::textTooManyCells.arg(limits.maxCells).toStdString());
}
[[noreturn]] void valueTooLong(std::size_t line, const WorkbookLimits& limits) {
    throw std::runtime_error(import_text::textValueTooLong.arg(line).arg(limits.maxCellChars).toStdString());
}

// The bounds met on the bytes, before anything is decoded, so that a file far beyond them is
// refused at once instead of after decoding all of it. In UTF-8 and GBK (GB18030) the delimiter,
// the quote and the line ends are single bytes that are never part of another character, so the
// lines and values split as the text does. A value's characters are counted as UTF-16 units of
// the encoding the file is in (utf8, else GB18030), as its decoded text will count them: a four-byte
// character is one unit (a Hangul syllable in GB18030) or two (one beyond the basic plane).
void refuseBeyondSheetInBytes(const QByteArray& bytes, char delimiter, bool utf8, const WorkbookLimits& limits) {
    std::size_t line = 1, columns = 0, cells = 0, valueUnits = 0;
    bool quoted = false;
    auto endCell = [&] {
        if (columns >= limits.maxColumns) tooManyColumns(line, limits);
        if (++cells > limits.maxCells) tooManyCells(limits);
        ++columns;
        valueUnits = 0;
    };
    const qsizetype size = bytes.size();
    // Counts the character starting at i into the value and returns the bytes it takes.
    auto character = [&](qsizetype i) -> qsizetype {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (utf8) {
            if ((b & 0xC0) != 0x80) valueUnits += b >= 0xF0 ? 2 : 1;
            return 1;
        }
        ++valueUnits;
        if (b < 0x80 || i + 1 >= size) return 1;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second >= '0' && second <= '9') {
            if (b >= 0x90) ++valueUnits;  // beyond the basic plane
            return std::min<qsizetype>(4, size - i);
        }
        return 2;
    };
    for (qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0; i < size;) {
        const char b = bytes[i];
        if (valueUnits > limits.maxCellChars) valueTooLong(line, limits);
        if (quoted) {
            if (b == '"') {
                if (i + 1 < size && bytes[i + 1] == '"') { ++valueUnits; i += 2; continue; }
                quoted = false;
            } else {
                i += character(i);
                continue;
            }
        } else if (b == '"' && valueUnits == 0) {
            quoted = true;
        } else if (b == delimiter) {
            endCell();
        } else if (b == '\r' && i + 1 < size && bytes[i + 1] == '\n') {
            // the line ends at the '\n'
        } else if (b == '\n' || b == '\r') {
            endCell();
            ++line;
            columns = 0;
        } else {
            i += character(i);
            continue;
        }
        ++i;
    }
    if (valueUnits > limits.maxCellChars) valueTooLong(line, limits);
}

// Whether the bytes are UTF-16: marked so, or holding NUL bytes (a text of another encoding has none).
bool isUtf16(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0');
}

QString decodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return decodeMarkedUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return decodeUtf16(bytes, QStringDecoder::Utf16);
    if (bytes.contains('\0')) return decodeUtf16(bytes, utf16Order(bytes));
    const std::string_view raw(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (orvex::codepage::isValidUtf8(raw)) return QString::fromUtf8(bytes);
    return decodeGbk(bytes);
}

}  // namespace

SheetData readDelimitedTextFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
    if (file.size() > static_cast<qint64>(WorkbookLimits{}.maxFileBytes)) throw std::runtime_error(FileTooLargeText(WorkbookLimits{}));
    const QByteArray bytes = file.readAll();
    const QChar delimiter = fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? QLatin1Char(',') : QLatin1Char('\t');
    const WorkbookLimits limits;
    if (!isUtf16(bytes)) {
        const bool utf8 = bytes.startsWith("\xEF\xBB\xBF") ||
                          orvex::codepage::isValidUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        refuseBeyondSheetInBytes(bytes, delimiter.toLatin1(), utf8, limits);
    }
    const QString text = decodeText(bytes);
    // A value never carries a NUL (a database's text cannot hold one): a file whose text holds
    // one is no text file, whatever its encoding.
    if (text.contains(QChar(0))) throw std::runtime_error(kHoldsNul);
    SheetData sheet(limits);
    std::size_t row = 0, column = 0;
    QString cell;
    bool quoted = false, wasQuoted = false;
    // A file is read as a sheet is: no wider than a sheet and no more values than a sheet's import
    // reads, so a line of millions of delimiters is refused at once rather than read cell by cell.
    std::size_t cells = 0;
    auto endCell = [&] {
        if (column >= limits.maxColumns) tooManyColumns(row + 1, limits);
        if (++cells > limits.maxCells) tooManyCells(limits);
        sheet.put(row, column++, cell.isEmpty() && !wasQuoted ? orvex::Variant() : orvex::Variant(cell.toStdString()));
        cell.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        // A read stopped by its operator ends at the next line (what it throws is dropped).
        if (ReadStopAsked()) throw std::runtime_error("stopped");
        endCell();
        ++row;
        column = 0;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (static_cast<std::size_t>(cell.size()) > limits.maxCellChars) valueTooLong(row + 1, limits);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) { cell += ch; ++i; }
                else quoted = false;
            } else {
                cell += ch;
            }
        } else if (ch == QLatin1Char('"') && cell.isEmpty()) {
            quoted = wasQuoted = true;
        } else if (ch == delimiter) {
            endCell();
        } else if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // the line ends at the '\n'
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            endRow();
        } else {
            cell += ch;
        }
    }
    if (quoted) throw std::runtime_error("文本文件的引号不成对");
    if (!cell.isEmpty() || column > 0 || wasQuoted) endRow();
    return sheet;
}

void ImportGridFile(std::uint8_t kind, TDBGridEh* grid, const QString& fileName, const TImportStatusEvent& status,
                    const TImportRowEvent& rowReport, bool allRows, const TImportWaitEvent& waiting) {
    Q_UNUSED(allRows);  // every line of a text file is read
    if (!grid) return;
    if (kind == 1) {
        std::unique_ptr<TDBGridImportASXls> importer;
        try {
            importer = std::make_unique<TDBGridImportASXls>();
        } catch (const std::bad_alloc&) {
            showError(import_text::createFailed);
            return;
        }
        try {
            importExcel(*importer, *grid, fileName, status, rowReport, waiting);
        } catch (const std::bad_alloc&) {
            // Every row's failure is told where it is stored: the memory ran out before any row.
            showError(import_text::bookRefused + QLatin1Char('\n') + import_text::outOfMemory);
        } catch (const std::exception&) {
            showError(import_text::readFailed);
        }
    } else if (kind == 2) {
        TDBGridImportASXls importer;
        try {
            importText(importer, *grid, fileName, rowReport, waiting);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error(import_text::outOfMemory.toStdString());
        }
    }
}
