// The desktop under faults, opened as the user opens it on the network edition: the desktop main
// window over a real orvex-host on PostgreSQL, its windows opened from its tool bar, driven by
// mouse and key events through the program's own application object. The host stopped under the
// dossier window and the address book, PostgreSQL cut off under the host (a relay the test closes,
// so the host's connections fail as they do when the server stops), and the session ended by a
// password change elsewhere: each user action tells one message for one cause, writes nothing
// half, leaves the desktop running, and works again once the cause is gone.
#include <functional>
#include <memory>

#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QScreen>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>

#include "client/calls/client_object.h"
#include "client/calls/cio_sm_opr.h"
#include "client/controls/ovedit.h"
#include "client/controls/qt_ui_service.h"
#include "client/desktop/desktop.h"
#include "client/desktop/login_frm.h"
#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "client/do/do_interior_dialogs.h"
#include "client/forms/application.h"
#include "client/windows/query_dialog.h"
#include "platform/ado/connection_string.h"
#include "tests/client/windows/window_fixture.h"
#include "tests/platform/round_trip_relay.h"

using orvex::Variant;

namespace {

// A relay on 127.0.0.1 to the database server. Closing it refuses new connections and cuts the
// relayed ones, which is what a client of a stopped server meets; opening it listens again on the
// same port.
class DatabaseGate {
public:
    explicit DatabaseGate(int serverPort) : serverPort_(serverPort) { open(); }

    int port() const { return port_; }

    void open() {
        relay_ = std::make_unique<RoundTripRelay>(serverPort_, port_);
        port_ = relay_->port();
    }
    void close() { relay_.reset(); }

private:
    const int serverPort_;
    int port_ = 0;
    std::unique_ptr<RoundTripRelay> relay_;
};

// The cases' steps work on the fixture from outside it: its helpers are public.
class DesktopFaultsTest : public WindowTest {
public:
    using WindowTest::hostRunning;
    void SetUp() override {
        WindowTest::SetUp();
        const char* server = std::getenv("ORVEX_TEST_PG");
        if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        const std::string source = orvex::ado::ConnectionString::parse(server).value("Data Source");
        gate_ = std::make_unique<DatabaseGate>(std::stoi(source.substr(source.rfind(':') + 1)));
        ASSERT_TRUE(startServer(Backend::PostgresThroughHost));
        desktop_ = std::make_unique<Tfrm_DeskTop>(*session);
        desktop_->show();
        desktop_->InitAfterLogin();
        QApplication::processEvents();
    }
    void TearDown() override {
        desktop_.reset();
        WindowTest::TearDown();
        gate_.reset();
    }
    // The host reaches PostgreSQL through the gate.
    std::string hostDatabase(const std::string& database) override {
        auto relayed = orvex::ado::ConnectionString::parse(database);
        relayed.setValue("Data Source", "127.0.0.1:" + std::to_string(gate_->port()));
        return relayed.toString();
    }

    // Until the returned timer goes: a modal dialog other than a message box sets `opened` and is
    // rejected.
    static std::unique_ptr<QTimer> watchForDialog(bool& opened) {
        auto watch = std::make_unique<QTimer>();
        watch->setInterval(10);
        QObject::connect(watch.get(), &QTimer::timeout, [&opened] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && !qobject_cast<QMessageBox*>(dialog)) {
                opened = true;
                dialog->reject();
            }
        });
        watch->start();
        return watch;
    }

    // What the user reads when the host cannot be reached.
    std::string lost() const {
        return "连接" + session->GlobalParams().GetParam("Server").toText() + "失败,请检查网络连接情况";
    }
    // What the user may read of a save whose host stopped: the connection failure, or, when the
    // desktop's connection to the stopped host still looked open so that the save may have left,
    // that the save may or may not have been stored (the test then finds it was not).
    bool toldLostOrOutcomeUnknown(const std::string& text) const {
        const std::string unknown =
            orvex::client::saveOutcomeUnknownText(session->GlobalParams().GetParam("Server").toText());
        return text == lost() || text.rfind(unknown, 0) == 0;
    }

    // Opens the window of the desktop's tool button with a mouse click, as the user does; the
    // window of that class in the MDI area.
    template <class W>
    W* openFromToolBar(const char* button) {
        auto* tool = desktop_->findChild<QToolButton*>(QString::fromLatin1(button));
        EXPECT_NE(tool, nullptr) << button;
        if (!tool) return nullptr;
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
        return desktop_->MdiArea()->findChild<W*>();
    }
    void closeWindows() {
        for (QMdiSubWindow* frame : desktop_->MdiArea()->subWindowList()) frame->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    static void click(QWidget* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Every row of the dossier tables, as text: what a failed action must leave as it was.
    std::string dossierTables() {
        std::string all;
        for (const char* table : {"do_dossier_catalog", "do_interior_catalog", "do_interior_his", "sm_partaker"}) {
            auto set = rows(std::string("select * from ") + table + " order by rid");
            for (std::size_t row = 0; row < set->recordCount(); ++row) {
                all += table;
                for (std::size_t field = 0; field < set->fieldCount(); ++field) all += "|" + set->cell(row, field).toText();
                all += "\n";
            }
        }
        return all;
    }
    std::int32_t count(const std::string& sql) { return rows(sql)->cell(0, 0).toInt32(); }

    void waitForHost() {
        const std::string address = session->GlobalParams().GetParam("Server").toText();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            try {
                Tcio_sm_opr probe(address);
                return;
            } catch (const orvex::com::ComError&) {
                QTest::qWait(50);
            }
        }
        FAIL() << "the host did not come back";
    }

    std::int32_t addDossier(const std::string& name, const std::string& fnumber) {
        run("insert into do_dossier_catalog(orderno,name,fnumber,dotype,descr) values(:H_o,:H_n,:H_f,'','备注')",
            {{"H_o", Variant(++orderno_)}, {"H_n", Variant(name)}, {"H_f", Variant(fnumber)}});
        return rows("select rid from do_dossier_catalog where fnumber = :H_f", {{"H_f", Variant(fnumber)}})
            ->value("rid")
            .toInt32();
    }
    void addFile(const std::string& name, const std::string& fnumber, std::int32_t dossier, bool lent = false) {
        run("insert into do_interior_catalog(orderno,name,fnumber,dossier,fstate) values(:H_o,:H_n,:H_f,:H_d,'未借')",
            {{"H_o", Variant(++orderno_)}, {"H_n", Variant(name)}, {"H_f", Variant(fnumber)}, {"H_d", Variant(dossier)}});
        if (!lent) return;
        run("insert into do_interior_his(orderno,fntimes,fnumber,fjdate,fjperson,fjdescr,fjends,fjbdate,bkstatus,fdate,"
            "fbperson,ovstatus,ovdates) values(:H_o,1,:H_f,'2026-12-01','张三','',10,'2026-12-11','否','','','否',0)",
            {{"H_o", Variant(++orderno_)}, {"H_f", Variant(fnumber)}});
        run("update do_interior_catalog set finter = (select rid from do_interior_his where fnumber = :H_f), "
            "fstate = '已借', ftimes = 1 where fnumber = :H_f",
            {{"H_f", Variant(fnumber)}});
    }
    std::string fileState(const std::string& fnumber) {
        return rows("select fstate from do_interior_catalog where fnumber = :H_f", {{"H_f", Variant(fnumber)}})
            ->value("fstate")
            .toText();
    }
    static void tick(TOVDBGrids* grid, const char* field, const std::string& value) {
        ASSERT_TRUE(grid->Locate(QString::fromLatin1(field), Variant(value))) << value;
        grid->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
    }
    static void pick(TOVDBGrids* grid, const char* field, const Variant& value) {
        ASSERT_TRUE(grid->Locate(QString::fromLatin1(field), value)) << value.toText();
        grid->set_RowIsEmpty(false);
        QApplication::processEvents();
    }
    // Fills the dialog's edits and presses its OK button; a dialog still open afterwards (the
    // call failed, or the pattern keeps its insert dialog open for the next row) is cancelled.
    static void fillAndConfirm(TMaintenanceDialog* dialog, const std::vector<std::pair<const char*, Variant>>& values) {
        for (const auto& [column, value] : values) dialog->Edit(column)->setValue(value);
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        QApplication::processEvents();
        if (dialog->isVisible()) dialog->CancelButton()->click();
    }

    // With ORVEX_SHOTS=<folder> (under xvfb-run), a picture of the whole screen as
    // <folder>/<name>.png for review; nothing otherwise.
    static void shootScreen(const std::string& name) {
        const char* folder = std::getenv("ORVEX_SHOTS");
        if (folder == nullptr || *folder == '\0') return;
        QApplication::processEvents();
        EXPECT_TRUE(QApplication::primaryScreen()->grabWindow(0).save(
            QString::fromStdString(std::string(folder) + "/" + name + ".png")));
    }
    // With ORVEX_SHOTS set, each message recorded from now on is also shown in the program's own
    // message box, and the screen with it is taken as <name>.png before the box is closed.
    void shootMessages(const std::string& name) {
        const char* folder = std::getenv("ORVEX_SHOTS");
        if (folder == nullptr || *folder == '\0') return;
        recorder->onShown([name](const orvex::ui::RecordingUiService::Shown& shown) {
            if (shown.request != orvex::ui::RecordingUiService::Request::MessageBox) return;
            QTimer::singleShot(300, [name] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                shootScreen(name);
                box->buttons().first()->click();
            });
            QtUiService().messageBox(shown.caption, shown.text, shown.flags);
        });
    }

    // The super user logs in on another computer and changes his password there to the new one:
    // every other session of his ends, this desktop's too.
    void endSessionElsewhere(const std::string& newPassword) {
        const std::string address = session->GlobalParams().GetParam("Server").toText();
        Tcio_sm_opr other(address);
        TOvParameters global;
        global.SetData(session->GlobalParams().GetData());
        TOvParameters login;
        login.SetParam("loginname", Variant(std::string("admin")));
        login.SetParam("passwd", Variant(session->Mystery().ScramblePassword(kAdminPassword)));
        std::int32_t rstno = 0;
        std::string rststr;
        Variant rstrs;
        ASSERT_EQ(other.Login(global.GetData(), login.GetData(), rstno, rststr, rstrs), 1) << rststr;
        global.SetParam("Session", rstrs.recordset()->value("session"));
        TOvParameters change;
        change.SetParam("oldpasswd", Variant(session->Mystery().ScramblePassword(kAdminPassword)));
        change.SetParam("newpasswd", Variant(session->Mystery().ScramblePassword(newPassword)));
        ASSERT_EQ(other.ChgPasswd(global.GetData(), change.GetData(), rstno, rststr, rstrs), 1) << rststr;
    }

    std::unique_ptr<DatabaseGate> gate_;
    std::unique_ptr<Tfrm_DeskTop> desktop_;
    std::int32_t orderno_ = 0;
};

// One action of a window: what it needs in the database, how the user does it, the messages it
// shows while the host is stopped (besides the connection message, a question it asks first),
// and how its effect is seen once the host is back.
struct DossierAction {
    const char* what;
    std::function<void(DesktopFaultsTest&)> prepare;
    std::function<void(DesktopFaultsTest&, Tfrm_do_dossier_catalog_mtn*)> act;
    std::vector<std::string> shownBefore;  // messages before the connection message
    int connectionMessages;  // one per user step that reaches the host
    std::function<bool(DesktopFaultsTest&)> done;
};

}  // namespace

// Every action of the dossier window and the pattern's insert, update, delete with the host
// stopped: one connection message for each step of the user, nothing written, the desktop and
// its window still there; with the host back, the same action does its work.
TEST_F(DesktopFaultsTest, EachDossierWindowActionWithTheHostStoppedTellsOnceWritesNothingAndWorksWhenItIsBack) {
    using F = DesktopFaultsTest;
    using W = Tfrm_do_dossier_catalog_mtn;
    const DossierAction actions[] = {
        {"借阅: a date typed, Tab to the borrower, then 确定",
         [](F& t) { t.addFile("借的文", "L-1", t.addDossier("借卷", "L")); },
         [](F& t, W* w) {
             tick(w->FileGrid(), "do_interior_catalog_name", "借的文");
             // The window reads the ticked files as stored first: with the host stopped, no dialog.
             if (t.hostRunning()) whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
                 QWidget* date = dialog->Edit("fjdate")->control();
                 date->setFocus(Qt::MouseFocusReason);
                 type(date, QStringLiteral("2026-12-01"));
                 // Leaving the date enters the borrower, which offers its list's last value.
                 QTest::keyClick(date, Qt::Key_Tab);
                 QApplication::processEvents();
                 fillAndConfirm(dialog, {{"fjdate", Variant(std::string("2026-12-01"))},
                                         {"fjperson", Variant(std::string("王五"))},
                                         {"fjends", Variant(std::int32_t{30})}});
             });
             click(w->Button("btn_outreg"));
         },
         {}, 1, [](F& t) { return t.fileState("L-1") == "已借"; }},
        {"归还",
         [](F& t) { t.addFile("还的文", "R-1", t.addDossier("还卷", "R"), true); },
         [](F& t, W* w) {
             tick(w->FileGrid(), "do_interior_catalog_name", "还的文");
             if (t.hostRunning()) whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
                 fillAndConfirm(dialog, {{"fdate", Variant(std::string("2026-12-05"))}});
             });
             click(w->Button("btn_inreg"));
         },
         {}, 1, [](F& t) { return t.fileState("R-1") == "未借"; }},
        {"转移",
         [](F& t) { t.addFile("转的文", "T-1", t.addDossier("转卷", "T"), true); },
         [](F& t, W* w) {
             tick(w->FileGrid(), "do_interior_catalog_name", "转的文");
             if (t.hostRunning()) whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
                 fillAndConfirm(dialog, {{"fjdate", Variant(std::string("2026-12-02"))},
                                         {"fjperson", Variant(std::string("赵六"))},
                                         {"fjends", Variant(std::int32_t{5})}});
             });
             click(w->Button("btn_move"));
         },
         {}, 1,
         [](F& t) {
             return t.count("select count(*) from do_interior_his where fnumber = 'T-1' and fjperson = '赵六'") == 1;
         }},
        {"合并",
         [](F& t) {
             t.addDossier("并甲", "M-1");
             t.addDossier("并乙", "M-2");
         },
         [](F&, W* w) {
             tick(w->DossierGrid(), "do_dossier_catalog_name", "并甲");
             tick(w->DossierGrid(), "do_dossier_catalog_name", "并乙");
             whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
                 fillAndConfirm(dialog, {{"name", Variant(std::string("并后"))}, {"fnumber", Variant(std::string("M-9"))}});
             });
             click(w->Button("btn_hb"));
         },
         {}, 1,
         [](F& t) {
             return t.count("select count(*) from do_dossier_catalog where fnumber in ('M-1','M-2')") == 0 &&
                    t.count("select count(*) from do_dossier_catalog where fnumber = 'M-9'") == 1;
         }},
        {"销毁",
         [](F& t) { t.addDossier("毁卷", "D-1"); },
         [](F&, W* w) {
             tick(w->DossierGrid(), "do_dossier_catalog_name", "毁卷");
             click(w->Button("btn_delete"));
         },
         {"是否真的要销毁案卷?"}, 1,
         [](F& t) { return t.count("select count(*) from do_dossier_catalog where fnumber = 'D-1'") == 0; }},
        {"立卷: the dossier dialog's 增加",
         [](F&) {},
         [](F&, W* w) {
             whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
                 fillAndConfirm(dialog, {{"name", Variant(std::string("新卷"))}, {"fnumber", Variant(std::string("N-1"))}});
             });
             click(w->Button("btn_insert"));
         },
         {}, 1, [](F& t) { return t.count("select count(*) from do_dossier_catalog where fnumber = 'N-1'") == 1; }},
        {"属性: the dossier dialog's 修改",
         [](F& t) { t.addDossier("改卷", "U-1"); },
         [](F&, W* w) {
             pick(w->DossierGrid(), "do_dossier_catalog_name", Variant(std::string("改卷")));
             whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
                 fillAndConfirm(dialog, {{"descr", Variant(std::string("改过"))}});
             });
             click(w->Button("btn_update"));
         },
         {}, 1, [](F& t) { return t.count("select count(*) from do_dossier_catalog where descr = '改过'") == 1; }},
        {"组卷: the file dialog's 增加",
         [](F& t) { t.addDossier("组卷", "F"); },
         [](F&, W* w) {
             pick(w->DossierGrid(), "do_dossier_catalog_name", Variant(std::string("组卷")));
             whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
                 fillAndConfirm(dialog, {{"name", Variant(std::string("新文"))}, {"fnumber", Variant(std::string("F-1"))}});
             });
             click(w->Button("btn_fileadd"));
         },
         {}, 1, [](F& t) { return t.count("select count(*) from do_interior_catalog where fnumber = 'F-1'") == 1; }},
        {"修改: the file dialog's 修改",
         [](F& t) { t.addFile("改的文", "G-1", t.addDossier("改文卷", "G")); },
         [](F&, W* w) {
             pick(w->FileGrid(), "do_interior_catalog_name", Variant(std::string("改的文")));
             whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
                 fillAndConfirm(dialog, {{"duty", Variant(std::string("李四"))}});
             });
             click(w->Button("btn_fileupdate"));
         },
         {}, 1, [](F& t) { return t.count("select count(*) from do_interior_catalog where duty = '李四'") == 1; }},
        {"删除: the pattern's delete of a file",
         [](F& t) { t.addFile("删的文", "X-1", t.addDossier("删文卷", "X")); },
         [](F&, W* w) {
             pick(w->FileGrid(), "do_interior_catalog_name", Variant(std::string("删的文")));
             click(w->Button("btn_filedelete"));
         },
         {"*question*"}, 1,
         [](F& t) { return t.count("select count(*) from do_interior_catalog where fnumber = 'X-1'") == 0; }},
    };
    for (const DossierAction& action : actions) {
        SCOPED_TRACE(action.what);
        action.prepare(*this);
        auto* window = openFromToolBar<Tfrm_do_dossier_catalog_mtn>("sb_doss");
        ASSERT_NE(window, nullptr);
        // The action's dossier is the last one made: the files grid shows its files.
        pick(window->DossierGrid(), "do_dossier_catalog_rid",
             Variant(rows("select max(rid) from do_dossier_catalog")->cell(0, 0).toInt32()));
        const std::string before = dossierTables();

        stopHost();
        recorder->clear();
        action.act(*this, window);
        std::vector<std::string> texts = shownTexts();
        ASSERT_EQ(texts.size(), action.shownBefore.size() + static_cast<std::size_t>(action.connectionMessages))
            << testing::PrintToString(texts);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i < action.shownBefore.size()) {
                if (action.shownBefore[i] != "*question*") {
                    EXPECT_EQ(texts[i], action.shownBefore[i]);
                }
            } else {
                EXPECT_TRUE(toldLostOrOutcomeUnknown(texts[i])) << texts[i];
            }
        }
        EXPECT_EQ(dossierTables(), before);
        EXPECT_TRUE(desktop_->isVisible());
        EXPECT_EQ(desktop_->MdiArea()->findChild<Tfrm_do_dossier_catalog_mtn*>(), window);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

        restartHost();
        waitForHost();
        recorder->clear();
        action.act(*this, window);
        for (const std::string& text : shownTexts()) EXPECT_NE(text, lost());
        EXPECT_TRUE(action.done(*this)) << testing::PrintToString(shownTexts());
        closeWindows();
    }
}

// The address book's 查询 with the host stopped tells once and opens no dialog; with the host
// back it opens the query dialog.
TEST_F(DesktopFaultsTest, TheQueryWithTheHostStoppedTellsOnceAndOpensNoDialog) {
    auto* window = openFromToolBar<TPartsWindow>("sb_partaker");
    ASSERT_NE(window, nullptr);
    stopHost();
    recorder->clear();
    bool opened = false;
    const auto watch = watchForDialog(opened);
    click(window->Button("btn_query"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{lost()});
    EXPECT_FALSE(opened);
    EXPECT_TRUE(desktop_->isVisible());

    restartHost();
    waitForHost();
    recorder->clear();
    click(window->Button("btn_query"));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
}

// With PostgreSQL cut off under the host, the address book's 查询 tells once, in Chinese first
// with the database's own reason after it, and opens no dialog; once PostgreSQL is back, it works.
TEST_F(DesktopFaultsTest, TheQueryWithPostgresStoppedTellsOnceInChineseAndOpensNoDialog) {
    auto* window = openFromToolBar<TPartsWindow>("sb_partaker");
    ASSERT_NE(window, nullptr);
    gate_->close();
    recorder->clear();
    shootMessages("one-message-with-postgresql-stopped");
    bool opened = false;
    const auto watch = watchForDialog(opened);
    click(window->Button("btn_query"));
    const std::vector<std::string> texts = shownTexts();
    ASSERT_EQ(texts.size(), 1u) << testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("连接数据库失败,请检查数据库服务是否正在运行\n详细信息: ", 0), 0u) << texts[0];
    // The database server's address is the host's log's, not the operators'.
    EXPECT_EQ(texts[0].find("127.0.0.1"), std::string::npos) << texts[0];
    EXPECT_FALSE(opened);
    EXPECT_TRUE(desktop_->isVisible());
    recorder->onShown(nullptr);

    gate_->open();
    recorder->clear();
    click(window->Button("btn_query"));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
}

// A password change elsewhere ends the desktop's session: the address book's 查询 tells once that
// the session ended, then offers the login; after it, the same window's query works with the new
// session, the window still open.
TEST_F(DesktopFaultsTest, AfterThePasswordChangedElsewhereTheLoginIsOfferedAndTheSameWindowWorksAgain) {
    auto* window = openFromToolBar<TPartsWindow>("sb_partaker");
    ASSERT_NE(window, nullptr);
    run("insert into sm_partaker(orderno,name,code,creator) values(1,'老朋友','LPY',"
        "(select rid from sm_opr where code = 'admin'))");

    endSessionElsewhere("新口令1");

    recorder->clear();
    int offered = 0;
    whenModal<Tfrm_login>([&](Tfrm_login* login) {
        ++offered;
        shootScreen("login-offered-after-the-session-ended");
        EXPECT_EQ(login->GetLoginName(), "admin");
        type(login->edt_password, QStringLiteral("新口令1"));
        login->btn_Ok->click();
    });
    // The query dialog that the new session opens is answered with its OK: every address.
    bool queried = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TQueryDialog*>(QApplication::activeModalWidget())) {
            queried = true;
            dialog->findChild<QPushButton*>(QStringLiteral("btn_ok"))->click();
        }
    });
    answer.start();
    click(window->Button("btn_query"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"会话无效或已过期，请重新登录"});
    EXPECT_EQ(offered, 1);
    EXPECT_FALSE(queried);
    EXPECT_EQ(desktop_->MdiArea()->findChild<TPartsWindow*>(), window);

    click(window->Button("btn_query"));
    EXPECT_TRUE(queried);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"会话无效或已过期，请重新登录"});
    EXPECT_EQ(window->Part(0).Grid()->_RowCount(), 1);
}

// An exception that a handler lets through reaches the application object, which reports it as the
// desktop reports its other errors and carries on with the next event.
TEST(GuardedApplication, AnExceptionFromAHandlerIsReportedOnceAndTheEventLoopGoesOn) {
    auto recorder = std::make_shared<orvex::ui::RecordingUiService>();
    auto previous = orvex::ui::installUiService(recorder);
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1) throw std::runtime_error("连接127.0.0.1:1失败,请检查网络连接情况");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    const auto shown = recorder->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "连接127.0.0.1:1失败,请检查网络连接情况");
    EXPECT_EQ(shown[0].flags, orvex::ui::MB_ICONERROR | orvex::ui::MB_OK);
    orvex::ui::installUiService(previous);
}

// Logged in again as another operator after the session ended, the desktop closes the windows the
// operator before had open and says so once; its caption and rights are the new operator's.
TEST_F(DesktopFaultsTest, AnotherOperatorLoggingInAfterTheSessionEndedClosesTheOpenWindowsWithAWord) {
    addServerOperator("li", "李四", "另一口令");
    auto* window = openFromToolBar<TPartsWindow>("sb_partaker");
    ASSERT_NE(window, nullptr);
    endSessionElsewhere("新口令2");
    recorder->clear();
    whenModal<Tfrm_login>([&](Tfrm_login* login) {
        login->edt_name->setText(QStringLiteral("li"));
        type(login->edt_password, QStringLiteral("另一口令"));
        login->btn_Ok->click();
    });
    click(window->Button("btn_query"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"会话无效或已过期，请重新登录",
                                                      "已用另一操作员登录，原操作员打开的窗口已关闭"}));
    EXPECT_TRUE(desktop_->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(session->GlobalParams().GetParam("OprName").toText(), "李四");
    EXPECT_TRUE(desktop_->isVisible());
}
