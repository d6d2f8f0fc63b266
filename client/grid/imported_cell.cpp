// What an imported cell stores, and how a refused one is told: the rules every cell of a workbook
// or text file goes through on its way into a grid's field.
#include "client/grid/imported_cell.h"

#include <charconv>
#include <stdexcept>

#include "client/controls/input_rules.h"
#include "client/controls/quoted_text.h"
#include "client/grid/column_date.h"
#include "client/grid/grid_import.h"
#include "client/grid/number_text.h"
#include "platform/formats.h"

namespace {

// A workbook's number in full, as its plain shortest text that reads back as the same double
// (0.30000000000000004, not 0.3; 123456789012345680, not 1.2345678901234568e+17).
QString plainNumber(double value) {
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, written.ptr - buffer);
}

}  // namespace

QString importedCellText(const orvex::Variant& value, const WrittenCell* written) {
    if (written) return QString::fromStdString(written->text);
    if (value.isEmpty() || value.isNull()) return {};
    if (const std::string* text = value.textIf()) return QString::fromStdString(*text);
    if (value.type() == orvex::VarType::Double) return plainNumber(value.real());
    if (value.type() == orvex::VarType::Boolean) return value.boolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // A time of day as a time format shows it, without the day its number stands for.
    if (value.type() == orvex::VarType::Date && value.dateTime().days >= 0 && value.dateTime().days < 1)
        return QString::fromStdString(orvex::formats::isoTime(value.dateTime()));
    return QString::fromStdString(value.toText());
}

namespace {

// A cell's text as a message quotes it: its bounded beginning, without turning a long text into
// a QString first.
QString quotedCell(const orvex::Variant& value, const WrittenCell* written = nullptr) {
    if (written) return orvex::client::quotedPart(std::string_view(written->text));
    if (const std::string* text = value.textIf()) return orvex::client::quotedPart(std::string_view(*text));
    return orvex::client::quotedPart(importedCellText(value));
}

// What an imported cell stores: a text keeps to the entries' one rule (no control character, no
// direction mark; tabs and line breaks stay), a date column's value is the date it names in the
// system's form, a number column's the number it says, and a text column's number the number in
// full as the file writes it. A cell the reader could not read, a text that names no one date, or
// no number the column holds exactly, throws, so the row is refused naming the cell.
orvex::Variant readImported(const orvex::Variant& value, const WrittenCell* written, const ImportedColumn& column) {
    if (written && !written->refusal.empty()) throw std::invalid_argument(std::string(written->refusal));
    if (column.date) {
        if (value.isEmpty() || value.isNull()) return value;
        if (const std::string* text = value.textIf()) {
            const QString kept = orvex::client::WithoutControlCharacters(QString::fromStdString(*text), true);
            return orvex::Variant(kept.trimmed().isEmpty() ? kept.toStdString() : ReadColumnDate(kept).toStdString());
        }
        return orvex::Variant(ReadColumnDate(value).toStdString());
    }
    // A number the file writes with more than its double says (a long code, an exponent): an
    // integer column takes it when the double the sheet holds is an integer it keeps apart from
    // its neighbours and the number written is that integer, and a text column takes it as
    // written, in full.
    if (written && value.type() == orvex::VarType::Double) {
        if (column.kind == TColumnValueKind::Integer) {
            // What the file writes is judged first (a fraction, the range), then the double.
            const orvex::Variant integer = ReadColumnValue(column.kind, orvex::Variant(written->text));
            const orvex::Variant held = ReadColumnValue(column.kind, value);
            if (integer.isNull() || integer.integer() != held.integer())
                throw std::invalid_argument(QString::fromUtf8(column_value_text::integerDigits)
                                                .arg(QString::fromStdString(SheetShownNumber(value.real())))
                                                .toStdString());
            return integer;
        }
        if (column.kind == TColumnValueKind::Text) return orvex::Variant(PlainNumberText(QString::fromStdString(written->text)).toStdString());
    }
    // A number column reads what the file gives as the entry of its kind does: a value it cannot
    // hold exactly throws, so the row is refused naming the cell, never stored rounded.
    if (column.kind != TColumnValueKind::Text) return ReadColumnValue(column.kind, value);
    if (value.type() == orvex::VarType::Double) return orvex::Variant(plainNumber(value.real()).toStdString());
    // A date or a time as the sheet shows it: a time of day without the day its number counts from.
    if (value.type() == orvex::VarType::Date) return orvex::Variant(importedCellText(value).toStdString());
    const std::string* text = value.textIf();
    if (text == nullptr) return value;
    return orvex::Variant(orvex::client::WithoutControlCharacters(QString::fromStdString(*text), true).toStdString());
}

}  // namespace

QString importedCellRefused(std::size_t row, const orvex::Variant& title, const orvex::Variant& value, const WrittenCell* written,
                            const std::exception& error) {
    QString told = import_text::cellFailed.arg(row).arg(quotedCell(title), quotedCell(value, written));
    if (dynamic_cast<const std::invalid_argument*>(&error)) told += QLatin1Char('\n') + QString::fromUtf8(error.what());
    return told;
}

orvex::Variant importedValue(const orvex::Variant& value, const WrittenCell* written, const ImportedColumn& column) {
    orvex::Variant read = readImported(value, written, column);
    RefuseOutsideField(column.field, read);
    return read;
}

int countSheetColumns(const SheetData& sheet) {
    const WorkbookLimits limits;
    std::size_t c = 0;
    while (c < limits.maxColumns && !sheet.isEmpty(0, c)) ++c;
    return c == limits.maxColumns ? 0 : static_cast<int>(c);
}

int countSheetRows(const SheetData& sheet, int columns) {
    const WorkbookLimits limits;
    for (std::size_t r = 0; r < limits.maxRows; ++r) {
        bool empty = true;
        for (int c = 0; c < columns && empty; ++c) empty = sheet.isEmpty(r, static_cast<std::size_t>(c));
        if (empty) return static_cast<int>(r);
        if (r >= sheet.rowCount()) return static_cast<int>(r);
    }
    return 0;
}

