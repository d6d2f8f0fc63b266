/*
 * Turns a line-based text description of a report into the same ReportDocument and section names
 * that a template holds. Each line that is neither empty nor a # comment is one statement, which
 * tokenize() splits into a keyword, bare words and name=value attributes. parseReptSource then
 * fills the document by keyword, attaching each band to the last page and each memo or line to the
 * last band, so statements must come in that order. Every attribute that is read is marked used,
 * and a statement whose words or attributes are not all consumed is refused with its line number.
 */
#include "client/reports/rept_source.h"

#include <map>

#include "client/controls/quoted_text.h"

namespace {

// A word or value of the source inside a message: its bounded beginning.
QString quoted(const QString& text) { return orvex::client::quotedPart(text); }

// The code indexes this table by TSecType value: bandTypeName reads it by type and bandTypeOfName
// turns an index back into a type, so the order must follow the enum. Entry stNone is "None".
const char* const kBandTypeNames[] = {
    "ReportTitle", "ReportSummary", "PageHeader", "PageFooter", "MasterHeader", "MasterData", "MasterFooter",
    "DetailHeader", "DetailData", "DetailFooter", "SubDetailHeader", "SubDetailData", "SubDetailFooter", "Overlay",
    "ColumnHeader", "ColumnFooter", "GroupHeader", "GroupFooter", "CrossHeader", "CrossData", "CrossFooter", "Child",
    "None"};

// Pairs each source name of a field type with the code stored in FieldType; readView looks names
// up here.
const std::pair<const char*, std::int32_t> kFieldTypes[] = {
    {"ftString", 1}, {"ftSmallint", 2}, {"ftInteger", 3}, {"ftWord", 4}, {"ftBoolean", 5}, {"ftFloat", 6},
    {"ftCurrency", 7}, {"ftBCD", 8}, {"ftDate", 9}, {"ftTime", 10}, {"ftDateTime", 11}, {"ftBytes", 12},
    {"ftVarBytes", 13}, {"ftBlob", 15}, {"ftMemo", 16}, {"ftGraphic", 17}, {"ftFmtMemo", 18}, {"ftFixedChar", 23},
    {"ftWideString", 24}, {"ftLargeint", 25}, {"ftVariant", 32}};

// One statement: its keyword, bare words and name=value attributes.
struct Statement {
    // The 1-based line in the source, which fail() puts into every message.
    int line = 0;
    QString keyword;
    QStringList words;
    std::map<QString, QString> attributes;
    // Holds the keys read through text(), either directly or via number(), flag() and colour();
    // checkAllUsed compares it with attributes.
    std::map<QString, bool> used;

    [[noreturn]] void fail(const QString& what) const {
        throw ReptSourceError(QStringLiteral("第 %1 行: %2").arg(line).arg(what).toStdString());
    }
    // has() does not mark the key used; only a read does.
    bool has(const QString& key) const { return attributes.count(key) > 0; }
    QString text(const QString& key, const QString& fallback = {}) {
        used[key] = true;
        const auto it = attributes.find(key);
        return it == attributes.end() ? fallback : it->second;
    }
    // An absent key gives the fallback without marking anything, which checkAllUsed never notices
    // since it only looks at keys present. A present value must be a whole decimal integer: "12"
    // gives 12, while "12px" fails.
    std::int32_t number(const QString& key, std::int32_t fallback) {
        if (!has(key)) return fallback;
        bool ok = false;
        const int v = text(key).toInt(&ok);
        if (!ok) fail(QStringLiteral("%1 的值 \"%2\" 不是整数").arg(quoted(key), quoted(attributes.at(key))));
        return v;
    }
    bool flag(const QString& key) {
        const std::int32_t v = number(key, 0);
        if (v != 0 && v != 1) fail(QStringLiteral("%1 的值只能是 0 或 1").arg(quoted(key)));
        return v == 1;
    }
    // A value that starts with $ is hexadecimal, otherwise decimal, so "$FF" and "255" both give
    // 255.
    std::uint32_t colour(const QString& key, std::uint32_t fallback) {
        if (!has(key)) return fallback;
        bool ok = false;
        const QString value = text(key);
        const std::uint32_t v = value.startsWith('$') ? value.mid(1).toUInt(&ok, 16) : value.toUInt(&ok);
        if (!ok) fail(QStringLiteral("%1 的值 \"%2\" 不是颜色").arg(quoted(key), quoted(value)));
        return v;
    }
    void checkAllUsed() const {
        for (const auto& [key, value] : attributes)
            if (!used.count(key)) fail(QStringLiteral("未知的属性 \"%1\"").arg(quoted(key)));
    }
};

// Scans one trimmed line from left to right. A token that ends at '=' is an attribute name, and
// its value follows at once. The first other token is the keyword and later ones are words, but a
// token that starts with a quote is always a word, never the keyword. Example: memo name=m1
// text="a b" gives keyword memo and the attributes name=m1 and text=a b.
Statement tokenize(const QString& source, int lineNumber) {
    Statement st;
    st.line = lineNumber;
    int i = 0;
    // A quoted value runs to the next unescaped quote, and a backslash keeps the next character as
    // it is, except that \n becomes a newline. An unquoted value runs to whitespace and may itself
    // contain '=' or quotes.
    auto value = [&]() {
        QString out;
        if (i < source.size() && source[i] == '"') {
            for (++i;; ++i) {
                if (i >= source.size()) st.fail(QStringLiteral("引号没有结束"));
                if (source[i] == '"') break;
                if (source[i] == '\\' && i + 1 < source.size()) {
                    const QChar next = source[++i];
                    out += next == 'n' ? QChar('\n') : next;
                } else {
                    out += source[i];
                }
            }
            ++i;
            return out;
        }
        while (i < source.size() && !source[i].isSpace()) out += source[i++];
        return out;
    };
    while (i < source.size()) {
        if (source[i].isSpace()) {
            ++i;
            continue;
        }
        if (source[i] == '"') {
            st.words << value();
            continue;
        }
        const int start = i;
        while (i < source.size() && !source[i].isSpace() && source[i] != '=') ++i;
        const QString word = source.mid(start, i - start);
        if (i < source.size() && source[i] == '=') {
            ++i;
            // A repeated attribute is refused rather than letting the later one win.
            if (st.attributes.count(word)) st.fail(QStringLiteral("属性 \"%1\" 重复").arg(quoted(word)));
            st.attributes[word] = value();
        } else if (st.keyword.isEmpty()) {
            st.keyword = word;
        } else {
            st.words << word;
        }
    }
    return st;
}

// Absent attributes fall back: visible and wordwrap are on, framewidth is 1, fieldsize is 25, font
// and size keep the TOvMemoView defaults, and align is left,top. Line objects return before the
// memo attributes, so text= or font= on a line is never read and the statement fails as unknown.
void readView(Statement& st, TOvMemoView& view) {
    view.Name = st.text("name");
    if (view.Name.isEmpty()) st.fail(QStringLiteral("对象没有名称"));
    view.Left = st.number("left", 0);
    view.Top = st.number("top", 0);
    view.Width = st.number("width", 0);
    view.Height = st.number("height", 0);
    view.Visible = !st.has("visible") || st.flag("visible");
    const QString frame = st.text("frame");
    // Sides are comma-separated and ORed into FrameTyp, so "left,top" sets both frameLeft and
    // frameTop. An absent frame leaves FrameTyp as constructed.
    for (const QString& side : frame.split(',', Qt::SkipEmptyParts)) {
        if (side == "all") view.FrameTyp |= frameAll;
        else if (side == "left") view.FrameTyp |= frameLeft;
        else if (side == "top") view.FrameTyp |= frameTop;
        else if (side == "right") view.FrameTyp |= frameRight;
        else if (side == "bottom") view.FrameTyp |= frameBottom;
        else st.fail(QStringLiteral("未知的边框 \"%1\"").arg(quoted(side)));
    }
    view.FrameWidth = st.number("framewidth", 1);
    view.FrameColor = st.colour("framecolor", 0);
    // Without fill the colour is -1; with it, the parsed value is used.
    view.FillColor = st.has("fill") ? static_cast<std::int32_t>(st.colour("fill", 0)) : -1;
    if (view.kind != ViewKind::Memo) return;
    view.Memo = st.text("text");
    view.DisplayFormat = st.text("format");
    view.TreeText = st.text("treetext");
    view.FieldName = st.text("field");
    if (st.has("fieldtype")) {
        const QString name = st.text("fieldtype");
        bool found = false;
        for (const auto& [typeName, code] : kFieldTypes)
            if (name == QLatin1String(typeName)) {
                view.FieldType = code;
                found = true;
            }
        if (!found) st.fail(QStringLiteral("未知的字段类型 \"%1\"").arg(quoted(name)));
    }
    view.FieldSize = static_cast<std::int16_t>(st.number("fieldsize", 25));
    view.FontName = st.text("font", view.FontName);
    view.FontSize = st.number("size", view.FontSize);
    view.FontColor = st.colour("color", 0);
    for (const QString& style : st.text("style").split(',', Qt::SkipEmptyParts)) {
        if (style == "bold") view.FontStyle |= fsBold;
        else if (style == "italic") view.FontStyle |= fsItalic;
        else if (style == "underline") view.FontStyle |= fsUnderline;
        else st.fail(QStringLiteral("未知的字形 \"%1\"").arg(quoted(style)));
    }
    // Cleared first so that only the listed alignments count. align="" therefore gives 0, while
    // leaving align out gives left,top.
    view.Alignment = 0;
    for (const QString& align : st.text("align", "left,top").split(',', Qt::SkipEmptyParts)) {
        if (align == "left") view.Alignment |= frtaLeft;
        else if (align == "right") view.Alignment |= frtaRight;
        else if (align == "center") view.Alignment |= frtaCenter;
        else if (align == "top") view.Alignment |= frtaTop;
        else if (align == "middle") view.Alignment |= frtaMiddle;
        else if (align == "bottom") view.Alignment |= frtaBottom;
        else st.fail(QStringLiteral("未知的对齐 \"%1\"").arg(quoted(align)));
    }
    view.WordWrap = !st.has("wordwrap") || st.flag("wordwrap");
}

}  // namespace

// A type past stNone is named "None" rather than read beyond the table.
QString bandTypeName(TSecType type) { return QString::fromLatin1(kBandTypeNames[type < stNone ? type : stNone]); }

// Matches the table exactly and case-sensitively; type is left untouched when the result is false.
bool bandTypeOfName(const QString& name, TSecType& type) {
    for (int i = 0; i <= stNone; ++i)
        if (name == QLatin1String(kBandTypeNames[i])) {
            type = static_cast<TSecType>(i);
            return true;
        }
    return false;
}

// Lines are split on '\n' and trimmed, so '\r' endings do no harm. Line numbers count from 1 and
// include blank and comment lines.
ReptSource parseReptSource(const QString& text) {
    ReptSource result;
    ReportDocument& doc = result.document;
    const QStringList lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        Statement st = tokenize(line, n + 1);
        if (st.keyword == "report") {
            doc.Info.Name = st.text("name");
            doc.Info.Author = st.text("author");
            doc.Info.Comment = st.text("comment");
            doc.PrinterName = st.text("printer");
        } else if (st.keyword == "sections") {
            // All the bare words become section names and the list is cleared, so they do not
            // count as extra words below.
            result.sectionNames = st.words;
            st.words.clear();
        } else if (st.keyword == "variable") {
            doc.Variables.push_back({st.text("name"), st.text("expr")});
        } else if (st.keyword == "page") {
            ReportPage page;
            page.Width = st.number("width", page.Width);
            page.Height = st.number("height", page.Height);
            // Four comma-separated integers in the order left, top, right, bottom, each 100 by
            // default.
            const QStringList margins = st.text("margins", "100,100,100,100").split(',');
            if (margins.size() != 4) st.fail(QStringLiteral("margins 需要四个值"));
            std::int32_t* targets[] = {&page.MarginLeft, &page.MarginTop, &page.MarginRight, &page.MarginBottom};
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                *targets[i] = margins[i].toInt(&ok);
                if (!ok) st.fail(QStringLiteral("margins 的值不是整数"));
            }
            page.Landscape = st.flag("landscape");
            doc.Pages.push_back(std::move(page));
        } else if (st.keyword == "band") {
            if (doc.Pages.empty()) st.fail(QStringLiteral("band 之前没有 page"));
            if (st.words.size() != 1) st.fail(QStringLiteral("band 需要一个类型"));
            TOvSecView band;
            // The band's single bare word is its type. It is taken off the list so that the
            // extra-word check below passes.
            if (!bandTypeOfName(st.words.takeFirst(), band.Type)) st.fail(QStringLiteral("未知的区类型"));
            band.Name = st.text("name");
            band.Top = st.number("top", 0);
            band.Height = st.number("height", 0);
            band.DataSet = st.text("dataset");
            band.Condition = st.text("condition");
            band.Filter = st.text("filter");
            band.Columns = st.number("columns", 1);
            band.ChildBand = st.text("child");
            band.StartNewPage = st.flag("newpage");
            band.ReprintOnNewPage = st.flag("reprint");
            band.UseMultiTitle = st.flag("multititle");
            doc.Pages.back().Bands.push_back(std::move(band));
        } else if (st.keyword == "memo" || st.keyword == "line") {
            if (doc.Pages.empty() || doc.Pages.back().Bands.empty()) st.fail(QStringLiteral("对象之前没有 band"));
            TOvMemoView view;
            view.kind = st.keyword == "memo" ? ViewKind::Memo : ViewKind::Line;
            readView(st, view);
            doc.Pages.back().Bands.back().Views.push_back(std::move(view));
        } else {
            st.fail(QStringLiteral("未知的语句 \"%1\"").arg(quoted(st.keyword)));
        }
        // Runs for every statement after its keyword is handled. Bare words nothing took fail
        // first, then attributes nothing read, both with the line number.
        if (!st.words.isEmpty()) st.fail(QStringLiteral("多余的词 \"%1\"").arg(quoted(st.words.join(' '))));
        st.checkAllUsed();
    }
    return result;
}
