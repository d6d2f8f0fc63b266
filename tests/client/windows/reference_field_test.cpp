// A reference column in a declared window, on SQLite in this process and on PostgreSQL through
// orvex-host: a number no operator has, typed into the dialog's field, is refused naming the
// field as the dialog shows it and the number typed, before the operators' own not-found message;
// nothing is stored. Rows are read back by the database's own client (sqlite3, psql).
#include "client/calls/cio_sm_partaker.h"
#include "client/forms/callpgmfrm.h"
#include "client/windows/maintenance_window_over.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

// The address book declared as a newcomer declares a table with a reference to operators: its
// creator typed as an operator's number.
class TypedCreatorWindow : public MaintenanceWindowOver<Tcio_sm_partaker> {
public:
    explicit TypedCreatorWindow(QWidget* owner = nullptr) : MaintenanceWindowOver(declaration(), owner) {}

private:
    static WindowDeclaration declaration() {
        WindowDeclaration d;
        d.table = "sm_partaker";
        d.entityCaption = "联系人";
        d.formCaption = "通讯录维护";
        d.buttons = ButtonInsert | ButtonUpdate | ButtonExit;
        d.edits = {PlainEdit("name", "名称", 30).Required(), IntegerEdit("creator", "创建人")};
        return d;
    }
};

class ReferenceField : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        RegisterClass(QStringLiteral("TypedCreatorWindow"), [](QWidget* owner) -> QWidget* { return new TypedCreatorWindow(owner); });
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, ReferenceField, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// The administrator, whose 修改 keeps the creator sent, gives a contact to operator 999999.
TEST_P(ReferenceField, ANumberNoOperatorHasIsRefusedNamingTheFieldAndTheNumberTyped) {
    TOvParameters session;
    session.SetData(global());
    const Variant me = session.GetParam("Opr");
    run("insert into sm_partaker(orderno, name, creator) values(1, '甲', :creator)", {{"creator", me}});
    ASSERT_NE(open(QStringLiteral("TypedCreatorWindow")), nullptr);
    ASSERT_EQ(dataRows(), 1);
    clickRow(0);
    recorder->clear();
    bool stayed = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        QWidget* creator = dialog->Edit("creator")->control();
        creator->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(creator, Qt::Key_A, Qt::ControlModifier);
        type(creator, QStringLiteral("999999"));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        stayed = dialog->isVisible();
        if (const std::vector<std::string> told = shownTexts(); !told.empty())
            shootNoticeIfAsked(*dialog, told.back(), "reference_field_refused");
        if (stayed) dialog->CancelButton()->click();
    });
    QTest::mouseClick(button("btn_update"), Qt::LeftButton);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"[通讯录(sm_partaker)]的[创建人]字段的值[999999]：按照主键进行[人员(sm_opr)]"
                                                     "的记录定位时，未定位到记录，可能记录已被别人删除!"});
    EXPECT_TRUE(stayed) << "the dialog stays open for the number to be corrected";
    EXPECT_EQ(toolAnswer("select creator from sm_partaker where name = '甲'"), me.toText()) << "nothing written";
}

}  // namespace
