// A key the numeric entries refuse, met on a real X server with its own keys, clicks and pastes
// (xdotool, through XTest): the money entry of the price-list window and the whole-number entry
// 文件页数 of the dossier window's file dialog, in 修改 over a stored value and in 增加, on SQLite in
// this process and on PostgreSQL through orvex-host. A typed key the entry refuses leaves a text
// that is not what was typed: the dialog stays open with it, the focus in the entry, whether the
// user goes on with Tab and 确认 or with 确认 alone, and the database holds what it held until the
// user types over it. The same text pasted is refused whole. What the database holds is read by its
// own client (sqlite3, psql). The program runs under xvfb-run with QT_QPA_PLATFORM=xcb; elsewhere
// it is skipped.
#include <functional>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "client/controls/ovfloatedit.h"
#include "client/controls/popupcalc.h"
#include "client/windows/maintenance_dialog.h"
#include "tests/client/do/dossier_window_fixture.h"
#include "tests/client/x_server_input.h"

namespace {

class XRefusedKeys : public DossierWindowTest {
protected:
    void SetUp() override {
        if (!onXServer()) GTEST_SKIP() << "needs the xcb platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        DossierWindowTest::SetUp();
    }

    // One numeric entry of a window: how its dialog is opened for 修改 and for 增加, what 增加 needs
    // typed first, and the stored value of a row.
    struct Entry {
        const char* column;
        const char* given;  // typed or pasted
        const char* shown;  // once the typed key is refused
        const char* told;
        std::function<void(bool adding)> openDialog;
        std::function<void(TMaintenanceDialog*, const std::string& key)> fillNewRow;
        std::function<std::string(const std::string& key)> stored;
        std::string (*correction)(int n);
        const char* emptyStored;  // what 增加 stores for the entry left empty
    };

    // Runs every way of going on, typed and pasted, in 修改 (over the row `editedKey`) and 增加.
    void refuseEveryWay(const Entry& entry, const std::string& editedKey, const std::string& picture) {
        std::string storedEdited = entry.stored(editedKey);
        int n = 0;
        for (const bool pasted : {false, true}) {
            for (const bool tabFirst : {true, false}) {
                for (const bool adding : {false, true}) {
                    const std::string key = adding ? "N" + std::to_string(++n) : editedKey;
                    SCOPED_TRACE(std::string(entry.column) + (pasted ? ", pasted" : ", typed") +
                                 (tabFirst ? ", Tab and 确认" : ", 确认") + (adding ? ", 增加" : ", 修改"));
                    const std::string correction = entry.correction(n + (adding ? 10 : 20));
                    recorder->clear();
                    bool closed = false;
                    std::string before;  // what the entry showed (增加 shows the selected row's)
                    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
                        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
                        if (adding) entry.fillNewRow(dialog, key);
                        auto* edit = qobject_cast<QLineEdit*>(dialog->Edit(entry.column)->control());
                        ASSERT_NO_FATAL_FAILURE(xClick(edit));
                        ASSERT_NO_FATAL_FAILURE(xKeys({"ctrl+a"}));
                        before = trimmed(edit->text().remove(QLatin1Char(',')).toStdString());
                        if (pasted) {
                            QGuiApplication::clipboard()->setText(QString::fromLatin1(entry.given));
                            ASSERT_NO_FATAL_FAILURE(xKeys({"ctrl+v"}));
                        } else {
                            ASSERT_NO_FATAL_FAILURE(xType(entry.given));
                        }
                        if (tabFirst) {
                            ASSERT_NO_FATAL_FAILURE(xKeys({"Tab"}));
                        }
                        ASSERT_NO_FATAL_FAILURE(xClick(dialog->OkButton()));
                        if (pasted) {
                            EXPECT_EQ(shownTexts(), std::vector<std::string>{entry.told});
                            closed = !dialog->isVisible();
                            if (!closed) dialog->CancelButton()->click();
                            return;
                        }
                        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
                        EXPECT_EQ(edit->text(), QString::fromLatin1(entry.shown)) << "the text stays";
                        EXPECT_EQ(QApplication::focusWidget(), edit) << "the focus stays";
                        // 确认 again is refused again.
                        ASSERT_NO_FATAL_FAILURE(xClick(dialog->OkButton()));
                        EXPECT_TRUE(dialog->isVisible());
                        EXPECT_EQ(edit->text(), QString::fromLatin1(entry.shown));
                        EXPECT_EQ(shownTexts(), std::vector<std::string>(tabFirst ? 4 : 3, entry.told))
                            << "the key, then each attempt to leave";
                        EXPECT_EQ(entry.stored(key), adding ? "" : storedEdited) << "nothing stored";
                        if (!picture.empty() && !adding && tabFirst) screenPicture(picture);
                        // Typed over (the refusal selected the text), the entry is left with it.
                        ASSERT_NO_FATAL_FAILURE(xType(correction));
                        ASSERT_NO_FATAL_FAILURE(xClick(dialog->OkButton()));
                        closed = !dialog->isVisible();
                        if (!closed) dialog->CancelButton()->click();
                    });
                    entry.openDialog(adding);
                    // 增加's dialog stays open for the next row.
                    if (!adding) {
                        EXPECT_TRUE(closed) << "确认 closed the dialog in the end";
                    }
                    if (!pasted && !adding) storedEdited = correction;
                    // A refused paste leaves the entry as it was: 确认 stores what it showed.
                    EXPECT_EQ(entry.stored(key), pasted ? (before.empty() ? entry.emptyStored : before) : correction);
                }
            }
        }
    }


    // An amount or count as the database's client prints it, the zeros ending a fraction dropped
    // (psql shows numeric(19,4) with four).
    static std::string trimmed(std::string text) {
        if (text.find('.') == std::string::npos) return text;
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
        return text;
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, XRefusedKeys, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

TEST_P(XRefusedKeys, TheMoneyEntryNeverStoresAnAmountForARefusedKey) {
    run("insert into tst_price (orderno, code, name, price) values (1, 'A', 'a', 100)");
    TMaintenanceWindow* window = open("Tfrm_tst_price_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    const Entry price{
        "price", "12.345", "12.34", "输入的浮点数无效",
        [&](bool adding) {
            if (!adding) clickRow(0);
            QTest::mouseClick(button(adding ? "btn_insert" : "btn_update"), Qt::LeftButton);
        },
        [](TMaintenanceDialog* dialog, const std::string& key) {
            // 增加 shows the selected row's values: the key is typed over its own.
            ASSERT_NO_FATAL_FAILURE(xClick(dialog->Edit("code")->control()));
            ASSERT_NO_FATAL_FAILURE(xKeys({"ctrl+a"}));
            ASSERT_NO_FATAL_FAILURE(xType(key));
        },
        [&](const std::string& key) { return trimmed(toolAnswer("select price from tst_price where code = '" + key + "'")); },
        [](int n) { return std::to_string(n) + ".5"; },
        "0",
    };
    refuseEveryWay(price, "A", "money_entry_refused_key_kept");
}

TEST_P(XRefusedKeys, ThePageCountNeverStoresACountForARefusedKey) {
    addFile("notice", "F-1", addDossier("D", "D-1"));
    run("update do_interior_catalog set pagecount = 7");
    ASSERT_NE(openWindow(), nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(frm_.data()));
    pick(dossiers(), 1);
    const Entry pageCount{
        "pagecount", "12a3", "123", "输入的浮点数无效",
        [&](bool adding) {
            if (!adding) pick(files(), 1);
            QTest::mouseClick(btn(adding ? "btn_fileadd" : "btn_fileupdate"), Qt::LeftButton);
        },
        [](TMaintenanceDialog* dialog, const std::string& key) {
            ASSERT_NO_FATAL_FAILURE(xClick(dialog->Edit("name")->control()));
            ASSERT_NO_FATAL_FAILURE(xType("new"));
            ASSERT_NO_FATAL_FAILURE(xClick(dialog->Edit("fnumber")->control()));
            ASSERT_NO_FATAL_FAILURE(xKeys({"ctrl+a"}));
            ASSERT_NO_FATAL_FAILURE(xType(key));
        },
        [&](const std::string& key) {
            return toolAnswer("select pagecount from do_interior_catalog where fnumber = '" + key + "'");
        },
        [](int n) { return std::to_string(n); },
        "",
    };
    refuseEveryWay(pageCount, "F-1", "page_count_refused_key_kept");
}

// 文件页数 on the X server: nine digits typed are stored with every digit (the limit of ten counts
// digits, not the commas the entry places); an eleventh digit typed, or eleven pasted, is refused
// naming the limit, and the count stays as it was; a minus is refused. Read back by sqlite3/psql.
TEST_P(XRefusedKeys, APageCountKeepsEveryDigitTypedAndRefusesOnePastItsLimit) {
    addFile("notice", "F-1", addDossier("D", "D-1"));
    run("update do_interior_catalog set pagecount = 7");
    ASSERT_NE(openWindow(), nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(frm_.data()));
    pick(dossiers(), 1);
    const struct {
        const char* given;
        bool pasted;
        const char* shown;  // the entry's text afterwards
        const char* told;
        const char* stored;
    } cases[] = {
        {"123456789", false, "123,456,789", "", "123456789"},
        {"12345678901", false, "1,234,567,890", "数字不能超过 10 位", "123456789"},
        {"12345678901", true, "", "数字不能超过 10 位", "123456789"},
        {"-3", false, "3", "只能输入0或更大的整数", "123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.given) + (c.pasted ? " pasted" : " typed"));
        recorder->clear();
        pick(files(), 1);
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            auto* edit = qobject_cast<QLineEdit*>(dialog->Edit("pagecount")->control());
            ASSERT_NO_FATAL_FAILURE(xClick(edit));
            ASSERT_NO_FATAL_FAILURE(xKeys({"ctrl+a", "BackSpace"}));
            if (c.pasted) {
                QGuiApplication::clipboard()->setText(QString::fromLatin1(c.given));
                ASSERT_NO_FATAL_FAILURE(xKeys({"ctrl+v"}));
            } else if (c.given[0] == '-') {
                // xdotool would read "-3" as an option of its own.
                ASSERT_NO_FATAL_FAILURE(xKeys({"minus"}));
                ASSERT_NO_FATAL_FAILURE(xType(c.given + 1));
            } else {
                ASSERT_NO_FATAL_FAILURE(xType(c.given));
            }
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(shownTexts(), *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
            if (*c.told) {
                dialog->CancelButton()->click();
                return;
            }
            ASSERT_NO_FATAL_FAILURE(xClick(dialog->OkButton()));
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(btn("btn_fileupdate"), Qt::LeftButton);
        EXPECT_EQ(toolAnswer("select pagecount from do_interior_catalog where fnumber = 'F-1'"), c.stored);
    }
}

// The money entry's calculator on the X server: its button clicked with the X server's mouse, its
// keys and Return typed on the X server's keyboard, then 确认. Opened on an amount past 2^53 it
// shows it whole; closed with nothing computed the amount is stored as it was; a computation is
// stored exactly; one the calculator cannot hold exactly is refused and nothing changes.
TEST_P(XRefusedKeys, TheMoneyCalculatorHandsBackTheAmountUnlessTheUserComputes) {
    const bool sqlite = GetParam() == Backend::SQLite;
    const std::string amount = sqlite ? "1234567890123.45" : "100000000000000.01";
    run("insert into tst_price (orderno, code, name, price) values (1, 'A', 'a', " + amount + ")");
    TMaintenanceWindow* window = open("Tfrm_tst_price_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    const struct {
        const char* keys;  // typed into the calculator
        std::string stored;
        const char* told;
    } cases[] = {
        {"", amount, ""},
        {"+0.01", sqlite ? "1234567890123.46" : "100000000000000.02", ""},
        {"/7", sqlite ? "1234567890123.46" : "100000000000000.02", "计算结果不能精确表示(除不尽或小数位数过多), 未取用"},
    };
    int n = 0;
    std::string current = amount;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        recorder->clear();
        clickRow(0);
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            auto* price = qobject_cast<TOvCustomDBFloatEdit*>(dialog->Edit("price")->control());
            // The price list shows no calculator button of its own; a window that wants one shows it.
            price->EditButton()->set_Visible(true);
            QTest::qWait(100);
            ASSERT_NO_FATAL_FAILURE(xClick(price->ButtonControl(0)));
            ASSERT_TRUE(price->CalculatorOpen());
            EXPECT_EQ(price->Calculator()->DisplayText().toStdString(), current) << "the amount shown whole";
            if (*c.keys) {
                ASSERT_NO_FATAL_FAILURE(xType(c.keys));
            }
            if (n == 1) screenPicture("money_calculator_computed");
            ASSERT_NO_FATAL_FAILURE(xKeys({"Return"}));
            EXPECT_FALSE(price->CalculatorOpen());
            ASSERT_NO_FATAL_FAILURE(xClick(dialog->OkButton()));
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
        EXPECT_EQ(trimmed(toolAnswer("select price from tst_price where code = 'A'")), c.stored);
        EXPECT_EQ(shownTexts(), *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        current = c.stored;
        ++n;
    }
}

}  // namespace
