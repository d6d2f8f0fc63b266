// The .xlsx reader: the zip container is read from memory with minizip, each part is unpacked under
// a size limit while QXmlStreamReader reads its XML. Only what a sheet's values need is read:
// the workbook's first sheet and its relationship, the shared strings, the cell formats (to tell
// dates from numbers) and the 1904 date system flag.
#include "client/grid/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

#include "client/controls/quoted_text.h"
#include "client/grid/workbook_archive.h"
#include "client/grid/xls_reader.h"
#include "client/grid/xls_records.h"

namespace {

// ---- Workbook, relationships, styles, shared strings ----

QString joinPath(const QString& base, const QString& target) {
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
        } else if (step != QLatin1String(".")) {
            parts.append(step);
        }
    }
    return parts.join(QLatin1Char('/'));
}

struct WorkbookInfo {
    QString firstSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    bool date1904 = false;
};

WorkbookInfo readWorkbookInfo(WorkbookArchive& zip) {
    WorkbookInfo info;
    const auto workbook = WorkbookPart::open(zip, QStringLiteral("xl/workbook.xml"));
    if (!workbook) throw WorkbookError("文件不是Excel工作簿(缺少xl/workbook.xml)");
    QString firstId;
    bool sawSheet = false;
    QXmlStreamReader& xml = workbook->xml();
    while (!xml.atEnd()) {
        workbook->next();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const QString flag = xml.attributes().value(QLatin1String("date1904")).toString();
            info.date1904 = flag == QLatin1String("1") || flag.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else if (xml.name() == QLatin1String("sheet") && !sawSheet) {
            sawSheet = true;
            for (const auto& a : xml.attributes())
                if (a.name() == QLatin1String("id")) firstId = a.value().toString();
        }
    }
    workbook->finish();
    if (!sawSheet) throw WorkbookError("工作簿中没有工作表", WorkbookFault::NoSheet);
    if (firstId.isEmpty()) return info;
    const auto rels = WorkbookPart::open(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!rels) return info;
    QXmlStreamReader& relsXml = rels->xml();
    while (!relsXml.atEnd()) {
        rels->next();
        if (relsXml.isStartElement() && relsXml.name() == QLatin1String("Relationship") &&
            relsXml.attributes().value(QLatin1String("Id")) == firstId)
            info.firstSheetPart = joinPath(QStringLiteral("xl"), relsXml.attributes().value(QLatin1String("Target")).toString());
    }
    rels->finish();
    return info;
}

using Shown = SheetShown;

// For each cell format (the cells' "s" index), what it shows of a number.
std::vector<Shown> readCellFormats(WorkbookArchive& zip) {
    std::vector<Shown> formats;
    const auto styles = WorkbookPart::open(zip, QStringLiteral("xl/styles.xml"));
    if (!styles) return formats;
    // A format declared twice counts with its last declaration.
    std::unordered_map<int, Shown> custom;
    QXmlStreamReader& xml = styles->xml();
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        styles->next();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("numFmt")) {
                custom[xml.attributes().value(QLatin1String("numFmtId")).toInt()] =
                    ShownByFormatCode(xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (name == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (name == QLatin1String("xf") && inCellXfs) {
                if (formats.size() >= 65536) throw WorkbookError("工作簿的单元格格式过多");
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                const auto declared = custom.find(id);
                formats.push_back(declared != custom.end() ? declared->second : ShownByBuiltInFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    styles->finish();
    return formats;
}

// A text as the workbook stores it, decoded: "_xHHHH_" stands for the UTF-16 unit of the four hex
// digits (how a writer keeps control characters, which XML cannot carry, in a text), so
// "_x005F_" stands for the underscore that starts a literal "_xHHHH_". Any other underscore is
// itself. A NUL decoded so goes: a value never carries one; so does a surrogate unit that pairs
// with none, which is no character (written out it would become "?").
QString decodeEscapes(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) return text;
    auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'0' && u <= u'9' ? u - u'0' : u >= u'a' && u <= u'f' ? u - u'a' + 10 : u >= u'A' && u <= u'F' ? u - u'A' + 10 : -1;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') &&
            text[i + 6] == QLatin1Char('_')) {
            int unit = 0;
            bool escape = true;
            for (qsizetype k = i + 2; k < i + 6 && escape; ++k) {
                const int digit = hex(text[k]);
                escape = digit >= 0;
                unit = unit * 16 + digit;
            }
            if (escape) {
                if (unit != 0) out += QChar(static_cast<char16_t>(unit));
                i += 7;
                continue;
            }
        }
        out += text[i++];
    }
    QString kept;
    kept.reserve(out.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            kept.append(out[i]).append(out[i + 1]);
            ++i;
        } else if (!out[i].isSurrogate()) {
            kept += out[i];
        }
    }
    return kept;
}

// The text of an <si> or <is> element: its <t> texts, rich-text runs joined, phonetic runs left out.
// The runs are counted as they are joined, so a cell of many runs is refused at its bound.
QString readStringItem(WorkbookPart& part, std::size_t maxCellChars) {
    QXmlStreamReader& xml = part.xml();
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        part.next();
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("rPh")) ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                text += decodeEscapes(part.readText());
                --depth;
                if (static_cast<std::size_t>(text.size()) > maxCellChars) throw WorkbookError(CellTooLongText(part.name(), maxCellChars));
            }
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh")) --phonetic;
        }
    }
    part.check();
    return text;
}

// The shared strings go to the sheet, each held once however many cells name it.
void readSharedStrings(WorkbookArchive& zip, const WorkbookLimits& limits, SheetData& sheet) {
    const auto part = WorkbookPart::open(zip, QStringLiteral("xl/sharedStrings.xml"));
    if (!part) return;
    part->startItem();
    QXmlStreamReader& xml = part->xml();
    while (!xml.atEnd()) {
        part->next();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            part->startItem();
            if (sheet.sharedCount() >= limits.maxCells) throw WorkbookError(TooManySharedStringsText(limits));
            sheet.addShared(readStringItem(*part, limits.maxCellChars).toStdString());
        }
    }
    part->finish();
}

// ---- The sheet ----

// "B12" → column 1, row 11 (either part may be missing in a damaged reference; -1 then).
void parseReference(QStringView ref, long long& column, long long& row) {
    column = 0;
    row = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const char16_t ch = ref[i].toUpper().unicode();
        if (ch < u'A' || ch > u'Z' || column > 1'000'000) { column = -1; row = -1; return; }
        column = column * 26 + (ch - u'A' + 1);
    }
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit() || row > 100'000'000) { row = -1; return; }
        row = row * 10 + (ref[i].unicode() - u'0');
    }
    column -= 1;
    row -= 1;
}

// Stores the cells where they lie within the bounds on rows and columns; the sheet bounds what
// they hold, empty cells before a filled one included.
class SheetBuilder {
public:
    SheetBuilder(SheetData& sheet, const WorkbookLimits& limits) : sheet_(sheet), limits_(limits) {}

    void put(long long row, long long column, orvex::Variant value) {
        check(row, column);
        sheet_.put(static_cast<std::size_t>(row), static_cast<std::size_t>(column), std::move(value));
    }
    void putShared(long long row, long long column, std::size_t index) {
        check(row, column);
        sheet_.putShared(static_cast<std::size_t>(row), static_cast<std::size_t>(column), index);
    }

private:
    void check(long long row, long long column) const {
        if (column < 0 || static_cast<std::size_t>(column) >= limits_.maxColumns)
            throw WorkbookError(TooManyColumnsText(limits_));
        if (row < 0 || static_cast<std::size_t>(row) >= limits_.maxRows) throw WorkbookError(TooManyRowsText(limits_));
    }
    SheetData& sheet_;
    const WorkbookLimits& limits_;
};

enum class CellKind { Number, Shared, Text, Boolean, IsoDate, Error };

// Why the reader cannot read a cell: the file's value is refused when a row that holds it is
// imported, naming the cell.
namespace unreadable {
const char* const number = "单元格的数值无法读取(不是工作表写数字的形式)";
const char* const isoDate = "单元格的日期无法读取(不是存在的日期或时间)";
}  // namespace unreadable

// The longest text a number is written with: a double written out has some 330 characters.
constexpr qsizetype kLongestNumberText = 350;

// What a cell's text says when the reader cannot read it: refused when imported, naming the cell.
orvex::Variant refusedCell(const QString& text, const char* why, WrittenCell& written) {
    written = {text.left(kLongestNumberText).toStdString(), why};
    return orvex::Variant(written.text);
}

// A number cell's value: its double, or a date-time where its format shows a date or time. Its
// text is kept beside it where the double's plain shortest text is not the text (digits a double
// cannot hold, an exponent); a text that is no number the way a sheet writes one is refused.
orvex::Variant numberValue(const QString& raw, Shown shown, bool date1904, WrittenCell& written) {
    const QString text = raw.trimmed();
    const QByteArray bytes = text.toLatin1();
    double number = 0;
    const auto read = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), number);
    if (text.size() > kLongestNumberText || bytes.isEmpty() || read.ec != std::errc() ||
        read.ptr != bytes.constData() + bytes.size() || !std::isfinite(number))
        return refusedCell(raw.trimmed(), unreadable::number, written);
    if (shown != Shown::Number) return SheetSerialValue(number, shown, date1904, bytes.toStdString(), written);
    char plain[400];
    const auto end = std::to_chars(plain, plain + sizeof plain, number, std::chars_format::fixed).ptr;
    if (std::string_view(plain, static_cast<std::size_t>(end - plain)) != std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        written = {bytes.toStdString(), {}};
    else if (IsBeyondSheetDigits(number))
        written = {SheetShownNumber(number), {}};
    return orvex::Variant(number);
}

// A cell of kind "d" holds an ISO 8601 date, date-time or time of day.
orvex::Variant isoDateValue(const QString& text, WrittenCell& written) {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
        if (!time.isValid()) return refusedCell(text, unreadable::isoDate, written);
        return orvex::Variant(orvex::DateTime{time.msecsSinceStartOfDay() / 86400000.0});
    }
    moment.setTimeSpec(Qt::UTC);
    if (moment.date().year() < 1 || moment.date().year() > 9999) return refusedCell(text, unreadable::isoDate, written);
    return orvex::Variant(orvex::DateTime{static_cast<double>(epoch.msecsTo(moment)) / 86400000.0});
}

// A sheet's declared extent ("A1:C300" of its dimension element), checked against the limits so
// that a sheet too big to import is refused before any cell is read.
void checkDimension(const QString& ref, const WorkbookLimits& limits) {
    long long c = 0, r = 0;
    parseReference(ref.section(QLatin1Char(':'), -1), c, r);
    if (c >= 0 && static_cast<unsigned long long>(c) >= limits.maxColumns) throw WorkbookError(TooManyColumnsText(limits));
    if (r >= 0 && static_cast<unsigned long long>(r) >= limits.maxRows) throw WorkbookError(TooManyRowsText(limits));
    if (c < 0 || r < 0) return;
    const unsigned long long cells = static_cast<unsigned long long>(r + 1) * static_cast<unsigned long long>(c + 1);
    if (cells > limits.maxCells)
        throw WorkbookError(QStringLiteral("工作表有%1行%2列, 超出了可导入的%3个单元格")
                                .arg(r + 1).arg(c + 1).arg(limits.maxCells).toStdString());
    // Each of the declared cells takes its place once stored.
    if (cells > limits.maxSheetBytes / SheetData::cellBytes())
        throw WorkbookError(SheetTooLargeText(limits.maxSheetBytes, QStringLiteral("工作表有%1行%2列, 它的").arg(r + 1).arg(c + 1)));
}

// Reads the declared extent from the start of a sheet, where writers put it before the cells, so
// that a sheet declared too big is refused before the rest of the workbook is read. The declaration
// is only a hint: the sheet's cells are counted as they are read.
void checkDeclaredSize(const QString& part, const QByteArray& head, const WorkbookLimits& limits) {
    QXmlStreamReader xml(head);
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        refuseDocumentType(part, xml);
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("sheetData")) return;
        if (xml.name() == QLatin1String("dimension"))
            return checkDimension(xml.attributes().value(QLatin1String("ref")).toString(), limits);
    }
}

// Every row and cell element read counts towards the bounds, those without a value too, whatever
// the sheet declares: reading stops at the bound, not at the end of the part.
void readSheet(WorkbookPart& part, const std::vector<Shown>& formats, bool date1904, const WorkbookLimits& limits,
               SheetData& sheet) {
    SheetBuilder builder(sheet, limits);
    part.startItem();
    QXmlStreamReader& xml = part.xml();
    long long row = -1;
    long long column = -1;
    std::size_t rowsRead = 0;
    std::size_t cellsRead = 0;
    bool sawSheetData = false;
    while (!xml.atEnd()) {
        part.next();
        if (!xml.isStartElement()) continue;
        const auto name = xml.name();
        if (name == QLatin1String("sheetData")) {
            sawSheetData = true;
        } else if (name == QLatin1String("dimension")) {
            // A declared extent beyond the limits is refused before any cell is stored.
            checkDimension(xml.attributes().value(QLatin1String("ref")).toString(), limits);
        } else if (name == QLatin1String("row")) {
            part.startItem();
            if (++rowsRead > limits.maxRows) throw WorkbookError(TooManyRowsText(limits));
            const auto r = xml.attributes().value(QLatin1String("r"));
            if (r.isEmpty()) ++row;
            else {
                bool ok = false;
                const long long number = r.toLongLong(&ok);
                if (!ok || number < 1) throw WorkbookError("工作表的行号无效");
                row = number - 1;
            }
            column = -1;
        } else if (name == QLatin1String("c")) {
            part.startItem();
            if (++cellsRead > limits.maxCells) throw WorkbookError(TooManyCellsText(limits));
            if (row < 0) row = 0;
            const auto attributes = xml.attributes();
            const auto ref = attributes.value(QLatin1String("r"));
            if (ref.isEmpty()) ++column;
            else {
                long long r = 0;
                parseReference(ref, column, r);
                if (column < 0 || r < 0) throw WorkbookError("工作表的单元格位置无效");
                if (r != row) row = r;
            }
            // The cell's kind, taken before the reader moves on.
            const QStringView t = attributes.value(QLatin1String("t"));
            const CellKind type = t == QLatin1String("s")                ? CellKind::Shared
                                  : t == QLatin1String("str") || t == QLatin1String("inlineStr") ? CellKind::Text
                                  : t == QLatin1String("e")               ? CellKind::Error
                                  : t == QLatin1String("b")               ? CellKind::Boolean
                                  : t == QLatin1String("d")               ? CellKind::IsoDate
                                                                          : CellKind::Number;
            const long long style = attributes.value(QLatin1String("s")).toLongLong();
            orvex::Variant value;
            long long shared = -1;  // the shared string a cell names
            WrittenCell written;
            bool formula = false;
            int depth = 1;
            while (depth > 0 && !xml.atEnd()) {
                part.next();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("v")) {
                        const QString text = part.readText();
                        part.check();
                        if (formula && text.trimmed().isEmpty()) {
                            // A formula its writer never calculated (openpyxl and many report
                            // generators save them so): no value to read, the cell stays empty.
                        } else if (type == CellKind::Shared) {
                            bool ok = false;
                            const long long index = text.trimmed().toLongLong(&ok);
                            if (!ok || index < 0 || static_cast<unsigned long long>(index) >= sheet.sharedCount())
                                throw WorkbookError("共享字符串的序号超出范围");
                            shared = index;
                        } else if (type == CellKind::Text) {
                            const QString decoded = decodeEscapes(text);
                            if (static_cast<std::size_t>(decoded.size()) > limits.maxCellChars)
                                throw WorkbookError(CellTooLongText(part.name(), limits.maxCellChars));
                            value = orvex::Variant(decoded.toStdString());
                        } else if (type == CellKind::Error) {
                            // An error value is no data, as in an .xls.
                            value = refusedCell(text.trimmed(), kErrorCellText, written);
                        } else if (type == CellKind::IsoDate) {
                            value = isoDateValue(text.trimmed(), written);
                        } else if (type == CellKind::Boolean) {
                            value = orvex::Variant(text.trimmed() == QLatin1String("1"));
                        } else {
                            const Shown shown = style >= 0 && static_cast<unsigned long long>(style) < formats.size()
                                                    ? formats[static_cast<std::size_t>(style)]
                                                    : Shown::Number;
                            value = numberValue(text, shown, date1904, written);
                        }
                    } else if (xml.name() == QLatin1String("is")) {
                        shared = -1;
                        value = orvex::Variant(readStringItem(part, limits.maxCellChars).toStdString());
                    } else {
                        if (xml.name() == QLatin1String("f")) formula = true;
                        ++depth;
                    }
                } else if (xml.isEndElement()) {
                    --depth;
                }
            }
            part.check();
            if (shared >= 0) builder.putShared(row, column, static_cast<std::size_t>(shared));
            else if (value.isEmpty()) continue;
            else builder.put(row, column, std::move(value));
            if (!written.text.empty() || sheet.hasWritten()) sheet.setWritten(static_cast<std::size_t>(row), static_cast<std::size_t>(column), std::move(written));
        }
    }
    part.finish();
    if (!sawSheetData) throw WorkbookError("工作表中没有数据区(sheetData)");
}

}  // namespace

SheetData readXlsx(std::string_view bytes, const WorkbookLimits& limits) {
    if (bytes.size() > limits.maxFileBytes) throw WorkbookError(FileTooLargeText(limits));
    // An Excel 97-2003 workbook is a compound document.
    if (bytes.starts_with(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) return ReadXlsWorkbook(bytes, limits);
    WorkbookArchive zip(bytes, limits);
    const WorkbookInfo info = readWorkbookInfo(zip);
    if (const auto head = zip.head(info.firstSheetPart, 64u << 10)) checkDeclaredSize(info.firstSheetPart, *head, limits);
    const std::vector<Shown> formats = readCellFormats(zip);
    SheetData data(limits);
    readSharedStrings(zip, limits, data);
    const auto sheet = WorkbookPart::open(zip, info.firstSheetPart);
    if (!sheet) throw WorkbookError(QStringLiteral("工作簿缺少工作表 %1").arg(orvex::client::quotedPart(info.firstSheetPart)).toStdString(),
                                          WorkbookFault::SheetMissing);
    readSheet(*sheet, formats, info.date1904, limits, data);
    return data;
}

SheetData readWorkbookFile(const QString& path, const WorkbookLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw WorkbookError(QStringLiteral("无法打开文件: %1").arg(file.errorString()).toStdString());
    if (static_cast<std::size_t>(file.size()) > limits.maxFileBytes) throw WorkbookError(FileTooLargeText(limits));
    const QByteArray head = file.peek(8);
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        file.close();
        return readXls(path, limits);
    }
    const QByteArray bytes = file.readAll();  // its size was checked above
    if (!head.startsWith("PK")) throw WorkbookError("文件不是Excel工作簿");
    return readXlsx(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), limits);
}
