// The grid's query text: column list, condition and order clauses from a table of layouts and
// parameters, and the safe forms of column parameters.
#include "client/grid/grid_sql.h"
#include "tests/client/grid/grid_fixture.h"

using namespace grid_test;
using orvex::Variant;

namespace {

// Builds one column's layout fragment: the name goes in as given, the field is HTML-escaped so
// characters such as '<' or '&' in an expression cannot break the layout markup, and `more` is
// appended as raw tags; col("a", "t.a") gives "<name>a</name><field>t.a</field>".
QString col(const QString& name, const QString& field, const QString& more = {}) {
    return "<name>" + name + "</name><field>" + field.toHtmlEscaped() + "</field>" + more;
}

}  // namespace

// Each row of the table loads a layout into a fresh grid and checks the expanded query: $Columns
// becomes "field AS name" items joined by ',', a calculated column becomes "name = field", and
// assembled and extended columns are left out. $Wherestr becomes empty when nothing is set, and
// $Orderby becomes " ORDER BY " followed by " field ASC" or " field DESC" items joined by ','.
TEST(GridSql, TextsForATableOfLayouts) {
    // The markers follow "t" with no space because each expansion brings its own leading space; "
    // ORDER BY " plus " t.b ASC" is why the expected texts show two spaces after BY.
    const QString tpl = "SELECT $Columns FROM t$Wherestr$Orderby";
    const struct {
        const char* what;
        QStringList columns;
        QString sql;
        TInitRecordMode mode;
        QString expected;
    } cases[] = {
        {"two data columns, the second ascending",
         {col("a", "t.a"), col("b", "t.b", "<orderflag>升序</orderflag>")}, tpl, irmCopy,
         "SELECT t.a AS a,t.b AS b FROM t ORDER BY  t.b ASC"},
        {"an order flag without field between two sorted columns",
         {col("a", "t.a", "<orderflag>降序</orderflag>"), col("b", "", "<orderflag>升序</orderflag>"),
          col("c", "t.c", "<orderflag>升序</orderflag>")},
         tpl, irmCopy, "SELECT t.a AS a, AS b,t.c AS c FROM t ORDER BY  t.a DESC, t.c ASC"},
        {"markers in another letter case",
         {col("a", "t.a", "<orderflag>升序</orderflag>")}, "select $COLUMNS from t$wherestr$ORDERBY", irmCopy,
         "select t.a AS a from t ORDER BY  t.a ASC"},
        {"calculated, assembled and extended columns",
         {col("a", "t.a"), col("s", "t.a+t.b", "<columntype>计算</columntype>"),
          col("g", "x", "<columntype>组合</columntype>"), col("e", "y", "<columntype>扩展</columntype>")},
         tpl, irmCopy, "SELECT t.a AS a,s = t.a+t.b FROM t"},
        {"check and number columns are not queried when copying",
         {col("chk", "", "<columntype>选中</columntype>"), col("a", "t.a"), col("n", "", "<columntype>序号</columntype>")},
         tpl, irmCopy, "SELECT t.a AS a FROM t"},
        {"when cloning they take the first text column's field",
         {col("chk", "", "<columntype>选中</columntype>"), col("a", "t.a"), col("b", "t.b", "<datatype>字符串</datatype>"),
          col("n", "t.rid", "<columntype>序号</columntype>")},
         tpl, irmClone, "SELECT  t.b AS chk,t.a AS a,t.b AS b, t.rid AS n FROM t"},
        {"or the last column's field when there is no text column",
         {col("chk", "", "<columntype>选中</columntype>"), col("a", "t.a"), col("z", "t.z")}, tpl, irmClone,
         "SELECT  t.z AS chk,t.a AS a,t.z AS z FROM t"},
        {"no markers at all", {col("a", "t.a")}, "SELECT 1", irmCopy, "SELECT 1"},
    };
    // A new grid per case keeps one case's layout or mode from carrying into the next; the mode is
    // assigned before the layout is loaded.
    for (const auto& c : cases) {
        TOVDBGrids grid;
        grid.InitRecordMode = c.mode;
        grid.LoadLayout(layout(c.columns, c.sql));
        // The case's label is streamed into the failure message so a mismatch names the row of the
        // table that failed.
        EXPECT_EQ(grid._SQLStr(), c.expected) << c.what;
    }
}

// Every templated column puts its value where its $Columnparam marker stands, whatever the
// marker's letter case. Set conditions are joined with " AND " after " WHERE ", in column order
// rather than the order they were set. The attached condition comes last, after a single space
// when it stands alone ("WHERE o.rid > 0") and after " AND " when parameters precede it.
TEST(GridSql, ConditionsFromParametersAndTheAttachedCondition) {
    const QStringList columns = {
        col("rid", "o.rid", "<datatype>整形</datatype><querywhere>o.rid = $Columnparam</querywhere>"),
        col("code", "o.code", "<datatype>字符</datatype><querywhere>o.code like '%$COLUMNPARAM%'</querywhere>"),
        col("name", "o.name", "<datatype>字符串</datatype><querywhere>o.name = $Columnparam</querywhere>"),
        col("amount", "o.amount", "<datatype>浮点</datatype><querywhere>o.amount > $Columnparam</querywhere>"),
        col("plain", "o.plain"),
    };
    const QString tpl = "SELECT $Columns FROM o$Wherestr";
    // The expansion of $Columns that every case shares, so each case only states the WHERE part
    // that follows it.
    const QString list = "SELECT o.rid AS rid,o.code AS code,o.name AS name,o.amount AS amount,o.plain AS plain FROM o";
    const struct {
        const char* what;
        std::vector<std::pair<QString, Variant>> params;
        QString attach;
        QString expectedWhere;
    } cases[] = {
        {"nothing set", {}, "", ""},
        {"one number", {{"sm_rid", Variant()}, {"RID", Variant(5)}}, "", " WHERE  o.rid = 5"},
        {"a number given as text", {{"rid", Variant(" 12 ")}}, "", " WHERE  o.rid = 12"},
        {"a text inside the template's quotes", {{"code", Variant("A1")}}, "", " WHERE  o.code like '%A1%'"},
        {"a text becomes a quoted literal", {{"name", Variant("张三")}}, "", " WHERE  o.name = '张三'"},
        {"a quote in a value is doubled", {{"name", Variant("O'Brien")}, {"code", Variant("x'; drop table o; --")}}, "",
         " WHERE  o.code like '%x''; drop table o; --%' AND o.name = 'O''Brien'"},
        {"a float", {{"amount", Variant(2.5)}}, "", " WHERE  o.amount > 2.5"},
        {"a column without template takes no parameter", {{"plain", Variant("x")}}, "", ""},
        {"the attached condition alone", {}, "o.rid > 0", " WHERE o.rid > 0"},
        {"parameters and the attached condition", {{"rid", Variant(1)}, {"amount", Variant(3)}}, "o.code <> ''",
         " WHERE  o.rid = 1 AND o.amount > 3 AND o.code <> ''"},
    };
    for (const auto& c : cases) {
        TOVDBGrids grid;
        grid.LoadLayout(layout(columns, tpl));
        // Names are looked up without regard to case ("RID" reaches rid), and a null value for an
        // unknown name such as "sm_rid" changes nothing; the quote case sets name before code, yet
        // code's condition comes first.
        for (const auto& [name, value] : c.params) grid.SetColumnParam(name, value);
        // An empty attached condition adds nothing, so "nothing set" expects the bare list.
        grid.set_AttachhWhere(c.attach);
        EXPECT_EQ(grid._SQLStr(), list + c.expectedWhere) << c.what;
    }
}

// A condition on an amount compares the amount the user gave, every digit of it, whichever kind
// it came as; a value that is no number is refused in Chinese, quoting it.
TEST(GridSql, AnAmountInAConditionComparesExactlyOrIsRefusedInChinese) {
    // The currency's integer is read with four implied decimals and trailing zeros dropped:
    // 1000000000000000100 gives 100000000000000.01, 9223372036854775807 gives
    // 922337203685477.5807, and -12345000 gives -1234.5.
    const struct {
        const char* what;
        Variant value;
        const char* where;    // the condition, or nullptr: refused
        const char* refusal;  // the refusal's message
    } cases[] = {
        {"an amount past 2^53 with its cents", Variant(orvex::Currency{1000000000000000100}), "o.price = 100000000000000.01", ""},
        {"the largest amount", Variant(orvex::Currency{9223372036854775807}), "o.price = 922337203685477.5807", ""},
        {"a negative amount of cents", Variant(orvex::Currency{-12345000}), "o.price = -1234.5", ""},
        {"a decimal", Variant(orvex::Decimal::fromString("12345678901234.56")), "o.price = 12345678901234.56", ""},
        {"an amount typed as text", Variant(" 100000000000000.01 "), "o.price = 100000000000000.01", ""},
        {"a truth value", Variant(true), nullptr, "列 price 的查询条件只接受数字，\"True\" 不是数字"},
        {"a text", Variant("一百"), nullptr, "列 price 的查询条件只接受数字，\"一百\" 不是数字"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TOVDBGrids grid;
        grid.LoadLayout(layout({col("price", "o.price", "<datatype>货币</datatype><querywhere>o.price = $Columnparam</querywhere>")},
                               "SELECT * FROM o$Wherestr"));
        // A refused value must surface from SetColumnParam as ColumnParamError with the exact
        // message. Because no earlier parameter exists, the query afterwards carries no WHERE at
        // all.
        if (!c.where) {
            try {
                grid.SetColumnParam("price", c.value);
                ADD_FAILURE() << "not refused";
            } catch (const ColumnParamError& error) {
                EXPECT_EQ(std::string(error.what()), c.refusal);
            }
            EXPECT_EQ(grid._SQLStr(), "SELECT * FROM o");
            continue;
        }
        grid.SetColumnParam("price", c.value);
        // Compared as std::string so a failing case prints readable text.
        EXPECT_EQ(grid._SQLStr().toStdString(), std::string("SELECT * FROM o WHERE  ") + c.where);
    }
}

// When the pattern contains a backslash, a LIKE pattern doubles it along with any quote and gets "
// ESCAPE '\'" after its closing quote; "o'k\" becomes '%o''k\\%' ESCAPE '\'. A template that names
// its own escape has that character doubled instead and the backslash kept. LIKE is matched as a
// word outside quoted text, so "unlike" and 'x''like' do not count, and '=' comparisons keep the
// backslash as typed.
TEST(GridSql, ABackslashInALikePatternIsAnOrdinaryCharacterOnEveryDatabase) {
    const struct {
        const char* what;
        QString where;
        const char* value;
        QString expected;
    } cases[] = {
        {"a LIKE pattern names \\ as its escape and doubles it", "o.code like '%$Columnparam%'", "o'k\\",
         "o.code like '%o''k\\\\%' ESCAPE '\\'"},
        {"without a \\ the pattern stays as written", "o.code LIKE '%$Columnparam%'", "a_b%", "o.code LIKE '%a_b%%'"},
        {"a marker outside quotes after LIKE", "o.code like $Columnparam", "a\\b", "o.code like 'a\\\\b' ESCAPE '\\'"},
        {"an escape the template names is the one doubled", "o.code like '%$Columnparam%' escape '!'", "a\\b!c",
         "o.code like '%a\\b!!c%' escape '!'"},
        {"an = comparison takes \\ as typed", "o.name = '$Columnparam'", "a\\b", "o.name = 'a\\b'"},
        {"a column named like... is no LIKE", "o.unlike = $Columnparam", "a\\b", "o.unlike = 'a\\b'"},
        {"two patterns, each with its clause", "(o.a like '$Columnparam%' or o.b like '%$Columnparam')", "\\",
         "(o.a like '\\\\%' ESCAPE '\\' or o.b like '%\\\\' ESCAPE '\\')"},
        {"a quoted text before the pattern", "o.t = 'x''like' and o.c like '%$Columnparam%'", "\\",
         "o.t = 'x''like' and o.c like '%\\\\%' ESCAPE '\\'"},
    };
    for (const auto& c : cases) {
        TOVDBGrids grid;
        // The template is HTML-escaped like col's fields, so its quotes and markup characters
        // survive inside the querywhere tag.
        grid.LoadLayout(layout({col("c", "o.c", "<datatype>字符串</datatype><querywhere>" + c.where.toHtmlEscaped() + "</querywhere>")},
                               "SELECT * FROM o$Wherestr"));
        grid.SetColumnParam("c", Variant(c.value));
        EXPECT_EQ(grid._SQLStr().toStdString(), ("SELECT * FROM o WHERE  " + c.expected).toStdString()) << c.what;
    }
}

// One grid runs through the whole sequence, so each step starts from the state the previous steps
// left.
TEST(GridSql, ParametersKeepOrClearAsTheyShould) {
    TOVDBGrids grid;
    grid.LoadLayout(layout({col("rid", "o.rid", "<datatype>整形</datatype><querywhere>o.rid = $Columnparam</querywhere>"),
                            col("name", "o.name", "<datatype>字符串</datatype><querywhere>o.name = $Columnparam</querywhere>")},
                           "SELECT * FROM o$Wherestr"));
    grid.SetColumnParam("name", Variant("a"));
    grid.SetColumnParam("name", Variant(""));        // empty text keeps the earlier parameter
    grid.SetColumnParam("name", Variant::null());    // so does null
    EXPECT_EQ(grid._SQLStr(), "SELECT * FROM o WHERE  o.name = 'a'");
    // A number column given no number: a clear error, the earlier parameter stays, nothing is sent.
    grid.SetColumnParam("rid", Variant(7));
    // Each value is refused without replacing the 7 set just before, so injected text,
    // hexadecimal, a truth value and "nan" never reach the query.
    for (const Variant& bad : {Variant("7 or 1=1"), Variant("abc"), Variant("0x10"), Variant(true), Variant("nan")}) {
        EXPECT_THROW(grid.SetColumnParam("rid", bad), ColumnParamError);
    }
    // Both surviving parameters appear, rid before name, following the layout's column order.
    EXPECT_EQ(grid._SQLStr(), "SELECT * FROM o WHERE  o.rid = 7 AND o.name = 'a'");
    grid.set_AttachhWhere("o.x = 1");
    grid.ClearColumnParams();  // clears the attached condition too
    EXPECT_EQ(grid._SQLStr(), "SELECT * FROM o");
    // A new template replaces the text but keeps the loaded columns; without a $Wherestr marker no
    // condition is placed.
    grid.set_SQLStr("SELECT $Columns FROM z");
    EXPECT_EQ(grid._SQLStr(), "SELECT o.rid AS rid,o.name AS name FROM z");
}
