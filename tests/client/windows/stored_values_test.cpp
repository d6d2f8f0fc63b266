// What the user did not change stays as stored, on SQLite in this process and on PostgreSQL
// through orvex-host: a contact stored with values its dialog's edits show otherwise (a date in
// another form, a line break in a one-line edit, trailing blanks) is opened with 修改, only the
// telephone typed anew with key events, and 确认 clicked; the database's own client (sqlite3,
// psql) then reads every other value exactly as it was. Listing and selecting such a row tells
// nothing; opening the dialog over it tells once, naming the field.
#include <QPushButton>

#include "client/controls/ovcombobox.h"

#include "tests/client/key_input.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

struct StoredValue {
    const char* what;
    const char* column;
    const char* stored;  // as an import stores it
};

const StoredValue kStoredValues[] = {
    {"a date without separators", "birthday", "19800506"},
    {"a date with a one-digit month and day", "birthday", "1980-5-6"},
    {"a date with a time of day", "birthday", "1980-05-06 00:00:00"},
    {"a line break in a one-line edit", "homeaddr", "北京\n海淀"},
    {"a line break in a dictionary edit", "duty", "经理\n"},
    {"a line break and carriage return in a glossary edit", "fancy", "围棋\r\n"},
    {"trailing blanks in a one-line edit", "company", "澄岳公司  "},
    {"trailing blanks in a glossary edit", "kidney", "开朗  "},
};

class StoredValues : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        TOvParameters bag;
        bag.SetData(global());
        opr_ = bag.GetParam("Opr");
    }

    // Stores a contact of the signed-in operator with the one value, as an import does.
    void storeContact(const std::string& name, const std::string& column, const std::string& value) {
        run("insert into sm_partaker (name, tel, creator, " + column + ") values (:name, '111', :creator, :value)",
            {{"name", Variant(name)}, {"creator", opr_}, {"value", Variant(value)}});
    }
    void clickContact(const std::string& name) {
        int row = 0;
        while (row < dataRows() && gridValue(row, "name").toText() != name) ++row;
        ASSERT_LT(row, dataRows()) << name << " is listed";
        clickRow(row);
    }
    // 修改 clicked over the selected row; the telephone typed anew with key events and 确认 clicked.
    void changeTelephone(const std::string& tel) {
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            QWidget* edit = dialog->Edit("tel")->control();
            edit->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            type(edit, QString::fromStdString(tel));
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->CancelButton()->click();
            }
        });
        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
    }
    // The stored value as the database's own client prints it, line breaks and carriage returns
    // written \n and \r, between brackets so blanks show.
    std::string stored(const std::string& name, const std::string& column) const {
        const bool sqlite = orvex::ado::ConnectionString::parse(database()).value("Provider") == "SQLite";
        const std::string character = sqlite ? "char" : "chr";
        return toolAnswer("select '[' || replace(replace(" + column + ", " + character + "(13), '\\r'), " + character +
                          "(10), '\\n') || ']' from sm_partaker where name = '" + name + "'");
    }

    Variant opr_;
};

TEST_P(StoredValues, AFieldTheUserDidNotChangeIsWrittenBackExactlyAsStoredAndAChangedOneByItsEditsRules) {
    for (std::size_t i = 0; i < std::size(kStoredValues); ++i)
        storeContact("联系人" + std::to_string(i), kStoredValues[i].column, kStoredValues[i].stored);
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    for (std::size_t i = 0; i < std::size(kStoredValues); ++i) {
        const StoredValue& value = kStoredValues[i];
        SCOPED_TRACE(value.what);
        const std::string name = "联系人" + std::to_string(i);
        const std::string before = stored(name, value.column);
        clickContact(name);
        changeTelephone("6666888" + std::to_string(i));
        EXPECT_EQ(stored(name, "tel"), "[6666888" + std::to_string(i) + "]") << "the change was stored";
        EXPECT_EQ(stored(name, value.column), before);
    }
    // A field the user does change follows its edit's rules.
    clickContact("联系人0");
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        QWidget* edit = dialog->Edit("birthday")->control();
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_Home);
        type(edit, QStringLiteral("19900102"));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        if (dialog->isVisible()) dialog->CancelButton()->click();
    });
    QTest::mouseClick(button("btn_update"), Qt::LeftButton);
    EXPECT_EQ(stored("联系人0", "birthday"), "[1990-01-02]");
}

TEST_P(StoredValues, AStoredValueAnEditCannotShowIsToldOnceWhenTheDialogOpensOverIt) {
    storeContact("联系人", "birthday", "19800506");
    storeContact("另一人", "mobile", "222");
    recorder->clear();
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    clickContact("另一人");
    clickContact("联系人");
    clickContact("另一人");
    clickContact("联系人");
    EXPECT_EQ(shownTexts(), std::vector<std::string>{}) << "listing and selecting the row tell nothing";
    std::vector<std::string> beforeDialog;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        beforeDialog = shownTexts();
        shootIfAsked(*dialog, "dialog_over_a_birthday_it_cannot_show");
        dialog->CancelButton()->click();
    });
    QTest::mouseClick(button("btn_update"), Qt::LeftButton);
    EXPECT_EQ(beforeDialog, std::vector<std::string>{"以下项目的已存值不能在此显示，不修改该项则保持原值：\n生日：19800506"});
    EXPECT_EQ(shownTexts(), beforeDialog) << "nothing more once the dialog is closed";
    EXPECT_EQ(stored("联系人", "birthday"), "[19800506]");
}

// What the user does in the 生日 edit over the stored 19800506, which it shows empty, to ask for
// it empty: each is a key event sequence sent to the edit.
struct Clearing {
    const char* what;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char* typedFirst;  // typed before the keys, or ""
};

const Clearing kClearings[] = {
    {"Ctrl+A and Delete", {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}}, ""},
    {"Backspace", {{Qt::Key_Backspace, Qt::NoModifier}}, ""},
    {"Delete", {{Qt::Key_Delete, Qt::NoModifier}}, ""},
    {"a date typed, then all selected and deleted",
     {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}}, "19900102"},
};

TEST_P(StoredValues, AStoredValueTheEditCannotShowIsClearedWhenTheUserDeletesItAndKeptOtherwise) {
    for (std::size_t i = 0; i < std::size(kClearings); ++i)
        storeContact("联系人" + std::to_string(i), "birthday", "19800506");
    storeContact("不动的人", "birthday", "19800506");
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    for (std::size_t i = 0; i < std::size(kClearings); ++i) {
        const Clearing& clearing = kClearings[i];
        SCOPED_TRACE(clearing.what);
        const std::string name = "联系人" + std::to_string(i);
        clickContact(name);
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            QWidget* edit = dialog->Edit("birthday")->control();
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->setFocus(Qt::MouseFocusReason);
            type(edit, QString::fromLatin1(clearing.typedFirst));
            for (const auto& [key, modifiers] : clearing.keys) QTest::keyClick(edit, key, modifiers);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->CancelButton()->click();
            }
        });
        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
        EXPECT_EQ(stored(name, "birthday"), "[]");
    }
    // Only the telephone changed: the birthday stays as stored.
    clickContact("不动的人");
    changeTelephone("777");
    EXPECT_EQ(stored("不动的人", "tel"), "[777]");
    EXPECT_EQ(stored("不动的人", "birthday"), "[19800506]");
}

// A closed list (称谓 whose dictionary row says nothing in canNew) and a text typed outside it:
// 确认 clicked with the mouse refuses as leaving the field does, the dialog staying open with the
// text, in the add dialog and in the edit dialog alike; a text of the list is stored.
TEST_P(StoredValues, AClosedListRefusesATextOutsideItWhenOkIsClickedAndKeepsTheDialog) {
    run("insert into sm_datadic(name, canNew) values('称谓', '')");
    run("insert into sm_datadic_desc(datadictype, name) values('称谓', '先生')");
    storeContact("联系人", "symbol", "先生");
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    struct Case {
        const char* what;
        const char* buttonName;
        const char* typed;
        bool stays;
    };
    const Case cases[] = {
        {"a new contact, a text outside the list", "btn_insert", "abc", true},
        {"the contact edited, a text outside the list", "btn_update", "abc", true},
        {"the contact edited, a text of the list", "btn_update", "先生", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.buttonName) == "btn_update") clickContact("联系人");
        else clickRow(dataRows());
        bool stayed = false, hinted = false;
        QString kept;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            auto* name = dialog->Edit("name")->control();
            if (std::string(c.buttonName) == "btn_insert") {
                name->setFocus(Qt::MouseFocusReason);
                type(name, QStringLiteral("新人"));
            }
            auto* symbol = qobject_cast<TOvMemoryEdit*>(dialog->Edit("symbol")->control());
            QTest::mouseClick(symbol->lineEdit(), Qt::LeftButton);
            symbol->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(symbol->lineEdit(), Qt::Key_A, Qt::ControlModifier);
            type(symbol->lineEdit(), QString::fromUtf8(c.typed));
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            QApplication::processEvents();
            stayed = dialog->isVisible() && dialog->Edit("name")->value().toText() == (std::string(c.buttonName) == "btn_insert" ? "新人" : "联系人");
            hinted = symbol->HintShowing();
            kept = symbol->currentText();
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button(c.buttonName), Qt::LeftButton);
        EXPECT_EQ(stayed, c.stays);
        EXPECT_EQ(hinted, c.stays);
        if (c.stays) {
            EXPECT_EQ(kept.toStdString(), c.typed);
        }
    }
    EXPECT_EQ(toolAnswer("select count(*) from sm_partaker"), "1") << "no new contact";
    EXPECT_EQ(stored("联系人", "symbol"), "[先生]");
}

// A value of another kind than its column's, as SQLite keeps whatever it is given: a blob in a text
// column or in an integer one. The window lists every row, holds the odd value as the database
// answered it, names it once when the dialog opens over its row, and a save of another field
// leaves it byte for byte.
struct OddValue {
    const char* what;
    const char* window;
    const char* table;
    const char* column;
    const char* literal;  // the SQL literal stored
    const char* label;    // the dialog's label of the column, when the dialog edits it
    const char* changed;  // the column typed anew in the dialog
};

const OddValue kOddValues[] = {
    {"a blob in the address book's text column", "Tfrm_sm_partaker_mtn", "sm_partaker", "company", "x'e58d95e4bd8d'",
     "工作单位", "tel"},
    {"a blob in the operators' text column", "Tfrm_sm_opr_mtn", "sm_opr", "tel", "x'313131'", "电话", "mobile"},
    {"a blob in the operators' required name", "Tfrm_sm_opr_mtn", "sm_opr", "name", "x'e58d95e4bd8d'", "姓名",
     "mobile"},
    {"a blob in the address book's integer column", "Tfrm_sm_partaker_mtn", "sm_partaker", "orderno", "x'01'", "",
     "tel"},
};

TEST_P(StoredValues, AValueOfAnotherKindKeepsItsWindowUsableAndIsKeptByteForByte) {
    if (GetParam() != Backend::SQLite) GTEST_SKIP() << "a PostgreSQL column holds its own kind only";
    for (const OddValue& odd : kOddValues) {
        SCOPED_TRACE(odd.what);
        const std::string table = odd.table;
        const bool contacts = table == "sm_partaker";
        if (contacts) {
            run("delete from sm_partaker");
            for (const char* name : {"甲", "乙", "丙"}) storeContact(name, "company", "某厂");
        } else {
            run("delete from sm_opr where code <> 'admin'");
            for (const char* code : {"jia", "yi", "bing"}) addServerOperator(code, code, "pw");
        }
        const std::string key = contacts ? "name" : "code";
        const std::string oddRow = contacts ? "乙" : "yi";
        const std::string where = " from " + table + " where " + key + " = '" + oddRow + "'";
        run("update " + table + " set " + odd.column + " = " + odd.literal + " where " + key + " = '" + oddRow + "'");
        const std::string before = toolAnswer("select typeof(" + std::string(odd.column) + ") || ':' || hex(" +
                                              odd.column + ")" + where);
        const std::string quoted = toolAnswer("select quote(" + std::string(odd.column) + ")" + where);
        recorder->clear();
        ASSERT_NE(open(odd.window), nullptr);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{}) << "the list is read without a word";
        EXPECT_EQ(dataRows(), contacts ? 3 : 4) << "every row is listed";
        int row = 0;
        while (row < dataRows() && gridValue(row, key).toText() != oddRow) ++row;
        ASSERT_LT(row, dataRows());
        clickRow(row);
        ASSERT_TRUE(button("btn_update")->isEnabled());
        if (std::string(odd.column) == "company") shootIfAsked(*window(), "address_book_listing_a_blob_in_a_text_column");
        std::vector<std::string> atOpen;
        bool closed = false;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            atOpen = shownTexts();
            if (std::string(odd.column) == "company" && !atOpen.empty())
                shootNoticeIfAsked(*dialog, atOpen.back(), "dialog_over_a_blob_in_a_text_column");
            QWidget* edit = dialog->Edit(odd.changed)->control();
            edit->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            type(edit, QStringLiteral("5550123"));
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            closed = !dialog->isVisible();
            if (!closed) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_update"), Qt::LeftButton);
        if (*odd.label) {
            EXPECT_EQ(atOpen, std::vector<std::string>{"以下项目的已存值不能在此显示，不修改该项则保持原值：\n" +
                                                       std::string(odd.label) + "：" + quoted});
        }
        else
            EXPECT_EQ(atOpen, std::vector<std::string>{});
        EXPECT_TRUE(closed) << "the save went through";
        EXPECT_EQ(shownTexts(), atOpen) << "and said nothing more";
        EXPECT_EQ(toolAnswer("select " + std::string(odd.changed) + where), "5550123");
        EXPECT_EQ(toolAnswer("select typeof(" + std::string(odd.column) + ") || ':' || hex(" + odd.column + ")" + where),
                  before);
        EXPECT_EQ(dataRows(), contacts ? 3 : 4) << "the saved row is listed again";
        delete partsWindow();
    }
}

// 上移 and 下移 over a row whose display order is no 32-bit number (SQLite keeps what it is given):
// the two rows exchange their orders as stored, without a word.
TEST_P(StoredValues, UpAndDownExchangeAnOrderBeyondThirtyTwoBitsOrOfAnotherKindAsStored) {
    if (GetParam() != Backend::SQLite) GTEST_SKIP() << "a PostgreSQL integer column holds 32 bits";
    for (const char* literal : {"99999999999", "x'01'"}) {
        SCOPED_TRACE(literal);
        run("delete from sm_partaker");
        for (const char* name : {"甲", "乙", "丙"}) storeContact(name, "company", "");
        run("update sm_partaker set orderno = 1 where name = '甲'");
        run("update sm_partaker set orderno = 2 where name = '乙'");
        run(std::string("update sm_partaker set orderno = ") + literal + " where name = '丙'");
        const std::string odd = toolAnswer("select quote(orderno) from sm_partaker where name = '丙'");
        recorder->clear();
        ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
        ASSERT_EQ(dataRows(), 3);
        EXPECT_EQ(gridValue(2, "name").toText(), "丙") << "listed in the database's order";
        clickRow(2);
        QTest::mouseClick(button("btn_up"), Qt::LeftButton);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        EXPECT_EQ(toolAnswer("select group_concat(name || '=' || quote(orderno), ',') from (select name, orderno from "
                             "sm_partaker order by name)"),
                  "丙=2,乙=" + odd + ",甲=1");
        EXPECT_EQ(gridValue(1, "name").toText(), "丙") << "the row moved up";
        QTest::mouseClick(button("btn_down"), Qt::LeftButton);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        EXPECT_EQ(toolAnswer("select group_concat(name || '=' || quote(orderno), ',') from (select name, orderno from "
                             "sm_partaker order by name)"),
                  "丙=" + odd + ",乙=2,甲=1");
        delete partsWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StoredValues, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

}  // namespace
