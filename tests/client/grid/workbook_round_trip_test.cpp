// Rows of every column kind go from a table of SQLite and one of PostgreSQL through the grid's
// workbook export (read by openpyxl, cell by cell with its number format) and its import, and back
// into a table the databases' own clients compare with the first; an import that meets a value it
// cannot take stops there and tells what became of every row; a query's amount finds the very
// amount the user gave on both databases.
#include <QFile>

#include "client/grid/grid_import.h"
#include "client/grid/ovdbgridimpexp.h"
#include "platform/ado/connection.h"
#include "grid_files_fixture.h"
#include "shared/ovparameters.h"

using namespace grid_files_test;
using orvex::Variant;

namespace {

// The databases a test runs on: an SQLite file of its own, and PostgreSQL when the environment
// names a server (scripts/with-postgres).
struct Database {
    std::string name;
    std::string connection;
    bool postgres = false;
};

std::string run(const QString& program, const QStringList& arguments);

// The SQLite file is made by sqlite3 itself (the connection opens only a database that exists).
std::vector<Database> databases(const QString& sqliteFile) {
    run(QStringLiteral("sqlite3"), {sqliteFile, QStringLiteral("pragma user_version = 1")});
    std::vector<Database> out{{"SQLite", "Provider=SQLite;Data Source=" + sqliteFile.toStdString(), false}};
    const char* pg = std::getenv("ORVEX_TEST_PG");
    if (pg != nullptr && *pg != '\0') out.push_back({"PostgreSQL", pg, true});
    return out;
}

std::string run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// A select's rows as the database's own client prints them.
std::string clientRows(const Database& db, const QString& sqliteFile, const std::string& sql) {
    if (db.postgres) return run(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-A"),
                                                         QStringLiteral("-t"), QStringLiteral("-c"), QString::fromStdString(sql)});
    return run(QStringLiteral("sqlite3"), {sqliteFile, QString::fromStdString(sql)});
}

// A grid of every column kind, as a window lays one out over a table's fields.
Variant kindsLayout() {
    return grid_test::layout({"<name>id</name><label>身份号</label><datatype>整形</datatype><field>k.id</field>",
                              "<name>seats</name><label>座位数</label><datatype>整形</datatype><field>k.seats</field>",
                              "<name>rate</name><label>比率</label><datatype>浮点</datatype><field>k.rate</field>",
                              "<name>amount</name><label>金额</label><datatype>货币</datatype><field>k.amount</field>",
                              "<name>day</name><label>日期</label><datatype>日期</datatype><field>k.day</field>",
                              "<name>note</name><label>备注</label><datatype>字符串</datatype><field>k.note</field>"});
}

const char* const kKindsColumns = "id bigint, seats integer, rate double precision, amount numeric(19,4), day date, note varchar(50)";
const char* const kKindsList = "id, seats, rate, amount, day, note";

// One row of every kind: the values as SQL literals, and what openpyxl reads of the exported
// cells of the integer, the amount and the date (type:value|number format).
struct KindsRow {
    const char* values;
    const char* id;
    const char* amount;
    const char* day;
    bool bothDatabases;  // false: an amount SQLite's reals cannot keep, PostgreSQL only
};

const KindsRow kKindsRows[] = {
    {"110101199001011000, 2147483647, 0.1, 0.0001, '1900-01-01', '一八位号码'", "str:110101199001011000|General",
     "float:0.0001|#,##0.00##", "datetime:1900-01-01|yyyy-mm-dd", true},
    {"123456789012345, -2147483648, -2.5, 1234567890123.45, '1900-02-28', '闰年之前'", "int:123456789012345|0",
     "float:1234567890123.45|#,##0.00", "datetime:1900-02-28|yyyy-mm-dd", true},
    {"-9223372036854775808, 0, 1e-7, -12345.6789, '1900-03-01', '最小的整数'", "str:-9223372036854775808|General",
     "float:-12345.6789|#,##0.00##", "datetime:1900-03-01|yyyy-mm-dd", true},
    {"9007199254740993, 7, 3.0, 0.3, '1899-12-31', '一个序数之前的日子'", "str:9007199254740993|General", "float:0.3|#,##0.00",
     "str:1899-12-31|General", true},
    {"0, null, 0, 0, '9999-12-31', null", "int:0|0", "int:0|#,##0.00", "datetime:9999-12-31|yyyy-mm-dd", true},
    {"1, 1, 1, 100000000000000.01, '2024-02-29', '分之外的位'", "int:1|0", "str:100000000000000.01|General",
     "datetime:2024-02-29|yyyy-mm-dd", false},
    {"2, 2, 2, -922337203685477.5808, '2000-01-01', '最小的金额'", "int:2|0", "str:-922337203685477.5808|General",
     "datetime:2000-01-01|yyyy-mm-dd", false},
};

// openpyxl's reading of the exported integer, amount and date cells of each data row.
const char* const kReadCells = R"(
import sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def shown(c):
    v = c.value
    if isinstance(v, datetime.datetime): return 'datetime:' + v.strftime('%Y-%m-%d') + '|' + c.number_format
    if isinstance(v, float) and v == int(v) and abs(v) < 1e15: v = int(v)
    return '%s:%s|%s' % (type(v).__name__, v, c.number_format)
for row in ws.iter_rows(min_row=2):
    print('\t'.join([shown(row[0]), shown(row[3]), shown(row[4])]))
)";

std::unique_ptr<TOVDBGrids> gridOver(const std::vector<orvex::FieldDef>& fields) {
    auto grid = std::make_unique<TOVDBGrids>();
    grid->LoadLayout(kindsLayout());
    grid->UseOwnDataSet(fields);
    return grid;
}

}  // namespace

// Every kind of column comes back as it went: an integer past fifteen digits as its text, an
// amount with its ten-thousandths shown by its format or, past a double's digits, as its text,
// the dates of 1900 before March by the sheet's own serials, a date no serial shows as its text.
TEST_F(Files, EveryColumnKindRoundTripsThroughTheWorkbookOnBothDatabases) {
    const QString sqliteFile = file("kinds.db");
    for (const Database& db : databases(sqliteFile)) {
        SCOPED_TRACE(db.name);
        ui->clear();
        orvex::ado::Connection connection(db.connection);
        connection.open();
        for (const char* table : {"kinds_out", "kinds_back"}) {
            connection.execute(std::string("drop table if exists ") + table);
            connection.execute(std::string("create table ") + table + " (ord integer, " + kKindsColumns + ")");
        }
        std::vector<const KindsRow*> rows;
        for (const KindsRow& row : kKindsRows) {
            if (!row.bothDatabases && !db.postgres) continue;
            rows.push_back(&row);
            connection.execute("insert into kinds_out (ord, " + std::string(kKindsList) + ") values (" +
                               std::to_string(rows.size()) + ", " + row.values + ")");
        }
        const auto read = connection.query("select " + std::string(kKindsList) + " from kinds_out order by ord");
        auto source = gridOver(read->fields());
        source->AppendRecords(Variant(read));
        TOvExportDialog dialog;
        dialog.setDBGridEh(source.get());
        dialog.ExportType = csXls;
        const QString workbook = file(QString::fromStdString(db.name) + QStringLiteral(".xlsx"));
        dialog.Export(workbook);

        const QStringList lines = python(QString::fromUtf8(kReadCells), {workbook}).trimmed().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE(rows[r]->values);
            const QStringList cells = lines[static_cast<qsizetype>(r)].split(QLatin1Char('\t'));
            EXPECT_EQ(cells.value(0).toStdString(), rows[r]->id);
            EXPECT_EQ(cells.value(1).toStdString(), rows[r]->amount);
            EXPECT_EQ(cells.value(2).toStdString(), rows[r]->day);
        }

        auto target = gridOver(read->fields());
        ImportGridFile(1, target.get(), workbook, {}, {}, true);
        EXPECT_TRUE(boxes().empty()) << boxes().front();
        const orvex::Recordset back = rowsOf(*target);
        ASSERT_EQ(back.recordCount(), rows.size());
        const std::vector<std::string> names = {"id", "seats", "rate", "amount", "day", "note"};
        for (std::size_t r = 0; r < back.recordCount(); ++r) {
            orvex::ado::Parameters parameters{{"ord", Variant(static_cast<std::int64_t>(r + 1))}};
            for (std::size_t c = 0; c < names.size(); ++c) parameters.push_back({names[c], back.cell(r, c)});
            connection.execute("insert into kinds_back (ord, " + std::string(kKindsList) +
                                   ") values (:ord, :id, :seats, :rate, :amount, :day, :note)",
                               parameters);
        }
        connection.close();
        // The database's own client prints both tables alike, every digit and every date.
        const std::string select = "select ord, " + std::string(kKindsList) + " from %1 order by ord";
        const std::string out = clientRows(db, sqliteFile, QString::fromStdString(select).arg("kinds_out").toStdString());
        EXPECT_EQ(clientRows(db, sqliteFile, QString::fromStdString(select).arg("kinds_back").toStdString()), out);
        EXPECT_NE(out.find("110101199001011000|2147483647|0.1|0.0001|1900-01-01"), std::string::npos) << out;
    }
}

// A value the import cannot take stops it at its row, and the message tells every row's fate:
// the rows before it imported, the row refused and why, the rows after it not imported. The same
// for a workbook and a text file.
TEST_F(Files, ARefusedRowStopsTheImportTellingWhatBecameOfEveryRow) {
    const struct {
        const char* behaviour;
        int refused;  // the data row (1 to 5) whose amount is no number
        const char* fate;
    } cases[] = {
        {"the third of five", 3, "第2至3行的2条记录已导入, 其后第5至6行的2条记录也没有导入."},
        {"the first of five", 1, "没有导入任何记录, 其后第3至6行的4条记录也没有导入."},
        {"the second of five", 2, "第2行的1条记录已导入, 其后第4至6行的3条记录也没有导入."},
        {"the fourth of five", 4, "第2至4行的3条记录已导入, 其后第6行的1条记录也没有导入."},
        {"the last of five", 5, "第2至5行的4条记录已导入, 其后没有别的记录."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        QStringList csv{QStringLiteral("代码,基本|姓名,金额,日期,备注")};
        for (int r = 1; r <= 5; ++r)
            csv << QStringLiteral("%1,第%1人,%2,2024-01-0%1,备注%1").arg(r).arg(r == c.refused ? QStringLiteral("很多") : QStringLiteral("%1.25").arg(r));
        QFile text(file("five.csv"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        text.write(csv.join(QLatin1Char('\n')).toUtf8());
        text.close();
        python(QStringLiteral("import csv, sys, openpyxl\n"
                              "wb = openpyxl.Workbook()\n"
                              "for row in csv.reader(open(sys.argv[1], encoding='utf-8')):\n"
                              "    wb.active.append([float(v) if v.replace('.', '').isdigit() else v for v in row])\n"
                              "wb.save(sys.argv[2])\n"),
               {file("five.csv"), file("five.xlsx")});
        const std::string told = QStringLiteral("第%1行“金额”列的值“很多”不能存入该列, 从这一行起没有导入.\n无效的金额\n")
                                     .arg(c.refused + 1)
                                     .toStdString() +
                                 c.fate;

        ui->clear();
        auto fromWorkbook = emptyGrid();
        ImportGridFile(1, fromWorkbook.get(), file("five.xlsx"), {}, {}, true);
        EXPECT_EQ(boxes(), std::vector<std::string>{told});
        std::vector<int> taken;
        for (int r = 1; r < c.refused; ++r) taken.push_back(r);
        EXPECT_EQ(grid_test::codes(*fromWorkbook), taken) << "the rows before the refused one stay, no other";

        auto fromText = emptyGrid();
        try {
            ImportGridFile(2, fromText.get(), file("five.csv"), {}, {}, true);
            ADD_FAILURE() << "not refused";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), told);
        }
        EXPECT_EQ(grid_test::codes(*fromText), taken);
    }
}

// A condition on an amount finds the rows of the very amount the user gave, as the query dialog
// hands it over (through the parameter bag), on both databases: 100000000000000.01 is not
// 100000000000000, 0.0001 is not 0.0002; a value the column cannot hold is refused naming the
// column as the user knows it.
TEST_F(Files, AnAmountInAQueryFindsTheAmountGivenOnBothDatabases) {
    const QString sqliteFile = file("prices.db");
    for (const Database& db : databases(sqliteFile)) {
        SCOPED_TRACE(db.name);
        orvex::ado::Connection connection(db.connection);
        connection.open();
        connection.execute("drop table if exists prices");
        connection.execute("create table prices (name varchar(20), price numeric(19,4))");
        connection.execute("insert into prices values ('万分之一', 0.0001), ('万分之二', 0.0002), ('千元', 1234.5), "
                           "('千元零一', 1234.51)");
        if (db.postgres)
            connection.execute("insert into prices values ('百万亿', 100000000000000), ('百万亿一分', 100000000000000.01)");
        const struct {
            const char* behaviour;
            Variant given;
            const char* found;  // the names found, in order; nullptr: refused with `refusal`
            const char* refusal;
            bool postgresOnly;
        } cases[] = {
            {"an amount past a double's digits", Variant(orvex::Currency{1000000000000000100}), "百万亿一分", "", true},
            {"its whole neighbour", Variant(orvex::Currency{1000000000000000000}), "百万亿", "", true},
            {"a ten-thousandth", Variant(orvex::Currency{1}), "万分之一", "", false},
            {"a ten-thousandth typed", Variant(" 0.0001 "), "万分之一", "", false},
            {"an amount typed with its thousands", Variant("1,234.50"), "千元", "", false},
            {"a sum a spreadsheet computes", Variant(1234.4 + 0.11), "千元零一", "", false},
            {"a fifth decimal", Variant("0.00001"), nullptr,
             "列 单价 的查询条件\"0.00001\"不是这一列能存的金额: 金额最多有四位小数(精确到0.0001)", false},
            {"a word", Variant("一百"), nullptr, "列 单价 的查询条件只接受数字，\"一百\" 不是数字", false},
            {"a real several amounts share", Variant(100000000000000.01), nullptr,
             "列 单价 的查询条件是浮点数, 显示为100000000000000: 浮点数只有15位有效数字, 存不准这一列金额的每一位小数; "
             "请以文本给出条件的金额", false},
        };
        for (const auto& c : cases) {
            if (c.postgresOnly && !db.postgres) continue;
            SCOPED_TRACE(c.behaviour);
            TOvParameters handed;
            handed.SetParam("price", c.given);
            TOvParameters bag;
            bag.SetData(handed.GetData());
            TOVDBGrids grid;
            grid.LoadLayout(grid_test::layout({"<name>name</name><label>名称</label><field>name</field>",
                                               "<name>price</name><label>单价</label><datatype>货币</datatype><field>price</field>"
                                               "<querywhere>price = $Columnparam</querywhere>"},
                                              "SELECT $Columns FROM prices$Wherestr ORDER BY name"));
            if (!c.found) {
                try {
                    // A real as a program hands it over (the bag writes it as its shortest text).
                    grid.SetColumnParam("price", c.given.type() == orvex::VarType::Double ? c.given : bag.GetParamByIndex(0));
                    ADD_FAILURE() << "not refused";
                } catch (const ColumnParamError& error) {
                    EXPECT_EQ(std::string(error.what()), c.refusal);
                }
                continue;
            }
            grid.SetColumnParam("price", bag.GetParamByIndex(0));
            const auto rows = connection.query(grid._SQLStr().toStdString());
            std::string found;
            for (std::size_t r = 0; r < rows->recordCount(); ++r) found += (found.empty() ? "" : ",") + rows->cell(r, 0).toText();
            EXPECT_EQ(found, c.found) << grid._SQLStr().toStdString();
        }
        connection.close();
    }
}
