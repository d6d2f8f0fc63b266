#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "client/grid/ovdbgrids.h"
#include "grid_fixture.h"
#include "platform/ui_service.h"

// The grids, files and scripted answers of the export and import tests: a grid of people with a
// two-level heading, Chinese texts, numbers, money, dates and empty cells, and a recording UI
// service for the dialogs and boxes.
namespace grid_files_test {

inline orvex::Variant layout() {
    return grid_test::layout(
        {"<name>code</name><label>代码</label><datatype>整形</datatype><field>p.code</field>",
         "<name>name</name><label>姓名</label><datatype>字符串</datatype><length>20</length><field>p.name</field>",
         "<name>amount</name><label>金额</label><datatype>货币</datatype><field>p.amount</field>",
         "<name>day</name><label>日期</label><datatype>日期</datatype><field>p.day</field>",
         "<name>note</name><label>备注</label><datatype>字符串</datatype><field>p.note</field>"},
        "SELECT $Columns FROM p$Wherestr$Orderby",
        "<heads><head name=\"基本\"><columns><c>name</c></columns></head></heads>");
}

inline std::vector<orvex::FieldDef> fields() {
    return {{"code", orvex::AdoType::adInteger}, {"name", orvex::AdoType::adVarWChar, 50},
            {"amount", orvex::AdoType::adCurrency}, {"day", orvex::AdoType::adDBDate},
            {"note", orvex::AdoType::adVarWChar, 50}};
}

inline orvex::Variant people() {
    auto set = std::make_shared<orvex::Recordset>(fields());
    using orvex::Variant;
    set->appendRow({Variant(1), Variant("张三"), Variant(12.5), Variant(orvex::DateTime{45322}), Variant("甲,\"引号\"")});
    set->appendRow({Variant(2), Variant("李四"), Variant::null(), Variant(orvex::DateTime{45261}), Variant::null()});
    set->appendRow({Variant(3), Variant("Ünïcode ☃\t制表"), Variant(1234567.25), Variant::null(), Variant("多行\n文本")});
    set->appendRow({Variant(-4), Variant::null(), Variant(-0.01), Variant(orvex::DateTime{36525}), Variant("<b>&</b>")});
    set->first();
    return Variant(set);
}

// A grid laid out as above over its own empty record set of the people's fields, as the import
// window's grid is.
inline std::unique_ptr<TOVDBGrids> emptyGrid() {
    auto grid = std::make_unique<TOVDBGrids>();
    grid->LoadLayout(layout());
    grid->UseOwnDataSet(fields());
    return grid;
}

inline std::unique_ptr<TOVDBGrids> peopleGrid() {
    auto grid = emptyGrid();
    grid->AppendRecords(people());
    return grid;
}

inline orvex::Recordset rowsOf(const TDBGridEh& grid) {
    orvex::Variant node;
    grid.GetDataNode(node);
    return *node.recordset();
}

// The workbooks written by openpyxl and the damaged ones, made once per run.
inline QString workbooks() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        const int rc = QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                         {QStringLiteral(ORVEX_MAKE_WORKBOOKS), dir.path()});
        EXPECT_EQ(rc, 0) << "make_workbooks.py failed";
        made = true;
    }
    return dir.path();
}

inline QString workbook(const char* name) { return workbooks() + QLatin1Char('/') + QString::fromUtf8(name); }

// Runs python3 (the system's, with openpyxl) on a script given as text with the arguments; returns
// its standard output.
inline QString python(const QString& script, const QStringList& arguments = {}) {
    QProcess process;
    process.start(QStringLiteral(ORVEX_SYSTEM_PYTHON), QStringList{QStringLiteral("-c"), script} + arguments);
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class Files : public ::testing::Test {
protected:
    void SetUp() override { previous = orvex::ui::installUiService(ui); }
    void TearDown() override { orvex::ui::installUiService(previous); }
    QString file(const QString& name) const { return dir.filePath(name); }
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& s : ui->shown())
            if (s.request == orvex::ui::RecordingUiService::Request::MessageBox ||
                s.request == orvex::ui::RecordingUiService::Request::MessageDialog)
                out.push_back(s.text);
        return out;
    }

    std::shared_ptr<orvex::ui::RecordingUiService> ui = std::make_shared<orvex::ui::RecordingUiService>();
    std::shared_ptr<orvex::ui::UiService> previous;
    QTemporaryDir dir;
};

}  // namespace grid_files_test
