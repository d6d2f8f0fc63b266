// The operator rights window against a real server, in this process on SQLite and through
// orvex-host on PostgreSQL: the tree it builds from the subsystems and the rights that its clicks
// and its opening store on the server.
#include <QLabel>
#include <QMetaObject>
#include <QTimer>

#include <map>
#include <set>

#include "client/controls/ovcheckboxtreeview.h"
#include "client/forms/application.h"
#include "client/forms/ovprogressbar.h"
#include "client/sm/sm_opr_subsystem_mtn_frm.h"
#include "platform/ado/connection_string.h"
#include "tests/client/desktop/desktop_fixture.h"

using orvex::Variant;

namespace {

// The subsystem tree of every test, listed by orderno: "借阅" (5) comes before its parent "档案" (6).
//   系统管理 ── 人员
//           └─ 权限 ── 子权限
//   档案 ── 借阅
//       └─ 归还
struct Subsystem {
    const char* name;
    int orderno;
    const char* parent;
};
const Subsystem kSubsystems[] = {
    {"系统管理", 1, nullptr}, {"人员", 2, "系统管理"}, {"权限", 3, "系统管理"}, {"子权限", 4, "权限"},
    {"档案", 6, nullptr},     {"借阅", 5, "档案"},     {"归还", 7, "档案"},
};

using Names = std::set<std::string>;

// The window's progress texts while a walk lets the messages run: hint and node name per sighting.
class ProgressWatch {
public:
    ProgressWatch() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<TOvProgressForm*>(widget); form && form->isVisible())
                    seen.insert({form->lbhit->text().toStdString(), form->lbpro->text().toStdString()});
        });
        timer_.start();
    }
    std::set<std::pair<std::string, std::string>> seen;

private:
    QTimer timer_;
};

class RightsWindowTest : public DesktopTest {
protected:
    // The subsystems and the operator 张三 in the database of the connection.
    void fillDatabase(const std::string& connection) {
        database_ = connection;
        orvex::ado::Connection db(connection);
        db.open();
        for (const Subsystem& s : kSubsystems) {
            const int pid = s.parent ? rid(db, "sm_subsystem", s.parent) : 0;
            db.execute("insert into sm_subsystem(orderno,pid,name) values(:H_orderno,:H_pid,:H_name)",
                       {{"H_orderno", Variant(s.orderno)}, {"H_pid", Variant(pid)}, {"H_name", Variant(s.name)}});
        }
        db.executeRaw("insert into sm_opr(orderno,code,name,passwd,oprtype) values(3,'zhang','张三','','操作员')");
        zhang_ = rid(db, "sm_opr", "张三");
    }

    static int rid(orvex::ado::Connection& db, const char* table, const std::string& name) {
        auto rows = db.query(std::string("select rid from ") + table + " where name=:H_name", {{"H_name", Variant(name)}});
        return rows->recordCount() ? rows->cell(0, 0).toInt32() : 0;
    }

    // Grants of 张三 as stored, by subsystem name, each with its count of rows.
    std::map<std::string, int> storedRows() const {
        orvex::ado::Connection db(database_);
        db.open();
        auto rows = db.query(
            "select s.name from sm_opr_subsystem r join sm_subsystem s on s.rid=r.subsystemid where r.opr=:H_opr",
            {{"H_opr", Variant(zhang_)}});
        std::map<std::string, int> names;
        for (std::size_t i = 0; i < rows->recordCount(); ++i) ++names[rows->cell(i, 0).toText()];
        return names;
    }
    Names stored() const {
        Names names;
        for (const auto& [name, count] : storedRows()) names.insert(name);
        return names;
    }
    void grantDirectly(const std::string& subsystem) {
        orvex::ado::Connection db(database_);
        db.open();
        db.execute("insert into sm_opr_subsystem(orderno,opr,subsystemid) values(1,:H_opr,:H_sub)",
                   {{"H_opr", Variant(zhang_)}, {"H_sub", Variant(rid(db, "sm_subsystem", subsystem))}});
    }

    // The window for 张三 as the operator window opens it: by the agreed invokable SetOpr.
    std::unique_ptr<Tfrm_sm_opr_subsystem_mtn> open(const Variant& global) {
        auto window = std::make_unique<Tfrm_sm_opr_subsystem_mtn>();
        window->SetGlobalParamstr(global);
        EXPECT_TRUE(QMetaObject::invokeMethod(window.get(), "SetOpr", Q_ARG(int, zhang_)));
        EXPECT_TRUE(window->InitForm());
        window->show();
        return window;
    }

    static TOvTreeNode* node(Tfrm_sm_opr_subsystem_mtn& window, const std::string& name) {
        for (int i = 0; i < window.tree_subsystem->NodeCount(); ++i)
            if (window.tree_subsystem->NodeAt(i)->Text().toStdString() == name) return window.tree_subsystem->NodeAt(i);
        ADD_FAILURE() << "no node " << name;
        return nullptr;
    }
    static Names checked(Tfrm_sm_opr_subsystem_mtn& window) {
        Names names;
        for (int i = 0; i < window.tree_subsystem->NodeCount(); ++i)
            if (window.tree_subsystem->GetChecked(i) == 2) names.insert(window.tree_subsystem->NodeAt(i)->Text().toStdString());
        return names;
    }
    // A click on the node's box, as the user gives it.
    static void click(Tfrm_sm_opr_subsystem_mtn& window, TOvTreeNode* node) {
        window.tree_subsystem->scrollToItem(node);
        QTest::mouseClick(window.tree_subsystem->viewport(), Qt::LeftButton, {},
                          window.tree_subsystem->StateRect(node).center());
    }
    // Space on the node made current.
    static void space(Tfrm_sm_opr_subsystem_mtn& window, TOvTreeNode* node) {
        window.tree_subsystem->setCurrentItem(node);
        QTest::keyClick(window.tree_subsystem, Qt::Key_Space);
    }

    // The cascade the window stores, run the same on each server.
    void runCascade(const Variant& global) {
        auto window = open(global);
        EXPECT_TRUE(checked(*window).empty()) << "an operator with no rights";

        // A leaf, clicked: it and its ancestors, without a progress window.
        {
            ProgressWatch watch;
            click(*window, node(*window, "子权限"));
            EXPECT_EQ(stored(), (Names{"子权限", "权限", "系统管理"}));
            EXPECT_TRUE(watch.seen.empty());
        }
        EXPECT_EQ(checked(*window), (Names{"子权限", "权限", "系统管理"}));

        // A middle node, by Space: it and its subtree go, its ancestors stay.
        space(*window, node(*window, "权限"));
        EXPECT_EQ(stored(), (Names{"系统管理"}));
        EXPECT_EQ(checked(*window), (Names{"系统管理"}));

        // A node with children, by Space: the whole subtree, each name in the progress window.
        {
            ProgressWatch watch;
            space(*window, node(*window, "档案"));
            EXPECT_EQ(stored(), (Names{"系统管理", "档案", "借阅", "归还"}));
            for (const char* name : {"档案", "借阅", "归还"})
                EXPECT_TRUE(watch.seen.count({"正在授权，请稍候...", name})) << name;
        }
        // Unchecking it shows the revoking hint.
        {
            ProgressWatch watch;
            space(*window, node(*window, "档案"));
            EXPECT_EQ(stored(), (Names{"系统管理"}));
            EXPECT_TRUE(watch.seen.count({"正在取消授权，请稍候...", "借阅"}));
        }
        window.reset();

        // Opening for an operator who holds only a leaf stores its ancestors and shows them checked.
        grantDirectly("借阅");
        window = open(global);
        EXPECT_EQ(stored(), (Names{"系统管理", "借阅", "档案"}));
        EXPECT_EQ(checked(*window), (Names{"系统管理", "借阅", "档案"}));

        // A node granted on the server behind the window's back is stored only once.
        grantDirectly("归还");
        click(*window, node(*window, "归还"));
        EXPECT_EQ(storedRows()["归还"], 1);
        EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    }

    int zhang_ = 0;

private:
    std::string database_;
};

TEST_F(RightsWindowTest, BuildsTheTreeInOrdernoOrderWithParentsListedAfterTheirChildren) {
    fillDatabase(connectionString());
    auto window = open(loggedIn().GlobalParams().GetData());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("人员 - 子系统维护"));
    TOvCheckBoxTreeView& tree = *window->tree_subsystem;
    EXPECT_EQ(tree.parentWidget(), window->Panel1);
    const auto children = [](QTreeWidgetItem* item) {
        std::vector<std::string> names;
        for (int i = 0; i < item->childCount(); ++i) names.push_back(item->child(i)->text(0).toStdString());
        return names;
    };
    EXPECT_EQ(children(tree.invisibleRootItem()), (std::vector<std::string>{"系统管理", "档案"}));
    EXPECT_EQ(children(node(*window, "系统管理")), (std::vector<std::string>{"人员", "权限"}));
    EXPECT_EQ(children(node(*window, "权限")), (std::vector<std::string>{"子权限"}));
    EXPECT_EQ(children(node(*window, "档案")), (std::vector<std::string>{"借阅", "归还"}));
    EXPECT_EQ(tree.Selected(), tree.NodeAt(0));
    Variant result;
    window->GetResultParamstr(result);
    TOvParameters answer;
    answer.SetData(result);
    EXPECT_EQ(answer.GetParam("NewRid").toInt32(), 0);
}

TEST_F(RightsWindowTest, GrantsAndRevokesAtOnceOnTheServerInProcess) {
    fillDatabase(connectionString());
    runCascade(loggedIn().GlobalParams().GetData());
}

TEST_F(RightsWindowTest, GrantsAndRevokesAtOnceThroughTheHostOnPostgreSQL) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    auto database = orvex::ado::ConnectionString::parse(server);
    database.setValue("Initial Catalog", "orvex_rights" + std::to_string(::getpid()));
    createDatabase(database.toString());
    fillDatabase(database.toString());
    std::unique_ptr<HostProcess> host = startHost(database.toString());
    becomeClientOf(host->address());
    runCascade(loggedIn().GlobalParams().GetData());
}

TEST_F(RightsWindowTest, AFailedReadOfTheSubsystemsSaysSoAndLeavesTheTreeEmpty) {
    fillDatabase(connectionString());
    const Variant global = loggedIn().GlobalParams().GetData();
    // The server's read fails: the subsystems' table is not where it looks.
    const auto renameTable = [this](const char* from, const char* to) {
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw(std::string("alter table ") + from + " rename to " + to);
    };
    renameTable("sm_subsystem", "sm_subsystem_away");
    auto window = open(global);
    renameTable("sm_subsystem_away", "sm_subsystem");
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown().back().text, "取数据集错误");
    EXPECT_EQ(shown().back().kind, orvex::ui::DialogKind::mtError);
    EXPECT_EQ(window->tree_subsystem->NodeCount(), 0);
    EXPECT_TRUE(stored().empty());
}

TEST_F(RightsWindowTest, AnEndedSessionStopsTheLoadAtItsFirstReadWithOneMessage) {
    fillDatabase(connectionString());
    TOvParameters global;
    global.SetData(loggedIn().GlobalParams().GetData());
    global.SetParam("Session", Variant("expired"));
    // The refusal ends the window's preparation; whoever opened it reports it once.
    orvex::client::Guarded([&] { open(global.GetData()); });
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"会话无效或已过期，请重新登录"});
    EXPECT_TRUE(stored().empty());
}

}  // namespace
