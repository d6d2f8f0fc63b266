// The departures of the parameter, numbering-rule and system-option windows, against a real
// server on SQLite in this process and on PostgreSQL through orvex-host: the numbering window
// lists voucher rules only, limits a prefix to the rule's prefixlen, closes on a prefix confirmed
// unchanged, and has the server refuse a prefix another rule carries (but not the rule's own) or
// one longer than the stored rule allows; the option window lists an option's choices and stores
// the chosen default as the only one; the parameter window offers update and move only and its
// exported query dialog keeps what the defaults fix.
#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>

#include "client/calls/client_object.h"
#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/controls/qt_ui_service.h"
#include "client/sm/sm_parameter_mtn_frm.h"
#include "client/sm/sm_seqno_mtn_frm.h"
#include "client/sm/sm_sysctrl_mtn_frm.h"
#include "platform/ado/connection.h"
#include "tests/client/windows/window_fixture.h"
#include "tests/platform/round_trip_relay.h"

using orvex::Variant;

namespace {

class SystemWindow : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }
    int rowOf(const std::string& column, const std::string& value) {
        for (int row = 0; row < dataRows(); ++row)
            if (gridValue(row, column).toText() == value) return row;
        return -1;
    }
    std::string stored(const std::string& sql) {
        const auto found = rows(sql);
        return found->recordCount() == 1 ? found->value(0).toText() : "<" + std::to_string(found->recordCount()) + " rows>";
    }
};

// ---- Numbering rules ----

class NumberingWindow : public SystemWindow {
protected:
    void SetUp() override {
        SystemWindow::SetUp();
        if (IsSkipped()) return;
        run("insert into sm_seqno(orderno,name,prefixlen,prefixstr,seqnolen,seqtype) values"
            "(1,'收款单',3,'SK',6,'单据流水号'),(2,'付款单',0,'FK',6,'单据流水号'),(3,'文档编号',1,'D',11,'系统流水号')");
        ASSERT_NE(open("Tfrm_sm_seqno_mtn"), nullptr);
    }
    std::string prefixOf(const std::string& name) {
        return stored("select prefixstr from sm_seqno where name = '" + name + "'");
    }
    // Opens the dialog on the rule, types the prefix over what it shows and confirms; returns
    // whether the dialog is still open after OK.
    bool changePrefix(const std::string& rule, const QString& prefix) {
        clickRow(rowOf("name", rule));
        bool open = false;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("修改"));
            auto* edit = dialog->findChild<TOvEdit*>(QStringLiteral("edt_prefixstr"));
            edit->selectAll();
            edit->del();
            type(edit, prefix);
            dialog->OkButton()->click();
            open = dialog->isVisible();
            if (open) dialog->CancelButton()->click();
        });
        button("btn_update")->click();
        return open;
    }
};

TEST_P(NumberingWindow, OnlyVoucherRulesAreListedBeforeAndAfterChanges) {
    auto names = [&] {
        std::vector<std::string> shown;
        for (int row = 0; row < dataRows(); ++row) shown.push_back(gridValue(row, "name").toText());
        return shown;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"收款单", "付款单"}));
    clickRow(1);
    button("btn_up")->click();
    EXPECT_EQ(names(), (std::vector<std::string>{"付款单", "收款单"}));
    ASSERT_FALSE(changePrefix("收款单", "SX"));
    window()->RefreshGrid();
    EXPECT_EQ(names(), (std::vector<std::string>{"付款单", "收款单"}));
    EXPECT_EQ(prefixOf("文档编号"), "D");
}

TEST_P(NumberingWindow, APrefixIsCheckedAgainstEveryOtherRuleButNotTheRuleItself) {
    struct Case {
        const char* what;
        const char* rule;
        const char* typed;
        bool refused;
        const char* storedAfter;
    };
    const Case cases[] = {
        {"another voucher rule's prefix", "收款单", "FK", true, "SK"},
        {"a prefix of a rule of another seqtype", "收款单", "D", true, "SK"},
        {"the rule's own prefix, unchanged", "收款单", "SK", false, "SK"},
        {"a new prefix", "收款单", "XYZ", false, "XYZ"},
        {"the prefix the rule gave up", "付款单", "SK", false, "SK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder->clear();
        EXPECT_EQ(changePrefix(c.rule, QString::fromUtf8(c.typed)), c.refused);
        EXPECT_EQ(prefixOf(c.rule), c.storedAfter);
        const auto texts = shownTexts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "已存在相同的编号字符"), c.refused ? 1 : 0);
        if (!c.refused) {
            EXPECT_EQ(gridValue(rowOf("name", c.rule), "prefixstr").toText(), c.storedAfter);
        }
    }
}

// 确认 without touching the prefix closes the dialog: there is nothing to store or to refuse.
TEST_P(NumberingWindow, ConfirmingWithoutChangingThePrefixClosesTheDialog) {
    clickRow(rowOf("name", "收款单"));
    bool open = true;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        open = dialog->isVisible();
        if (open) dialog->CancelButton()->click();
    });
    button("btn_update")->click();
    EXPECT_FALSE(open);
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    EXPECT_EQ(prefixOf("收款单"), "SK");
}

// The server judges the prefix on the rule as stored: a prefixlen lowered at another desk since
// the window read the rules refuses a prefix the window's copy allowed; the dialog stays open.
TEST_P(NumberingWindow, APrefixLengthLoweredMeanwhileIsJudgedAsStored) {
    run("update sm_seqno set prefixlen=2 where name='收款单'");
    EXPECT_TRUE(changePrefix("收款单", "XYZ"));
    EXPECT_EQ(prefixOf("收款单"), "SK");
    const auto texts = shownTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "编号前缀“XYZ”长3个字节（汉字算两个），超过了该编号规则的前缀长度2，没有保存"),
              texts.end())
        << testing::PrintToString(texts);
}

TEST_P(NumberingWindow, AnEmptyPrefixIsRequiredAndNothingIsSent) {
    EXPECT_TRUE(changePrefix("收款单", ""));
    const auto texts = shownTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "编号前缀：不允许为空！"), texts.end());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "已存在相同的编号字符"), 0) << "no query was made";
    EXPECT_EQ(prefixOf("收款单"), "SK");
}

TEST_P(NumberingWindow, ThePrefixIsAsLongAsTheRulesPrefixlenAllows) {
    struct Case {
        const char* rule;
        const char* typed;
        const char* kept;
    };
    // 收款单 has prefixlen 3; 付款单 has 0, no limit.
    for (const Case c : {Case{"收款单", "ABCDE", "ABC"}, Case{"付款单", "ABCDEFGHIJ", "ABCDEFGHIJ"}, Case{"收款单", "QRSTU", "QRS"}}) {
        SCOPED_TRACE(c.rule);
        clickRow(rowOf("name", c.rule));
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            auto* edit = dialog->findChild<TOvEdit*>(QStringLiteral("edt_prefixstr"));
            edit->selectAll();
            edit->del();
            type(edit, QString::fromUtf8(c.typed));
            EXPECT_EQ(edit->text().toStdString(), c.kept);
            dialog->OkButton()->click();
        });
        button("btn_update")->click();
        EXPECT_EQ(prefixOf(c.rule), c.kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, NumberingWindow, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// ---- System options ----

class OptionWindow : public SystemWindow {
protected:
    void SetUp() override {
        SystemWindow::SetUp();
        if (IsSkipped()) return;
        run("insert into sm_sysctrl(orderno,name,ctype,descr) values(1,'打印方式','','打印单据的方式'),"
            "(2,'启用提醒','','是否提醒')");
        run("insert into sm_sysctrl_desc(orderno,sysctrltype,deftag,name,descr) values"
            "(1,'打印方式','缺省','直接打印',''),(2,'打印方式','','预览后打印',''),(3,'打印方式','','不打印',''),"
            "(4,'启用提醒','缺省','是',''),(5,'启用提醒','','否','')");
        ASSERT_NE(open("Tfrm_sm_sysctrl_mtn"), nullptr);
        sysctrl = qobject_cast<Tfrm_sm_sysctrl_mtn*>(window());
    }
    void choose(const QString& option) {
        TOvComboBox* combo = sysctrl->NameCombo();
        combo->setCurrentIndex(combo->findText(option));
        QApplication::processEvents();
    }
    // The choices of the option that carry deftag "缺省", as stored.
    std::vector<std::string> defaultsOf(const std::string& option) {
        const auto found = rows("select name from sm_sysctrl_desc where sysctrltype = '" + option +
                                "' and deftag = '缺省' order by name");
        std::vector<std::string> names;
        for (std::size_t row = 0; row < found->recordCount(); ++row) names.push_back(found->cell(row, 0).toText());
        return names;
    }
    Tfrm_sm_sysctrl_mtn* sysctrl = nullptr;
};

TEST_P(OptionWindow, OpensWithTheOptionsKeyedByRidNoneChosenAndAnEmptyGrid) {
    TOvComboBox* combo = sysctrl->NameCombo();
    ASSERT_EQ(combo->count(), 2);
    const auto stored = rows("select rid, name from sm_sysctrl order by orderno");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(combo->itemText(i).toStdString(), stored->cell(static_cast<std::size_t>(i), 1).toText());
        EXPECT_EQ(combo->Items().GetKey(i), stored->cell(static_cast<std::size_t>(i), 0).toInt32());
    }
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(dataRows(), 0);
    EXPECT_FALSE(button("btn_update")->isEnabled());
    EXPECT_EQ(button("btn_update")->text(), QStringLiteral("选中"));
}

TEST_P(OptionWindow, ChoosingAnOptionListsItsChoicesWithTheDefaultMarked) {
    choose(QStringLiteral("打印方式"));
    EXPECT_EQ(sysctrl->DescEdit()->text(), QStringLiteral("打印单据的方式"));
    ASSERT_EQ(dataRows(), 3);
    EXPECT_EQ(gridValue(rowOf("name", "直接打印"), "deftag").toText(), "缺省");
    EXPECT_EQ(gridValue(rowOf("name", "预览后打印"), "deftag").toText(), "");
    choose(QStringLiteral("启用提醒"));
    EXPECT_EQ(dataRows(), 2);
}

TEST_P(OptionWindow, TheChosenDefaultIsStoredAsTheOnlyDefaultOfItsOption) {
    choose(QStringLiteral("打印方式"));
    clickRow(rowOf("name", "预览后打印"));
    ASSERT_TRUE(button("btn_update")->isEnabled());
    button("btn_update")->click();
    EXPECT_EQ(defaultsOf("打印方式"), std::vector<std::string>{"预览后打印"});
    EXPECT_EQ(defaultsOf("启用提醒"), std::vector<std::string>{"是"}) << "another option keeps its default";
    EXPECT_EQ(gridValue(rowOf("name", "预览后打印"), "deftag").toText(), "缺省");
    EXPECT_EQ(gridValue(rowOf("name", "直接打印"), "deftag").toText(), "");

    // A double click chooses as well.
    clickRow(rowOf("name", "不打印"));
    clickRow(rowOf("name", "不打印"), Qt::NoModifier, /*twice=*/true);
    EXPECT_EQ(defaultsOf("打印方式"), std::vector<std::string>{"不打印"});
}

TEST_P(OptionWindow, MovingAChoiceSwapsItsOrderAndLeavesTheDefault) {
    choose(QStringLiteral("打印方式"));
    clickRow(rowOf("name", "预览后打印"));
    button("btn_up")->click();
    EXPECT_EQ(stored("select orderno from sm_sysctrl_desc where name = '预览后打印'"), "1");
    EXPECT_EQ(stored("select orderno from sm_sysctrl_desc where name = '直接打印'"), "2");
    EXPECT_EQ(defaultsOf("打印方式"), std::vector<std::string>{"直接打印"});
    EXPECT_EQ(gridValue(0, "name").toText(), "预览后打印");
}

// Each option numbers its choices from 1, so every choice shares its order with another option's:
// a move is judged among the choices the grid shows, and the other options' stay as they were
// (read back by sqlite3 or psql).
TEST_P(OptionWindow, AChoiceMovesAmongItsOptionsChoicesWhateverOrdersAnotherOptionShares) {
    run("insert into sm_sysctrl(orderno,name,ctype,descr) values(3,'日期格式','','日期的显示格式')");
    run("insert into sm_sysctrl_desc(orderno,sysctrltype,deftag,name,descr) values"
        "(1,'日期格式','缺省','年月日',''),(2,'日期格式','','月日年','')");
    sysctrl->LoadControlNames();
    choose(QStringLiteral("日期格式"));
    ASSERT_EQ(dataRows(), 2);
    const auto storedOrders = [&](const std::string& option) {
        const bool sqlite = orvex::ado::ConnectionString::parse(database()).value("Provider") == "SQLite";
        return toolAnswer("select " + std::string(sqlite ? "group_concat" : "string_agg") +
                          "(name || '=' || orderno, ',') from (select name, orderno from sm_sysctrl_desc "
                          "where sysctrltype = '" + option + "' order by rid) listed");
    };
    recorder->clear();
    clickRow(rowOf("name", "月日年"));
    button("btn_up")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{}) << "no refusal";
    EXPECT_EQ(gridValue(0, "name").toText(), "月日年");
    EXPECT_EQ(storedOrders("日期格式"), "年月日=2,月日年=1");
    EXPECT_EQ(storedOrders("打印方式"), "直接打印=1,预览后打印=2,不打印=3") << "another option's choices stay";
    button("btn_down")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(gridValue(1, "name").toText(), "月日年");
    EXPECT_EQ(storedOrders("日期格式"), "年月日=1,月日年=2");
}

INSTANTIATE_TEST_SUITE_P(Backends, OptionWindow, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// ---- Parameters ----

class ParameterWindow : public SystemWindow {};

TEST_P(ParameterWindow, OffersUpdateAndMoveOnlyAndAValueOfAtMostTwentyBytes) {
    ASSERT_NE(open("Tfrm_sm_parameter_mtn"), nullptr);
    for (const char* absent : {"btn_insert", "btn_delete", "btn_query"}) EXPECT_EQ(button(absent), nullptr) << absent;
    EXPECT_EQ(window()->PrintButton(), nullptr);
    EXPECT_EQ(window()->ExcelButton(), nullptr);
    EXPECT_FALSE(button("btn_update")->isEnabled());
    clickRow(rowOf("name", "公司名称"));
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("修改"));
        auto* edit = dialog->findChild<TOvEdit*>(QStringLiteral("edt_hvalue"));
        edit->selectAll();
        edit->del();
        type(edit, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
        EXPECT_EQ(edit->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        dialog->OkButton()->click();
    });
    button("btn_update")->click();
    EXPECT_EQ(stored("select hvalue from sm_parameter where name = '公司名称'"), "ABCDEFGHIJKLMNOPQRST");
}

TEST_P(ParameterWindow, APastedValueWithNulAndControlCharactersIsSavedWithoutThem) {
    ASSERT_NE(open("Tfrm_sm_parameter_mtn"), nullptr);
    clickRow(rowOf("name", "公司名称"));
    // Pasted as another program's clipboard can hold it: a NUL and other control characters inside.
    const QString pasted = QStringLiteral("澄") + QChar(0) + QStringLiteral("岳") + QChar(0x07) + QStringLiteral("信息") +
                           QChar(0x7F);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        auto* edit = dialog->findChild<TOvEdit*>(QStringLiteral("edt_hvalue"));
        edit->setFocus();
        edit->selectAll();
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        dialog->OkButton()->click();
    });
    button("btn_update")->click();
    const std::string saved = stored("select hvalue from sm_parameter where name = '公司名称'");
    EXPECT_EQ(saved, "澄岳信息");
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"粘贴的内容中有本栏不接受的字符，已略去。"}));
}

// A save cut off from its host while it waits for its row (the connection breaks; the host may
// have stored it or not): the desktop says once that the save may have been stored, closes the
// dialog, and reads the rows again, so that the window shows what the database holds now; the
// message says the rows were read again.
TEST_P(ParameterWindow, ASaveCutOffFromItsHostIsToldItMayHaveBeenStoredAndTheRowsAreReadAgain) {
    if (GetParam() != Backend::PostgresThroughHost) GTEST_SKIP() << "a server in this process has no connection to lose";
    run("insert into sm_parameter(orderno, name, hvalue) values (2, '另一参数', '旧值')");
    const std::string host = hostAddress();
    const int hostPort = std::stoi(host.substr(host.rfind(':') + 1));
    auto relay = std::make_unique<RoundTripRelay>(hostPort);
    const std::string relayed = "127.0.0.1:" + std::to_string(relay->port());
    becomeClientOf(relayed);
    signIn("admin", kAdminPassword);
    ASSERT_NE(open("Tfrm_sm_parameter_mtn"), nullptr);
    clickRow(rowOf("name", "公司名称"));
    orvex::ado::Connection holder(database());
    holder.open();
    holder.beginTrans();
    holder.queryRaw("select hvalue from sm_parameter where orderno = 1 for update");
    // While the save waits for the row: another desk changes another row, then the connection
    // between the desktop and the host breaks and comes back.
    std::thread cut([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        run("update sm_parameter set hvalue = '新值' where orderno = 2");
        relay->cut();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        holder.rollbackTrans();
    });
    bool closed = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        auto* edit = dialog->findChild<TOvEdit*>(QStringLiteral("edt_hvalue"));
        edit->selectAll();
        edit->del();
        type(edit, QStringLiteral("中断的保存"));
        dialog->OkButton()->click();
        closed = !dialog->isVisible();
    });
    button("btn_update")->click();
    cut.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{orvex::client::saveOutcomeUnknownText(relayed) +
                                                     "窗口已重新读取数据，请核对后再决定是否重做"});
    EXPECT_EQ(gridValue(rowOf("name", "另一参数"), "hvalue").toText(), "新值");
    EXPECT_EQ(gridValue(rowOf("name", "公司名称"), "hvalue").toText(),
              stored("select hvalue from sm_parameter where orderno = 1"));
    // With ORVEX_SHOTS, the message as the desktop's own box shows it, over the window read again.
    if (std::getenv("ORVEX_SHOTS") != nullptr && !shownTexts().empty()) {
        const auto recording = orvex::ui::installUiService(std::make_shared<QtUiService>());
        QTimer::singleShot(300, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                shootIfAsked(*box, "save_outcome_unknown_box");
                box->close();
            }
        });
        orvex::client::showFailure(shownTexts().front());
        orvex::ui::installUiService(recording);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ParameterWindow, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// The export as another program calls it: by name from the desktop program's table.
class ParameterQueryExport : public DesktopTest {};

TEST_F(ParameterQueryExport, DefaultsFixTheirEditsAndComeBackUnchanged) {
    using Export = int (*)(const Variant&, const Variant&, const Variant&, Variant&);
    using Version = void (*)(std::string&);
    auto query = reinterpret_cast<Export>(dlsym(RTLD_DEFAULT, "sm_parameter_gbf"));
    auto version = reinterpret_cast<Version>(dlsym(RTLD_DEFAULT, "sm_parameter_gbf_getversion"));
    ASSERT_NE(query, nullptr);
    ASSERT_NE(version, nullptr);
    std::string text;
    version(text);
    EXPECT_EQ(text, "V1.0.0");

    TOvParameters defaults;
    defaults.SetParam("name", Variant(std::string("公司名称")));
    Variant params;
    whenModal<TQueryDialog>([](TQueryDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("查参数"));
        auto* name = dialog->findChild<TOvEdit*>(QStringLiteral("edt_name"));
        auto* value = dialog->findChild<TOvEdit*>(QStringLiteral("edt_hvalue"));
        EXPECT_FALSE(name->isEnabled());
        EXPECT_EQ(name->text(), QStringLiteral("公司名称"));
        EXPECT_TRUE(value->isEnabled());
        EXPECT_EQ(value->MaxLength(), 60);
        value->SetValue(Variant(std::string("澄岳")));
        dialog->OkButton()->click();
    });
    ASSERT_EQ(query(Variant(), Variant(std::string("查参数")), defaults.GetData(), params), 1);
    TOvParameters result;
    result.SetData(params);
    EXPECT_EQ(result.GetParam("name").toText(), "公司名称");
    EXPECT_EQ(result.GetParam("hvalue").toText(), "澄岳");

    // Cancelled, Params stays as it was.
    whenModal<TQueryDialog>([](TQueryDialog* dialog) { dialog->CancelButton()->click(); });
    EXPECT_EQ(query(Variant(), Variant(std::string("查参数")), Variant(), params), 2);
    TOvParameters unchanged;
    unchanged.SetData(params);
    EXPECT_EQ(unchanged.GetParam("hvalue").toText(), "澄岳");
}

}  // namespace
