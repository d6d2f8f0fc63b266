// A window whose declaration does not agree with its grid layout or its table, on SQLite in this
// process and on PostgreSQL through orvex-host: it is refused when it opens, with a text naming
// the window and what is missing, and it never stores a value its dialog could not read from
// the row. What the database holds afterwards is read by its own client (sqlite3, psql).
#include <QTimer>

#include "client/calls/cio_sm_partaker.h"
#include "client/controls/qt_ui_service.h"
#include "client/forms/application.h"
#include "client/windows/declaration_check.h"
#include "client/windows/maintenance_window_over.h"
#include "tests/client/key_input.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

// An address-book window whose declaration names a column the table does not have, over a
// layout that shows a grid column by that name (reading another column of the table).
WindowDeclaration nicknames() {
    WindowDeclaration d;
    d.table = "sm_partaker";
    d.form = "frm_test_nickname_mtn";
    d.formCaption = "昵称";
    d.edits = {PlainEdit("name", "名称", 12).Required(), PlainEdit("nickname", "昵称", 12)};
    d.creatorColumn = "creator";
    return d;
}

class NicknameWindow : public MaintenanceWindowOver<Tcio_sm_partaker> {
public:
    explicit NicknameWindow(QWidget* owner) : MaintenanceWindowOver(nicknames(), owner) {}
};

// A window over a table this build's schema does not make, as a window added by a later version
// meets a database made before it; its layout is installed by the test.
WindowDeclaration scratchHolidays() {
    WindowDeclaration d;
    d.table = "sm_holiday_scratch";
    d.form = "frm_sm_holiday_scratch_mtn";
    d.formCaption = "节假日";
    d.edits = {PlainEdit("code", "代码", 10).Required(), PlainEdit("name", "名称", 40)};
    return d;
}

class ScratchHolidayWindow : public MaintenanceWindowOver<Tcio_sm_partaker> {
public:
    explicit ScratchHolidayWindow(QWidget* owner) : MaintenanceWindowOver(scratchHolidays(), owner) {}
};

constexpr const char* kScratchHolidayLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<grid>
  <columns>
    <column><name>sm_holiday_scratch_rid</name><label>序号</label><visible>假</visible><datatype>整形</datatype><field>sm_holiday_scratch.rid</field></column>
    <column><name>sm_holiday_scratch_code</name><label>代码</label><datatype>字符串</datatype><field>sm_holiday_scratch.code</field></column>
    <column><name>sm_holiday_scratch_name</name><label>名称</label><datatype>字符串</datatype><field>sm_holiday_scratch.name</field></column>
  </columns>
  <queryview><sqlstring>SELECT $Columns FROM sm_holiday_scratch$Wherestr ORDER BY sm_holiday_scratch.orderno</sqlstring></queryview>
</grid>
)";

class DeclarationCheck : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }

    std::filesystem::path layoutFile(const std::string& table) const {
        return serverFolder() / "Console" / "RunTimeData" / "grid" / ("grd_" + table + "_mtn.txt");
    }
    // The installed layout of the table's window with the text replaced (it must be there).
    std::string changedLayout(const std::string& table, const std::string& from, const std::string& to) const {
        std::ifstream in(layoutFile(table), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    void installLayout(const std::string& table, const std::string& text) {
        std::ofstream(layoutFile(table), std::ios::binary | std::ios::trunc) << text;
    }

    // Opens the window as the desktop does, through the launcher with its failures told once;
    // true when a window is left open.
    bool openFromDesktop(const std::string& className) {
        TCallPgmFrm launcher(nullptr, className);
        launcher.SetGlobalParamstr(global());
        orvex::client::Guarded([&] { launcher.ShowMDIFrm(); });
        return launcher.Window() != nullptr;
    }

    // An operator whose remark is stored; his rid.
    std::int32_t operatorWithRemark() {
        const std::int32_t rid = addServerOperator("lin", "林", "pw");
        run("update sm_opr set remark = :remark, tel = '111' where rid = :rid",
            {{"remark", Variant(std::string("旧备注"))}, {"rid", Variant(rid)}});
        return rid;
    }
    // Selects the row of the rid, then 修改 and 确认 clicked, the tel typed anew over the old one
    // when given.
    void updateWithoutChanges(std::int32_t rid, const std::string& tel = {}) {
        int row = 0;
        while (row < dataRows() && gridValue(row, "rid").toInt32() != rid) ++row;
        ASSERT_LT(row, dataRows()) << "the operator's row is shown";
        clickRow(row);
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            if (!tel.empty()) {
                QWidget* edit = dialog->Edit("tel")->control();
                edit->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                for (const QChar c : QString::fromStdString(tel)) typeCharacter(edit, c);
            }
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
    }
    std::string storedRemark(std::int32_t rid) {
        return toolAnswer("select remark from sm_opr where rid = " + std::to_string(rid));
    }
    // With ORVEX_SHOTS (under xvfb-run), the last text told, as the desktop's box shows it.
    void pictureOfTheLastBox(const std::string& file) {
        const char* folder = std::getenv("ORVEX_SHOTS");
        if (folder == nullptr || *folder == '\0' || recorder->shown().empty()) return;
        const auto told = recorder->shown().back();
        const std::string path = std::string(folder) + "/" + file;
        QTimer::singleShot(200, [path] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                EXPECT_TRUE(box->grab().save(QString::fromStdString(path)));
                box->close();
            }
        });
        QtUiService().messageBox(told.caption, told.text, told.flags);
    }
};

TEST_P(DeclarationCheck, AGridColumnRenamedInTheLayoutRefusesTheWindowAndTheStoredValueStays) {
    const std::int32_t rid = operatorWithRemark();
    installLayout("sm_opr", changedLayout("sm_opr", "<name>sm_opr_remark</name>", "<name>sm_opr_remarkx</name>"));
    recorder->clear();
    EXPECT_FALSE(openFromDesktop("Tfrm_sm_opr_mtn")) << "no window is left, shown or hidden";
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"窗口 frm_sm_opr_mtn 的声明与布局或表不符，不能打开：\n"
                                                     "布局文件 grd_sm_opr_mtn.txt 中没有列 sm_opr_remark（备注）"});
    // Whatever a user could still reach: the row selected, 修改 and 确认 without a change.
    TMaintenanceWindow* window = nullptr;
    try {
        window = open("Tfrm_sm_opr_mtn");
    } catch (const DeclarationMismatch&) {
    }
    if (window) updateWithoutChanges(rid);
    EXPECT_EQ(storedRemark(rid), "旧备注");
}

TEST_P(DeclarationCheck, AnUpdateStoresNoValueItsDialogDidNotReadFromTheRow) {
    const std::int32_t rid = operatorWithRemark();
    ASSERT_NE(open("Tfrm_sm_opr_mtn"), nullptr);
    // The grid loses the remark's field after the window opened: the dialog cannot read it.
    const std::string renamed = changedLayout("sm_opr", "<name>sm_opr_remark</name>", "<name>sm_opr_remarkx</name>");
    grid()->LoadLayout(Variant(orvex::ByteArray(renamed.begin(), renamed.end())));
    ASSERT_TRUE(part().Refresh());
    updateWithoutChanges(rid, "222");
    EXPECT_EQ(toolAnswer("select tel from sm_opr where rid = " + std::to_string(rid)), "222") << "the update was made";
    EXPECT_EQ(storedRemark(rid), "旧备注");
}

TEST_P(DeclarationCheck, AColumnTheTableDoesNotHaveRefusesTheWindow) {
    RegisterClass("TNicknameWindow", [](QWidget* owner) -> QWidget* { return new NicknameWindow(owner); });
    installLayout("sm_partaker", changedLayout("sm_partaker", "</columns>",
                                               "<column><name>sm_partaker_nickname</name><label>昵称</label>"
                                               "<datatype>字符串</datatype><field>sm_partaker.name</field></column>"
                                               "</columns>"));
    recorder->clear();
    EXPECT_FALSE(openFromDesktop("TNicknameWindow"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"窗口 frm_test_nickname_mtn 的声明与布局或表不符，不能打开：\n"
                                                     "表 sm_partaker 中没有列 nickname（昵称）"});
}

// A column the layout alone adds, reading a column the table does not have, refuses the window
// in the system's words instead of a grid left empty under the driver's text; a table the
// database does not hold at all (made before the table was added) is told with what to run.
TEST_P(DeclarationCheck, ALayoutColumnOrATableTheDatabaseLacksIsNamed) {
    RegisterClass("TNicknameWindow", [](QWidget* owner) -> QWidget* { return new NicknameWindow(owner); });
    installLayout("sm_partaker", changedLayout("sm_partaker", "</columns>",
                                               "<column><name>sm_partaker_nickname</name><label>昵称</label>"
                                               "<datatype>字符串</datatype><field>sm_partaker.name</field></column>"
                                               "<column><name>sm_partaker_weekday</name><label>星期</label>"
                                               "<datatype>字符串</datatype><field>sm_partaker.weekday</field></column>"
                                               "</columns>"));
    recorder->clear();
    EXPECT_FALSE(openFromDesktop("TNicknameWindow"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"窗口 frm_test_nickname_mtn 的声明与布局或表不符，不能打开：\n"
                                                     "表 sm_partaker 中没有列 nickname（昵称）\n"
                                                     "布局文件 grd_sm_partaker_mtn.txt 中的列 sm_partaker_weekday（星期）"
                                                     "读取的 sm_partaker.weekday 不是表 sm_partaker 的列"});
    pictureOfTheLastBox("layout-column-refused.png");
    try {
        ColumnsMissingFromTable(global(), "sm_holiday_scratch", {PlainEdit("code", "代码")});
        ADD_FAILURE() << "a table the database lacks is refused";
    } catch (const DeclarationMismatch& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text.starts_with("数据库中没有表 sm_holiday_scratch：")) << text;
        EXPECT_NE(text.find(GetParam() == Backend::SQLite ? "安装程序 setup" : "orvex-install --database"), std::string::npos)
            << text;
    }
}

// Every form of field the grid reads a column by is checked when the window opens: the column
// told in the window's words, never the driver's text over an empty grid.
TEST_P(DeclarationCheck, ALayoutColumnTheTableLacksIsNamedWhateverFormItsFieldTakes) {
    struct Case {
        const char* what;
        const char* field;
        bool opens;
    };
    const Case cases[] = {
        {"the table's prefix", "sm_partaker.weekday", false},
        {"a bare column name", "weekday", false},
        {"the grid's field name in the column's place", "sm_partaker_weekday", false},
        {"the prefix in capitals", "SM_PARTAKER.WEEKDAY", false},
        {"blanks around the field", " sm_partaker.weekday ", false},
        {"a bare name the table has", "tel", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        installLayout("sm_partaker", changedLayout("sm_partaker", "</columns>",
                                                   std::string("<column><name>sm_partaker_weekday</name><label>星期</label>"
                                                               "<datatype>字符串</datatype><field>") +
                                                       c.field + "</field></column></columns>"));
        recorder->clear();
        const bool opened = openFromDesktop("Tfrm_sm_partaker_mtn");
        EXPECT_EQ(opened, c.opens);
        const std::string field = QString::fromUtf8(c.field).trimmed().toStdString();
        EXPECT_EQ(shownTexts(), c.opens ? std::vector<std::string>{}
                                        : std::vector<std::string>{
                                              "窗口 frm_sm_partaker_mtn 的声明与布局或表不符，不能打开：\n"
                                              "布局文件 grd_sm_partaker_mtn.txt 中的列 sm_partaker_weekday（星期）读取的 " +
                                              field + " 不是表 sm_partaker 的列"});
        installRunTimeData();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("frm_sm_partaker_mtn")) delete widget;
    }
}

// A window whose table the database does not hold (an installation made before the table was
// added and not yet upgraded) is refused with one box that names the table and what to run, instead
// of the driver's text over an empty grid: on the network edition's server orvex-install; the
// single-user edition has no server, and its setup run again upgrades its database.
TEST_P(DeclarationCheck, AWindowWhoseTableTheDatabaseLacksSaysWhichTableAndWhatToRun) {
    RegisterClass("TScratchHolidayWindow", [](QWidget* owner) -> QWidget* { return new ScratchHolidayWindow(owner); });
    installLayout("sm_holiday_scratch", kScratchHolidayLayout);
    recorder->clear();
    EXPECT_FALSE(openFromDesktop("TScratchHolidayWindow")) << "no window is left, shown or hidden";
    const std::vector<std::string> texts = shownTexts();
    ASSERT_EQ(texts.size(), 1u) << (texts.empty() ? std::string() : texts.back());
    const std::string whatToRun =
        GetParam() == Backend::SQLite
            ? "请把本系统的安装程序 setup 再运行一次(安装到原来的文件夹)，它会把数据库升级到这个版本"
            : "请在服务器上运行 orvex-install --database \"<数据库连接字符串>\" 把数据库升级到这个版本";
    EXPECT_TRUE(texts[0].starts_with("数据库中没有表 sm_holiday_scratch：数据库由较早的版本建立。" + whatToRun +
                                     "，再打开窗口。\n详细信息: "))
        << texts[0];
    pictureOfTheLastBox("missing-table-refused.png");
}

// A table the database has but refuses to the clients' reader (its right taken away, its login
// refused) is told as that refusal, in the database's words, not as a table the database lacks.
TEST_P(DeclarationCheck, ATableTheReaderIsRefusedIsToldAsARefusalNotAsMissing) {
    if (GetParam() != Backend::PostgresThroughHost) GTEST_SKIP() << "the single-user edition has no reader";
    const std::string reader = orvex::ado::clientReaderName(orvex::ado::ConnectionString::parse(database()).user());
    run("revoke select on sm_partaker from " + reader);
    try {
        ColumnsMissingFromTable(global(), "sm_partaker", {PlainEdit("name", "姓名")});
        ADD_FAILURE() << "a table the reader may not read is refused";
    } catch (const DeclarationMismatch& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text.starts_with("数据库没有接受读取表 sm_partaker 的查询，窗口不能打开。")) << text;
        EXPECT_NE(text.find("permission denied"), std::string::npos) << text;
    }
}

// A layout that cannot be read refuses the window with the reader's reason; one that cannot be
// opened has been told by the call's own message. Either way one message, and the window's check
// says nothing more about the columns the grid then lacks.
TEST_P(DeclarationCheck, ALayoutThatCannotBeReadOrOpenedIsToldOnce) {
    const struct {
        const char* name;
        bool removed;
        const char* told;
    } cases[] = {
        {"not a layout", false, "窗口 frm_sm_opr_mtn 的布局文件 grd_sm_opr_mtn.txt 不能读取，不能打开："},
        {"no layout file", true, "grd_sm_opr_mtn.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removed) {
            std::filesystem::remove(layoutFile("sm_opr"));
        } else {
            installLayout("sm_opr", "这不是布局");
        }
        recorder->clear();
        const bool open = openFromDesktop("Tfrm_sm_opr_mtn");
        const std::vector<std::string> texts = shownTexts();
        ASSERT_EQ(texts.size(), 1u) << (texts.empty() ? std::string() : texts.back());
        EXPECT_NE(texts[0].find(c.told), std::string::npos) << texts[0];
        if (!c.removed) {
            EXPECT_FALSE(open) << "a layout that cannot be read refuses the window";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DeclarationCheck, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

}  // namespace
