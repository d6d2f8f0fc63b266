// The operator window's departures from the pattern: super users are skipped by the delete loop
// with their own message, passwords and the operator type are never sent, the rights button and
// the double click open the rights window by class name, which opened from the desktop carries its
// caption and the program's icon, and the query dialog is exported by name.
#include <dlfcn.h>

#include <functional>

#include <QAction>
#include <QMdiSubWindow>

#include "client/desktop/desktop.h"
#include "client/sm/sm_opr_mtn_frm.h"
#include "client/sm/sm_opr_subsystem_mtn_frm.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

// Stands in for the rights window, registered under the rights window's class name: it records
// what the operator window hands it and closes at once.
class RightsWindowStandIn : public TOvForm {
    Q_OBJECT
public:
    explicit RightsWindowStandIn(QWidget* owner = nullptr) : TOvForm(owner) {}
    // Marked Q_INVOKABLE so that a caller holding only a QWidget built from the registered class
    // name can still reach it through the meta-object system; the rights test compares the rid it
    // records with the grid's rid column.
    Q_INVOKABLE void SetOpr(int OprRid) { lastOpr = OprRid; }
    // Each opening adds one to the count and copies the Session value out of the global parameter
    // bag. The close is queued with a zero-delay timer, so it runs on a later pass of the event
    // loop, after InitForm has already returned true.
    bool InitForm() override {
        ++opened;
        TOvParameters bag;
        bag.SetData(GlobalParamstr());
        lastSession = bag.GetParam("Session").toText();
        QTimer::singleShot(0, this, [this] { close(); });
        return true;
    }
    static inline int lastOpr = 0;
    static inline int opened = 0;
    static inline std::string lastSession;
};

namespace {

// Starts an in-process SQLite server and adds three 操作员 and one 超户 operator before opening the
// operator window. Five data rows means one operator already existed before these four, the admin
// that the tests look up by code.
class OperatorWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(startServer(Backend::SQLite));
        addOperator("zhang", "张三", "操作员", "pw1");
        addOperator("li", "李四", "操作员", "pw2");
        addOperator("wang", "王五", "操作员", "pw3");
        addOperator("root2", "第二超户", "超户", "pw4");
        ASSERT_NE(open("Tfrm_sm_opr_mtn"), nullptr);
        ASSERT_EQ(dataRows(), 5);
    }
    // Scans only the data rows and returns -1 when the code is absent, which the tests use to
    // prove an operator is still listed.
    int rowOf(const std::string& code) {
        for (int row = 0; row < dataRows(); ++row)
            if (gridValue(row, "code").toText() == code) return row;
        return -1;
    }
};

// The selection holds admin plus three plain operators. Admin alone triggers the super-user
// message, so the count is one. Five rows minus the three deleted leaves two, admin and the
// unselected root2.
TEST_F(OperatorWindow, SuperUsersAreSkippedWithTheirMessageOnceEachAndTheOthersDeleted) {
    clickRow(rowOf("admin"));
    for (const char* code : {"zhang", "li", "wang"}) clickRow(rowOf(code), Qt::ControlModifier);
    button("btn_delete")->click();
    const auto texts = shownTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "系统超级用户不能被删除"), 1);
    EXPECT_EQ(dataRows(), 2);
    EXPECT_NE(rowOf("admin"), -1);
    EXPECT_NE(rowOf("root2"), -1);
    // Counting the server's table shows the deletes were stored, not only removed from the grid.
    EXPECT_EQ(rows("select code from sm_opr")->recordCount(), 2u);
}

TEST_F(OperatorWindow, EditingASuperUserKeepsTypeAndPassword) {
    const auto before = rows("select passwd, oprtype from sm_opr where code = 'admin'");
    clickRow(rowOf("admin"));
    // The handler must be registered before the click that raises the modal dialog. It changes
    // only tel, so any change to passwd or oprtype would have to come from the window itself.
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        ASSERT_EQ(dialog->Edits().size(), 11u);
        dialog->Edit("tel")->setValue(Variant(std::string("010-1234")));
        dialog->OkButton()->click();
    });
    button("btn_update")->click();
    const auto after = rows("select passwd, oprtype, tel from sm_opr where code = 'admin'");
    EXPECT_EQ(after->value("tel").toText(), "010-1234");
    EXPECT_EQ(after->value("oprtype").toText(), "超户");
    EXPECT_EQ(after->value("passwd").toText(), before->value("passwd").toText());
    EXPECT_EQ(gridValue(rowOf("admin"), "tel").toText(), "010-1234");
}

TEST_F(OperatorWindow, TheRightsButtonAndTheDoubleClickOpenTheRightsWindowForTheOperator) {
    RegisterClass("Tfrm_sm_opr_subsystem_mtn", [](QWidget* owner) -> QWidget* { return new RightsWindowStandIn(owner); });
    RightsWindowStandIn::opened = 0;
    // Row index dataRows() is the empty row after the last operator; with no rid, neither the
    // rights button nor a double click may open anything.
    clickRow(dataRows());
    EXPECT_FALSE(button("btn_role")->isEnabled());
    clickRow(dataRows(), Qt::NoModifier, /*twice=*/true);
    EXPECT_EQ(RightsWindowStandIn::opened, 0) << "the empty row opens nothing";

    const int row = rowOf("li");
    clickRow(row);
    clickRow(row, Qt::NoModifier, /*twice=*/true);
    EXPECT_EQ(window()->CurRid(), gridValue(row, "rid").toInt32());
    EXPECT_EQ(RightsWindowStandIn::opened, 1);
    EXPECT_EQ(RightsWindowStandIn::lastOpr, gridValue(row, "rid").toInt32());
    TOvParameters bag;
    bag.SetData(global());
    EXPECT_EQ(RightsWindowStandIn::lastSession, bag.GetParam("Session").toText());
    button("btn_role")->click();
    // The button opens the window a second time for the same operator, so the count rises from 1
    // to 2.
    EXPECT_EQ(RightsWindowStandIn::opened, 2);
}

TEST_F(OperatorWindow, TheRightsWindowFromTheDesktopsOperatorWindowHasItsCaptionAndEveryFrameTheProgramsIcon) {
    Tfrm_DeskTop desktop(*session);
    desktop.show();
    desktop.InitAfterLogin();
    // The N_Right menu action opens the operator window inside an MDI frame; processEvents lets
    // that opening finish before the lookups below.
    desktop.findChild<QAction*>(QStringLiteral("N_Right"))->trigger();
    QApplication::processEvents();
    auto* operators = desktop.findChild<Tfrm_sm_opr_mtn*>();
    ASSERT_NE(operators, nullptr);
    auto* frame = qobject_cast<QMdiSubWindow*>(operators->parentWidget());
    ASSERT_NE(frame, nullptr);
    // Without an icon of its own a frame shows the class library's logo.
    EXPECT_FALSE(frame->windowIcon().isNull());
    TOVDBGrids* list = operators->Grid();
    ASSERT_TRUE(list->Locate(QStringLiteral("sm_opr_code"), Variant(std::string("li"))));
    // Finds the first visible column so that the computed cell rectangle is on screen and can be
    // clicked.
    int column = 0;
    while (list->isColumnHidden(column)) ++column;
    // The cell's centre is worked out once and reused for the single click here and for the double
    // click in the openings table.
    const QRect cell = list->visualRect(list->model()->index(list->_row() - 1, column));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_TRUE(operators->Button("btn_role")->isEnabled());

    struct Opening {
        const char* what;
        std::function<void()> open;
    };
    const Opening openings[] = {
        {"权限", [&] { operators->Button("btn_role")->click(); }},
        {"a double click on the operator",
         [&] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center()); }},
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.what);
        // The flag shows that the modal handler really ran for this opening; without it, an
        // opening that never raised a window would pass silently.
        bool seen = false;
        whenModal<Tfrm_sm_opr_subsystem_mtn>([&](Tfrm_sm_opr_subsystem_mtn* rights) {
            seen = true;
            EXPECT_EQ(rights->windowTitle(), QStringLiteral("人员 - 子系统维护"));
            EXPECT_FALSE(rights->windowIcon().isNull());
            rights->close();
        });
        opening.open();
        EXPECT_TRUE(seen);
    }
}

TEST_F(OperatorWindow, TheQueryDialogIsExportedByNameAndReturnsWhatWasTyped) {
    using Query = int (*)(const Variant&, Variant&);
    using Version = void (*)(std::string&);
    // RTLD_DEFAULT searches the program and the libraries already loaded, so the dialog must be
    // exported under this plain C name.
    auto query = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "sm_opr_gbf"));
    auto version = reinterpret_cast<Version>(dlsym(RTLD_DEFAULT, "sm_opr_gbf_getversion"));
    ASSERT_NE(query, nullptr);
    ASSERT_NE(version, nullptr);
    std::string text;
    version(text);
    EXPECT_EQ(text, "V1.0.0");

    struct Row {
        const char* what;
        const char* code;
        bool ok;
        int result;
        int keys;
    };
    // The result is 1 for OK and 2 for cancel. The key count is 0 when nothing was typed and 1
    // when a code was typed, while -1 marks the cancel case, whose params must come back
    // untouched.
    for (const Row row : {Row{"both empty", "", true, 1, 0}, Row{"login name", "zh", true, 1, 1},
                          Row{"cancelled", "zh", false, 2, -1}}) {
        SCOPED_TRACE(row.what);
        whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("查人员"));
            EXPECT_EQ(dialog->objectName(), QStringLiteral("frm_sm_opr_gbf"));
            // Only the first edit is filled, and only when the code is non-empty, so the "both
            // empty" case leaves every edit blank.
            if (*row.code) dialog->Edits().at(0).setValue(Variant(std::string(row.code)));
            (row.ok ? dialog->OkButton() : dialog->CancelButton())->click();
        });
        Variant params(std::string("unchanged"));
        EXPECT_EQ(query(Variant(std::string("查人员")), params), row.result);
        if (row.keys < 0) {
            EXPECT_EQ(params.toText(), "unchanged");
            continue;
        }
        TOvParameters bag;
        bag.SetData(params);
        EXPECT_EQ(bag.ParamCount(), row.keys);
        if (row.keys) {
            EXPECT_EQ(bag.GetParam("code").toText(), row.code);
        }
    }
}

TEST_F(OperatorWindow, PrintingTheListToPdfShowsEveryOperator) {
    window()->btn_print_OnDropDown(0);
    ASSERT_NE(window()->Report()->LastPreview(), nullptr);
    const auto pdf = folder() / "operators.pdf";
    // The recorder answers the save prompt with this path, so the export writes into the test's
    // folder.
    recorder->answerText(pdf.string());
    ASSERT_TRUE(window()->Report()->LastPreview()->ExportPdf());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = pdfText(pdf);
    // "合计 5 人" matches the five operators that SetUp checked.
    for (const char* expected : {"人员一览表", "澄岳信息技术有限公司", "系统管理员", "张三", "李四", "王五", "合计 5 人"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    delete window()->Report()->LastPreview();
}

}  // namespace

#include "opr_mtn_test.moc"
