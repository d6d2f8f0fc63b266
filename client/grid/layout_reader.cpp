/*
 * Reads a grid's layout document into column objects and layout settings, and writes the
 * user-adjustable parts back into the same document. The layout_words functions turn the file's
 * words into enum values and back. readLayout clears its outputs, reads each element under
 * "columns" through readColumn, then the queryview and root settings, and finally walks "heads" to
 * prefix column titles. Reading goes through GridLayoutDocument::text, which appends any missing
 * element empty, so reading a sparse layout grows the held document and a later save writes those
 * empty elements. writeLayout pairs columns with column elements by position.
 */
#include "client/grid/layout_reader.h"

#include <utility>

#include <QHash>

#include "client/controls/quoted_text.h"

namespace layout_words {

namespace {
// Compares whole words only, after trimming, so "字符" never matches "字符串"; case is ignored, which
// matters only for Latin words.
bool is(const QString& word, const char* expected) {
    return word.trimmed().compare(QString::fromUtf8(expected), Qt::CaseInsensitive) == 0;
}
}  // namespace

// Blank text gives `absent`; any other word except "假" reads as true.
bool boolean(const QString& word, bool absent) {
    if (word.trimmed().isEmpty()) return absent;
    return !is(word, "假");
}

// Blank text gives 0 and an unrecognised word gives 3; "中文字符" and "数字字符" both give 6. Because
// matching is exact, the order of the table does not matter.
std::uint8_t dataType(const QString& word) {
    static const std::pair<const char*, std::uint8_t> kWords[] = {
        {"打印字符", 0}, {"字符", 1},  {"数字", 2},  {"字符串", 3}, {"号码", 4},  {"整形", 5},   {"中文字符", 6},
        {"数字字符", 6}, {"货币", 8},  {"布尔", 9},  {"日期", 10},  {"浮点", 11}, {"二进制", 12}, {"文本", 13},
    };
    if (word.trimmed().isEmpty()) return 0;
    for (const auto& [text, code] : kWords)
        if (is(word, text)) return code;
    return 3;
}

// An unrecognised word falls back to ctData, the same as a data column.
TColumnEhType columnType(const QString& word) {
    static const std::pair<const char*, TColumnEhType> kWords[] = {
        {"数据", ctData}, {"组合", ctAssembled}, {"选中", ctSelected},
        {"序号", ctIndent}, {"扩展", ctExtend}, {"计算", ctCalculate},
    };
    for (const auto& [text, type] : kWords)
        if (is(word, text)) return type;
    return ctData;
}

// Every word other than the two listed reads as left-justified, including the "左齐" that
// alignmentWord writes.
TAlignment alignment(const QString& word) {
    if (is(word, "右齐")) return taRightJustify;
    if (is(word, "居中")) return taCenter;
    return taLeftJustify;
}

TSortMarkerEh orderFlag(const QString& word) {
    if (is(word, "升序")) return smUpEh;
    if (is(word, "降序")) return smDownEh;
    return smNoneEh;
}

TFooterValueType sumFlag(const QString& word) {
    if (is(word, "合计")) return fvtSum;
    if (is(word, "平均")) return fvtAvg;
    if (is(word, "统计")) return fvtCount;
    if (is(word, "字符")) return fvtStaticText;
    return fvtNon;
}

// Matching is exact and case-sensitive with no trimming here (the caller trims); any other name
// gives clBlack. For example, "clRed" is 0x0000FF because red sits in the low byte.
TColor color(const QString& word) {
    // TColor is blue-green-red.
    if (word == "clGreen") return 0x008000;
    if (word == "clRed") return 0x0000FF;
    if (word == "clMoneyGreen") return 0xC0DCC0;
    if (word == "clSkyBlue") return 0xF0CAA6;
    if (word == "clYellow") return 0x00FFFF;
    return clBlack;
}

// These functions are the inverses of the readers above: what they write reads back to the same
// value, and "无" reads back as the none value.
QString alignmentWord(TAlignment a) {
    return a == taRightJustify ? QStringLiteral("右齐") : a == taCenter ? QStringLiteral("居中") : QStringLiteral("左齐");
}

QString orderWord(TSortMarkerEh flag) {
    return flag == smUpEh ? QStringLiteral("升序") : flag == smDownEh ? QStringLiteral("降序") : QStringLiteral("无");
}

QString sumWord(TFooterValueType type) {
    switch (type) {
        case fvtSum: return QStringLiteral("合计");
        case fvtAvg: return QStringLiteral("平均");
        case fvtCount: return QStringLiteral("统计");
        case fvtStaticText: return QStringLiteral("字符");
        default: return QStringLiteral("无");
    }
}

}  // namespace layout_words

namespace {

using namespace layout_words;

// An integer element: absent or empty keeps the default, anything but a decimal integer fails.
int integer(const QString& text, const QString& element, const QString& column, int absent) {
    // Only truly empty text keeps the default. Whitespace-only text trims to empty, fails toInt
    // and throws, while " 12 " reads as 12.
    if (text.isEmpty()) return absent;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        throw GridLayoutDocument::Error(
            QStringLiteral("列 %1 的 %2 不是整数: \"%3\"").arg(orvex::client::quotedPart(column), element, orvex::client::quotedPart(text)).toStdString());
    }
    return value;
}

// Each child element of `parent` becomes one Item. Its conditions are the "express" children as
// "name;value" text, and `readValue` fills the rest. A converter with no "express" gains an empty
// one.
template <class Item>
void readConverters(GridLayoutDocument& doc, QDomElement parent, std::vector<Item>& items,
                    void (*readValue)(GridLayoutDocument&, QDomElement, Item&)) {
    for (const QDomElement& element : childElements(parent)) {
        Item item;
        for (const QDomElement& condition : childElements(doc.child(element, "express")))
            item.Conditions.append(condition.attribute("name") + ";" + condition.attribute("value"));
        readValue(doc, element, item);
        items.push_back(std::move(item));
    }
}

// Fills the column from its element's children. Width, Alignment, OrderFlag and ColumnType keep
// the TColumnEh defaults when their text is blank. TitleCaption starts as the label and walkHeads
// prefixes it later.
void readColumn(GridLayoutDocument& doc, QDomElement e, TColumnEh& c) {
    // The name is lower-cased but not trimmed; walkHeads looks names up in lower case too.
    c.FieldName = doc.text(e, "name").toLower();
    if (c.FieldName.trimmed().isEmpty()) throw GridLayoutDocument::Error("布局文件中有一列没有 name");
    c.Label = doc.text(e, "label").trimmed();
    c.TitleCaption = c.Label;
    c.TitleButton = true;
    c.Width = integer(doc.text(e, "width"), "width", c.FieldName, c.Width);
    c.Visible = boolean(doc.text(e, "visible"), true);
    if (const QString w = doc.text(e, "align"); !w.trimmed().isEmpty()) c.Alignment = alignment(w);
    c.DataType = dataType(doc.text(e, "datatype"));
    c.CanBeAlignment = boolean(doc.text(e, "canbealignment"), false);
    c.CanBeSort = boolean(doc.text(e, "canbesort"), false);
    c.CanBeSum = boolean(doc.text(e, "canbesum"), false);
    c.CanBeDisplay = boolean(doc.text(e, "canbedisplay"), false);
    if (const QString w = doc.text(e, "orderflag"); !w.trimmed().isEmpty()) {
        c.OrderFlag = orderFlag(w);
        c.SortMarker = c.OrderFlag;
    }
    c.QueryWhere = doc.text(e, "querywhere").trimmed();
    if (const QString w = doc.text(e, "columntype"); !w.trimmed().isEmpty()) c.ColumnType = columnType(w);
    // The check box follows the column type, so it is recomputed even when columntype is blank.
    c.Checkboxes = c.ColumnType == ctSelected;
    c.Precision = integer(doc.text(e, "precision"), "precision", c.FieldName, 0);
    c.Length = integer(doc.text(e, "length"), "length", c.FieldName, 0);
    c.DispPrecision = integer(doc.text(e, "dispprecision"), "dispprecision", c.FieldName, 0);
    if (const QString w = doc.text(e, "sumflag"); !w.trimmed().isEmpty()) {
        c.FooterValueType = sumFlag(w);
        // The static footer text is read only for a static-text footer, so a sumstr under any
        // other sumflag is ignored.
        if (c.FooterValueType == fvtStaticText) c.FooterValue = c.SumStr = doc.text(e, "sumstr").trimmed();
    }
    c.Table = doc.text(e, "table").trimmed();
    c.Field = doc.text(e, "field").trimmed();
    c.SubQueryStr = doc.text(e, "subquerystr").trimmed();
    c.Formula = doc.text(e, "formula").trimmed();
    c.CompandColumn = doc.text(e, "compandcolumn").trimmed();
    readConverters<TCellDisplayConvert>(doc, doc.child(e, "displayconverts"), c.DisplayConverts,
                                        [](GridLayoutDocument& d, QDomElement item, TCellDisplayConvert& out) {
                                            out.DisplayText = d.text(item, "display").trimmed();
                                        });
    readConverters<TCellColorConvert>(doc, doc.child(e, "colorconverts"), c.ColorConverts,
                                      [](GridLayoutDocument& d, QDomElement item, TCellColorConvert& out) {
                                          out.Color = color(d.text(item, "color").trimmed());
                                      });
}

// Walks heads: each head adds its caption, each columns element prefixes the named columns' titles
// with the captions gathered so far and then drops the innermost one.
// The columns by their names (lower case), so a head finds the columns it names at once.
using ColumnsByName = QHash<QString, std::vector<TColumnEh*>>;

// A caption is removed only by a columns element, not at the end of a head. Given head A holding
// columns(x), then head B holding columns(y), x becomes "A|label" and the caption list empties.
// Then y becomes "B|label".
void walkHeads(const QDomElement& element, QStringList& captions, const ColumnsByName& columns) {
    for (const QDomElement& e : childElements(element)) {
        if (e.tagName() == "head") {
            captions.append(e.attribute("name"));
            walkHeads(e, captions, columns);
        } else if (e.tagName() == "columns") {
            QString prefix;
            for (const QString& caption : captions) prefix += caption + "|";
            for (const QDomElement& name : childElements(e)) {
                // Names that match no column are skipped, and every column sharing a name gets the
                // prefix.
                const auto named = columns.constFind(name.text().trimmed().toLower());
                if (named == columns.constEnd()) continue;
                for (TColumnEh* column : *named) column->TitleCaption = prefix + column->TitleCaption;
            }
            if (!captions.isEmpty()) captions.removeLast();
        }
    }
}

}  // namespace

// The top-level sum-row flag lives in a "usesumrow" element nested inside the root's "usesumrow".
// The queryview's "usesumrow" sets useSumRow only when it is non-blank, as does useemptyrow.
void readLayout(GridLayoutDocument& doc, GridColumns& columns, LayoutSettings& settings) {
    columns.clear();
    settings = LayoutSettings{};
    QDomElement root = doc.root();
    settings.sumRowFlag = boolean(doc.text(doc.child(root, "usesumrow"), "usesumrow"), false);
    for (const QDomElement& element : childElements(doc.child(root, "columns"))) {
        auto column = std::make_unique<TColumnEh>();
        readColumn(doc, element, *column);
        columns.push_back(std::move(column));
    }
    QDomElement queryview = doc.child(root, "queryview");
    settings.sqlTemplate = doc.text(queryview, "sqlstring");
    if (const QString w = doc.text(queryview, "usesumrow"); !w.trimmed().isEmpty()) settings.useSumRow = boolean(w, false);
    settings.queryAfterInit = boolean(doc.text(root, "queryafterinit"), false);
    if (const QString w = doc.text(root, "useemptyrow"); !w.trimmed().isEmpty()) settings.useEmptyRow = boolean(w, false);
    ColumnsByName byName;
    // The map is built after every column has been pushed, so the pointers it holds into the owned
    // columns stay valid during the walk.
    for (auto& column : columns) byName[column->FieldName].push_back(column.get());
    QStringList captions;
    walkHeads(doc.child(root, "heads"), captions, byName);
}

// Columns and column elements are matched by position. When the counts differ, the surplus on
// either side is left untouched. Since setText skips unchanged values, saving an unchanged layout
// keeps its comments and instructions in place.
void writeLayout(GridLayoutDocument& doc, const GridColumns& columns, bool useSumRow) {
    QDomElement root = doc.root();
    const QList<QDomElement> elements = childElements(doc.child(root, "columns"));
    for (std::size_t n = 0; n < columns.size() && n < static_cast<std::size_t>(elements.size()); ++n) {
        const TColumnEh& c = *columns[n];
        const QDomElement e = elements[static_cast<qsizetype>(n)];
        doc.setText(e, "label", c.Label);
        doc.setText(e, "width", QString::number(c.Width));
        doc.setText(e, "visible", c.Visible ? QStringLiteral("真") : QStringLiteral("假"));
        doc.setText(e, "align", alignmentWord(c.Alignment));
        doc.setText(e, "orderflag", orderWord(c.OrderFlag));
        doc.setText(e, "sumflag", sumWord(c.FooterValueType));
        doc.setText(e, "dispprecision", QString::number(c.DispPrecision));
    }
    doc.setText(doc.child(root, "queryview"), "usesumrow", useSumRow ? QStringLiteral("真") : QStringLiteral("假"));
}
