// The address book's 称谓 as a closed list (先生, 女士, Mr, Ms), on SQLite in this process and on
// PostgreSQL through orvex-host: the list judges only what the user typed or chose, and one rule
// decides what it takes on every route. A stored value outside the list that the user leaves alone
// is kept when another field of its row is saved; a text differing from a listed value in letter
// case only is stored as listed, whether typed, pasted, imported or sent to the server; anything
// else is refused. The query dialog's 称谓 takes part of a value. Rows are read back by the
// database's own client (sqlite3, psql).
#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QProcess>

#include "client/calls/cio_sm_glossary_desc.h"
#include "client/calls/cio_sm_partaker.h"
#include "client/calls/server_routines.h"
#include "client/controls/ovcombobox.h"
#include "client/grid/dbimport.h"
#include "client/grid/ovimpexp.h"
#include "tests/client/key_input.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

class ClosedList : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        run("insert into sm_datadic(name, canNew) values('称谓', '')");
        for (const char* value : {"先生", "女士", "Mr", "Ms"})
            run(std::string("insert into sm_datadic_desc(orderno, datadictype, name) values(0, '称谓', '") + value + "')");
        TOvParameters bag;
        bag.SetData(global());
        opr_ = bag.GetParam("Opr");
    }

    void storeContact(const std::string& name, const std::string& symbol) {
        run("insert into sm_partaker (name, tel, creator, symbol) values (:name, '111', :creator, :symbol)",
            {{"name", Variant(name)}, {"creator", opr_}, {"symbol", Variant(symbol)}});
    }
    void clickContact(const std::string& name) {
        int row = 0;
        while (row < dataRows() && gridValue(row, "name").toText() != name) ++row;
        ASSERT_LT(row, dataRows()) << name << " is listed";
        clickRow(row);
    }
    // The stored column between brackets, so blanks show, as the database's own client prints it.
    std::string stored(const std::string& name, const std::string& column) const {
        return toolAnswer("select '[' || " + column + " || ']' from sm_partaker where name = '" + name + "'");
    }
    std::string listed() const {
        return toolAnswer("select count(*) from sm_datadic_desc where datadictype = '称谓'");
    }
    static TOvMemoryEdit* symbolOf(TMaintenanceDialog* dialog) {
        return qobject_cast<TOvMemoryEdit*>(dialog->Edit("symbol")->control());
    }

    Variant opr_;
};

INSTANTIATE_TEST_SUITE_P(Backends, ClosedList, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// Stored before the list was closed, or by another program: the user goes through 称谓 with Tab,
// types only a new telephone and clicks 确认. The save goes through without a hint and 称谓 stays
// byte for byte; a value differing from a listed one in case only is left as stored too.
TEST_P(ClosedList, AnUntouchedStoredValueOutsideTheListIsKeptWhenAnotherFieldIsSaved) {
    const struct {
        const char* what;
        const char* symbol;
    } cases[] = {
        {"a title the list lacks", "Dr"},
        {"a listed title with a trailing blank", "先生 "},
        {"a listed title in another letter case", "mr"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) storeContact("联系人" + std::to_string(i), cases[i].symbol);
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string name = "联系人" + std::to_string(i);
        clickContact(name);
        bool closed = false, hinted = false;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            TOvMemoryEdit* symbol = symbolOf(dialog);
            symbol->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(symbol->lineEdit(), Qt::Key_Tab);
            hinted = symbol->HintShowing();
            QWidget* tel = dialog->Edit("tel")->control();
            tel->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(tel, Qt::Key_A, Qt::ControlModifier);
            type(tel, QStringLiteral("5550123"));
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            hinted = hinted || symbol->HintShowing();
            closed = !dialog->isVisible();
            if (!closed) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
        EXPECT_FALSE(hinted) << "no hint under a field the user did not touch";
        EXPECT_TRUE(closed) << "the save went through";
        EXPECT_EQ(stored(name, "tel"), "[5550123]");
        EXPECT_EQ(stored(name, "symbol"), "[" + std::string(cases[i].symbol) + "]");
    }
    EXPECT_EQ(listed(), "4");
}

// The stored value is not the user's choice for a new row: 增加 over the row with Dr refuses it
// until the user changes it, and the user's own text outside the list is refused in the edit
// dialog as before.
TEST_P(ClosedList, AStoredValueOutsideTheListIsJudgedForANewRowAndATypedOneAlways) {
    storeContact("联系人", "Dr");
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    const struct {
        const char* what;
        const char* buttonName;
        const char* typed;  // into 称谓, nothing when null
    } cases[] = {
        {"a new contact from the row with Dr", "btn_insert", nullptr},
        {"the contact edited, Dr typed over by Drs", "btn_update", "Drs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clickContact("联系人");
        bool stayed = false, hinted = false;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            QWidget* name = dialog->Edit("name")->control();
            name->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            type(name, QStringLiteral("新人"));
            TOvMemoryEdit* symbol = symbolOf(dialog);
            if (c.typed) {
                symbol->setFocus(Qt::MouseFocusReason);
                symbol->lineEdit()->selectAll();
                type(symbol->lineEdit(), QString::fromUtf8(c.typed));
            }
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            stayed = dialog->isVisible();
            hinted = symbol->HintShowing();
            if (stayed) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button(c.buttonName), Qt::LeftButton);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(hinted);
    }
    EXPECT_EQ(toolAnswer("select count(*) || ':' || min(name) || ':' || min(symbol) from sm_partaker"), "1:联系人:Dr");
    EXPECT_EQ(listed(), "4");
}

// Typed with key events or pasted with Ctrl+V into 称谓 of a new contact: a text matching a listed
// value in another case is stored in the list's spelling, and the list gains nothing.
TEST_P(ClosedList, ATextDifferingFromAListedValueInLetterCaseOnlyIsStoredAsListed) {
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    enum class Route { Typed, CtrlV };
    const struct {
        const char* name;
        Route route;
        const char* text;
        const char* stored;
    } cases[] = {
        {"甲", Route::Typed, "mr", "Mr"},
        {"乙", Route::CtrlV, "mr", "Mr"},
        {"丙", Route::CtrlV, "MS", "Ms"},
        {"丁", Route::Typed, "MS", "Ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.route == Route::Typed ? " typed" : " pasted"));
        clickRow(dataRows());
        bool hinted = true;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            QWidget* name = dialog->Edit("name")->control();
            name->setFocus(Qt::MouseFocusReason);
            type(name, QString::fromUtf8(c.name));
            TOvMemoryEdit* symbol = symbolOf(dialog);
            symbol->setFocus(Qt::MouseFocusReason);
            symbol->lineEdit()->selectAll();
            if (c.route == Route::Typed) {
                type(symbol->lineEdit(), QString::fromUtf8(c.text));
            } else {
                QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
                QTest::keyClick(symbol->lineEdit(), Qt::Key_V, Qt::ControlModifier);
            }
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            hinted = symbol->HintShowing();
            // The add dialog stays open for the next contact.
            dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_insert"), Qt::LeftButton);
        EXPECT_FALSE(hinted);
        EXPECT_EQ(stored(c.name, "symbol"), "[" + std::string(c.stored) + "]");
    }
    EXPECT_EQ(listed(), "4");
}

// A workbook (made by openpyxl) whose second contact's 称谓 differs from a listed value in case
// only is imported with the listed spelling; one outside the list is still refused.
TEST_P(ClosedList, AnImportStoresAValueDifferingInLetterCaseOnlyAsListed) {
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    const struct {
        const char* symbol;
        const char* answer;  // the last message
        const char* stored;  // 孙八's 称谓, as the database's client prints it
    } cases[] = {
        {"mr", "数据导入完毕", "[Mr]"},
        {"MS", "数据导入完毕", "[Ms]"},
        {"博士", "列表第2行“称谓”列的值“博士”不是该列可选的值, 没有导入任何数据. 请改为列表中可选的值后再导入.", "[Ms]"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const auto workbook = folder() / ("contacts-" + std::to_string(++n) + ".xlsx");
        ASSERT_EQ(QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                    {QStringLiteral(ORVEX_MAKE_CONTACTS_WORKBOOK),
                                     QString::fromStdString(workbook.string()), QString(), QString::fromUtf8(c.symbol)}),
                  0);
        whenModal<TfrmImport>([&](TfrmImport* form) {
            recorder->answerText(workbook.string());
            form->OpenImportFile();
            form->btn_insertClick();
            form->btn_exitClick();
        });
        window()->btn_Excel_OnDropDown(0);
        ASSERT_FALSE(shownTexts().empty());
        EXPECT_EQ(shownTexts().back(), c.answer);
        EXPECT_EQ(stored("孙八", "symbol"), c.stored);
    }
    EXPECT_EQ(stored("钱七", "symbol"), "[先生]");
    EXPECT_EQ(listed(), "4");
}

// The server writes a dictionary column of a closed list in the list's spelling whoever calls it,
// and refuses a value outside it, blanks included, with nothing written.
TEST_P(ClosedList, TheServerStoresAValueDifferingInLetterCaseOnlyAsListedAndRefusesOthers) {
    Tcio_sm_partaker contacts(orvex::client::serverHostOf(global()));
    const std::string refusal = "[通讯录(sm_partaker)]的[称谓]字段的值不在列表中，不可以进行记录的[新增]!";
    const struct {
        const char* name;
        const char* symbol;
        const char* stored;  // "" for no row
    } cases[] = {{"甲", "mr", "[Mr]"}, {"乙", "MS", "[Ms]"}, {"丙", "Ms", "[Ms]"}, {"丁", "Dr", ""},
                 {"戊", "  ", ""},     {"己", "\u3000", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        TOvParameters bag;
        bag.SetParam("name", Variant(std::string(c.name)));
        bag.SetParam("symbol", Variant(std::string(c.symbol)));
        bag.SetParam("creator", opr_);
        std::int32_t rstno = 0;
        std::string rststr;
        Variant rstrs;
        recorder->clear();
        const int done = contacts.Insert(global(), bag.GetData(), rstno, rststr, rstrs);
        EXPECT_EQ(done, *c.stored ? 1 : 0) << rststr;
        if (!*c.stored) {
            EXPECT_EQ(shownTexts(), std::vector<std::string>{refusal});
        }
        EXPECT_EQ(stored(c.name, "symbol"), c.stored);
    }
    EXPECT_EQ(listed(), "4") << "nothing added to the closed list";
}

// Desk B opens 修改 on a contact whose 称谓 is Mr; meanwhile the administrator removes Mr from the
// closed list. B leaves 称谓 alone and saves a new telephone: kept as stored. B then gives the
// contact Ms, and Mr again: the server refuses Mr, which the list no longer holds, and writes
// nothing; the client's own list, read before, took it.
TEST_P(ClosedList, TheServerJudgesAChangedValueOnTheListAsItIsNowAndKeepsAnUntouchedOne) {
    storeContact("联系人", "Mr");
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    clickContact("联系人");
    run("delete from sm_datadic_desc where datadictype = '称谓' and name = 'Mr'");
    const struct {
        const char* what;
        const char* symbol;  // typed over the field; null leaves it alone
        const char* tel;
        std::string told;
        const char* stored;
    } steps[] = {
        {"称谓 left alone", nullptr, "222", "", "[Mr:222]"},
        {"Ms chosen", "Ms", "333", "", "[Ms:333]"},
        {"Mr typed again", "Mr", "444", "[通讯录(sm_partaker)]的[称谓]字段的值不在列表中，不可以进行记录的[修改]!", "[Ms:333]"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        recorder->clear();
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            if (step.symbol) {
                QWidget* symbol = symbolOf(dialog);
                symbol->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(symbol, Qt::Key_A, Qt::ControlModifier);
                type(symbol, QString::fromUtf8(step.symbol));
            }
            QWidget* tel = dialog->Edit("tel")->control();
            tel->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(tel, Qt::Key_A, Qt::ControlModifier);
            type(tel, QString::fromUtf8(step.tel));
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
        EXPECT_EQ(shownTexts().empty() ? std::string() : shownTexts().back(), step.told);
        EXPECT_EQ(toolAnswer("select '[' || symbol || ':' || tel || ']' from sm_partaker where name = '联系人'"), step.stored);
    }
    EXPECT_EQ(listed(), "3");
}

// The glossary's server write takes a selection flag as its closed list has it, whoever calls it: a
// flag in another letter case is stored as listed, one outside the list is refused and nothing is
// written (read back by sqlite3 or psql).
TEST_P(ClosedList, TheGlossarysServerWriteKeepsItsFlagsToTheirClosedList) {
    run("delete from sm_datadic_desc where datadictype = '选中标志'");
    run("delete from sm_datadic where name = '选中标志'");
    run("insert into sm_datadic(name, canNew) values('选中标志', '')");
    run("insert into sm_datadic_desc(orderno, datadictype, name) values(0, '选中标志', 'Yes'), (0, '选中标志', 'No')");
    Tcio_sm_glossary_desc glossary(orvex::client::serverHostOf(global()));
    const std::string outside = "[常用词汇说明(sm_glossary_desc)]的[选中标志]字段的值不在列表中，不可以进行记录的[";
    const auto flagOf = [&](const char* name) {
        return toolAnswer(std::string("select '[' || selected || ']' from sm_glossary_desc where name = '") + name + "'");
    };
    const struct {
        const char* what;
        const char* name;
        const char* selected;
        bool update;  // of the entry 围棋, added first
        const char* refusal;  // nullptr: stored
        const char* stored;
    } cases[] = {
        {"a listed flag", "围棋", "Yes", false, nullptr, "[Yes]"},
        {"a flag in lower case", "象棋", "yes", false, nullptr, "[Yes]"},
        {"a flag outside the list", "书法", "部分选中", false, "新增]!", ""},
        {"changed to a flag in capitals", "围棋", "NO", true, nullptr, "[No]"},
        {"changed to a flag outside the list", "围棋", "部分选中", true, "修改]!", "[No]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TOvParameters bag;
        bag.SetParam("name", Variant(std::string(c.name)));
        bag.SetParam("selected", Variant(std::string(c.selected)));
        std::int32_t rstno = 0;
        std::string rststr;
        Variant rstrs;
        int done = 0;
        if (c.update) {
            const std::int32_t rid = rows("select rid from sm_glossary_desc where name = '围棋'")->value("rid").toInt32();
            done = glossary.Update(global(), rid, bag.GetData(), rstno, rststr, rstrs);
        } else {
            bag.SetParam("glossarytype", Variant("爱好"));
            done = glossary.Insert(global(), bag.GetData(), rstno, rststr, rstrs);
        }
        EXPECT_EQ(done, c.refusal ? 0 : 1) << rststr;
        if (c.refusal) {
            EXPECT_EQ(rststr, outside + c.refusal);
        }
        EXPECT_EQ(flagOf(c.name), c.stored);
    }
    EXPECT_EQ(toolAnswer("select count(*) from sm_datadic_desc where datadictype = '选中标志'"), "2")
        << "nothing added to the closed list";
}

// 先 entered into the query dialog's 称谓 and left with Tab: no hint, and the query runs with it (the
// layout compares 称谓 whole, so it lists no contact).
TEST_P(ClosedList, TheQueryDialogsFieldTakesPartOfAListedValueWithoutTheHint) {
    storeContact("甲", "先生");
    storeContact("乙", "女士");
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    bool hinted = true, closed = false;
    whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
        auto* symbol = dialog->findChild<TOvMemoryEdit*>(QStringLiteral("prp_symbol"));
        ASSERT_NE(symbol, nullptr);
        symbol->setFocus(Qt::MouseFocusReason);
        // As a Chinese input method commits it (no key release, so nothing completes it).
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("先"));
        QApplication::sendEvent(symbol->lineEdit(), &commit);
        ASSERT_EQ(symbol->currentText(), QStringLiteral("先"));
        QTest::keyClick(symbol->lineEdit(), Qt::Key_Tab);
        hinted = symbol->HintShowing();
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        hinted = hinted || symbol->HintShowing();
        closed = !dialog->isVisible();
        if (!closed) dialog->CancelButton()->click();
    });
    button("btn_query")->click();
    EXPECT_FALSE(hinted);
    EXPECT_TRUE(closed);
    EXPECT_EQ(dataRows(), 0);
    EXPECT_EQ(listed(), "4");
}

// A condition naming a listed value in another letter case finds the rows holding that value, as
// every other route takes it as that value; a text the list lacks stays as typed.
TEST_P(ClosedList, AQueryForAListedValueInAnotherLetterCaseFindsItsRows) {
    storeContact("甲", "Mr");
    storeContact("乙", "Ms");
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    const struct {
        const char* typed;
        std::vector<std::string> found;
    } cases[] = {{"mr", {"甲"}}, {"MS", {"乙"}}, {"Ms", {"乙"}}, {"Dr", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
            auto* symbol = dialog->findChild<TOvMemoryEdit*>(QStringLiteral("prp_symbol"));
            ASSERT_NE(symbol, nullptr);
            symbol->setFocus(Qt::MouseFocusReason);
            // Pasted (typing would have the completion spell it as listed), the completion the
            // paste's key offers declined with Delete.
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.typed));
            QTest::keyClick(symbol, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(symbol, Qt::Key_Delete);
            ASSERT_EQ(symbol->currentText(), QString::fromUtf8(c.typed));
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        button("btn_query")->click();
        std::vector<std::string> found;
        for (int row = 0; row < dataRows(); ++row) found.push_back(gridValue(row, "name").toText());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
    }
}

}  // namespace
