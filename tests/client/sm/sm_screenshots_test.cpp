// Pictures of the rights window and the glossary window with some data, for review under a
// virtual X server: ORVEX_SHOTS=<folder> xvfb-run -a sm_rights_tests --gtest_filter='sm.Screenshots*'
// writes opr_subsystem_mtn.png and glossary_desc_mtn.png there. Without ORVEX_SHOTS it is skipped.
#include <QPixmap>
#include <QScreen>

#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/ovedit.h"
#include "client/sm/sm_glossary_desc_mtn_frm.h"
#include "client/sm/sm_opr_subsystem_mtn_frm.h"
#include "tests/client/desktop/desktop_fixture.h"

using orvex::Variant;

namespace {

// Seeds a test database with subsystems, one operator, his rights and glossary entries, then opens
// the rights window and the glossary window with the logged-in global parameters and saves a
// picture of each into the ORVEX_SHOTS folder. shoot shows and raises a window, waits 200 ms so it
// can paint, and grabs it from the screen. If that grab is null or under 10 pixels wide, it
// renders the widget itself instead.
void shoot(QWidget& window, const std::string& file) {
    window.show();
    window.raise();
    QTest::qWait(200);
    QPixmap picture = window.screen()->grabWindow(window.winId());
    if (picture.isNull() || picture.width() < 10) picture = window.grab();
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
}

class Screenshots : public DesktopTest {};

TEST_F(Screenshots, RightsAndGlossaryWindows) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    // An empty value is treated like an unset one, since no folder path could be built from it.
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    {
        // The block ends the connection's lifetime once the rows are inserted, before either
        // window opens.
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw(
            "insert into sm_subsystem(orderno,pid,name) values(1,0,'系统管理'),(2,1,'人员维护'),(3,1,'参数设置'),"
            "(4,0,'档案管理'),(5,4,'案卷维护'),(6,4,'借阅登记'),(7,4,'借阅历史'),(8,0,'通讯录')");
        db.executeRaw("insert into sm_opr(orderno,code,name,passwd,oprtype) values(3,'zhang','张三','','操作员')");
        // These rights use operator 2, the same id SetOpr(2) loads below, with subsystems 2, 5 and
        // 6.
        db.executeRaw("insert into sm_opr_subsystem(orderno,opr,subsystemid) values(1,2,2),(2,2,5),(3,2,6)");
        db.executeRaw(
            "insert into sm_glossary_desc(orderno,glossarytype,name,selected) values(1,'爱好','围棋','未选中'),"
            "(2,'爱好','象棋','未选中'),(3,'爱好','书法','选中'),(4,'爱好','游泳','未选中')");
    }
    const Variant global = loggedIn().GlobalParams().GetData();

    Tfrm_sm_opr_subsystem_mtn rights;
    // The parameters and the operator are set before InitForm.
    rights.SetGlobalParamstr(global);
    rights.SetOpr(2);
    rights.InitForm();
    rights.tree_subsystem->setCurrentItem(rights.tree_subsystem->NodeAt(4));
    shoot(rights, std::string(folder) + "/opr_subsystem_mtn.png");

    Tfrm_sm_glossary_desc_mtn glossary;
    glossary.SetGlobalParamstr(global);
    TOvParameters call;
    // The type 爱好 matches the four glossary rows inserted above, so the grid has rows to show.
    call.SetParam("glossarytype", Variant("爱好"));
    glossary.SetCallParamstr(call.GetData());
    glossary.InitForm();
    glossary.SelectRow(1);
    shoot(glossary, std::string(folder) + "/glossary_desc_mtn.png");
}

}  // namespace
