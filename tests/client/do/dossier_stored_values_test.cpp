// The dossier window over what its database really holds, on SQLite in this process and on
// PostgreSQL through orvex-host, driven with key and mouse events and read back by the database's
// own client (sqlite3, psql): a file page count stored in a form the column's kind does not have
// (a fraction, a text, a number the edit cannot take; SQLite keeps what it is given) compares
// equal to itself, so nobody's save or delete of that file is refused, and opening its dialog
// tells once what the edit cannot show.
#include <QPushButton>

#include "tests/client/do/dossier_window_fixture.h"
#include "tests/client/key_input.h"

using orvex::Variant;

namespace {

// A page count as it may stand in the database, and what the file dialog makes of it.
struct StoredPageCount {
    const char* what;
    const char* literal;  // the SQL literal stored
    bool sqliteOnly;      // a form a PostgreSQL integer column cannot hold
    bool shown;           // the count edit shows it (no notice when the dialog opens)
    bool blob = false;    // a blob, which the notice names as sqlite3's quote() writes it
};

const StoredPageCount kPageCounts[] = {
    {"an ordinary count", "7", false, true},
    {"the largest count the column holds", "2147483647", false, true},
    {"a fraction in an integer column", "1.5", true, false},
    {"a text in an integer column", "'abc'", true, false},
    {"a number beyond the edit's reach", "99999999999", true, false},
    {"a count as text with a leading blank", "' 7'", true, true},
    {"a count written with an exponent, which SQLite stores as the integer", "'1e3'", true, true},
    {"a blob in an integer column", "x'01'", true, false, true},
};

class DossierStoredValues : public DossierWindowTest {
protected:
    bool sqlite() const {
        return orvex::ado::ConnectionString::parse(database()).value("Provider") == "SQLite";
    }
    // One dossier 甲卷 holding the file F-1 whose page count is the literal.
    std::int32_t fileWithPageCount(const char* literal) {
        const std::int32_t dossier = addDossier("甲卷", "D-1");
        addFile("通知", "F-1", dossier);
        run(std::string("update do_interior_catalog set pagecount = ") + literal + " where fnumber = 'F-1'");
        return dossier;
    }
    // The stored page count as the database's own client prints it, with its kind on SQLite.
    std::string storedPageCount() const {
        return toolAnswer(sqlite() ? "select quote(pagecount) || ':' || typeof(pagecount) from do_interior_catalog"
                                   : "select pagecount from do_interior_catalog");
    }
    std::string storedFileName() const { return toolAnswer("select name from do_interior_catalog"); }
    // The window open on 甲卷 with its file F-1 picked by a click.
    void openOnTheFile() {
        ASSERT_NE(openWindow(), nullptr);
        pick(dossiers(), 1);
        ASSERT_EQ(files()->_RowCount(), 1);
        pick(files(), 1);
    }
    // The file F-1 alone in the database with its page count stored as the literal, the window
    // open on it and nothing shown yet; the page count as the database holds it.
    std::string openOnAFileWithPageCount(const char* literal) {
        run("delete from do_interior_catalog");
        run("delete from do_dossier_catalog");
        fileWithPageCount(literal);
        const std::string stored = storedPageCount();
        openOnTheFile();
        recorder->clear();
        return stored;
    }
    // 修改 clicked over the file; in its dialog the edit of the column typed anew (Ctrl+A, the
    // text's keys) and 确认 clicked with the mouse. Whether the dialog closed.
    bool changeFile(const char* column, const QString& text) {
        bool closed = false;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            QWidget* edit = dialog->Edit(column)->control();
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            type(edit, text);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            closed = !dialog->isVisible();
            if (!closed) dialog->CancelButton()->click();
        });
        QTest::mouseClick(btn("btn_fileupdate"), Qt::LeftButton);
        return closed;
    }
    std::vector<std::string> failuresShown() const {
        std::vector<std::string> texts;
        for (const std::string& text : shownTexts())
            if (text.find("已被别人修改") != std::string::npos || text.find("Conversion") != std::string::npos ||
                text.find("conversion") != std::string::npos)
                texts.push_back(text);
        return texts;
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, DossierStoredValues, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

TEST_P(DossierStoredValues, AFileNobodyChangedIsSavedAndDeletedWhateverFormItsPageCountIsStoredIn) {
    for (const StoredPageCount& count : kPageCounts) {
        if (count.sqliteOnly && !sqlite()) continue;
        SCOPED_TRACE(count.what);
        // Another field saved: the page count stays exactly as stored.
        const std::string before = openOnAFileWithPageCount(count.literal);
        EXPECT_TRUE(changeFile("name", QStringLiteral("纪要")));
        EXPECT_EQ(failuresShown(), std::vector<std::string>{});
        EXPECT_EQ(storedFileName(), "纪要");
        EXPECT_EQ(storedPageCount(), before);
        // The page count itself saved.
        pick(files(), 1);
        EXPECT_TRUE(changeFile("pagecount", QStringLiteral("12")));
        EXPECT_EQ(failuresShown(), std::vector<std::string>{});
        EXPECT_EQ(storedPageCount(), sqlite() ? "12:integer" : "12");
        // The file deleted after another save.
        run(std::string("update do_interior_catalog set pagecount = ") + count.literal);
        delete frm_.data();
        openOnTheFile();
        recorder->clear();
        QTest::mouseClick(btn("btn_filedelete"), Qt::LeftButton);
        EXPECT_EQ(failuresShown(), std::vector<std::string>{});
        EXPECT_EQ(toolAnswer("select count(*) from do_interior_catalog"), "0");
        delete frm_.data();
    }
}

TEST_P(DossierStoredValues, TheFileDialogNamesAPageCountItCannotShowOnceAndItsOkIsNeverSilent) {
    for (const StoredPageCount& count : kPageCounts) {
        if (count.sqliteOnly && !sqlite()) continue;
        SCOPED_TRACE(count.what);
        const std::string before = openOnAFileWithPageCount(count.literal);
        std::vector<std::string> atOpen;
        bool closed = false;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            atOpen = shownTexts();
            if (std::string(count.literal) == "'abc'" && !atOpen.empty())
                shootNoticeIfAsked(*dialog, atOpen.back(), "file_dialog_notice_page_count_abc");
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            closed = !dialog->isVisible();
            if (!closed) dialog->CancelButton()->click();
        });
        QTest::mouseClick(btn("btn_fileupdate"), Qt::LeftButton);
        std::string stored = count.literal;
        if (stored.front() == '\'') stored = stored.substr(1, stored.size() - 2);
        if (count.shown) {
            EXPECT_EQ(atOpen, std::vector<std::string>{});
        } else {
            EXPECT_EQ(atOpen, std::vector<std::string>{"以下项目的已存值不能在此显示，不修改该项则保持原值：\n文件页数：" +
                                                       toolAnswer(count.blob ? "select quote(pagecount) from do_interior_catalog"
                                                                             : "select pagecount from do_interior_catalog")});
        }
        // 确认 with nothing changed saves the file as it is, and says nothing more.
        EXPECT_TRUE(closed) << "the dialog closed";
        EXPECT_EQ(shownTexts(), atOpen);
        EXPECT_EQ(storedPageCount(), before);
        delete frm_.data();
    }
}

// A blob in another column of the file (SQLite keeps one in a text column and in the display
// order): the files are listed, the file's other fields saved, and the blob stays byte for byte.
TEST_P(DossierStoredValues, ABlobInAFilesTextOrOrderKeepsTheFilesListedAndIsKeptByteForByte) {
    if (!sqlite()) GTEST_SKIP() << "a PostgreSQL column holds its own kind only";
    for (const auto& [column, literal] : {std::pair{"descr", "x'e5a487'"}, std::pair{"orderno", "x'01'"}}) {
        SCOPED_TRACE(column);
        run("delete from do_interior_catalog");
        run("delete from do_dossier_catalog");
        const std::int32_t dossier = addDossier("甲卷", "D-1");
        addFile("通知", "F-1", dossier);
        addFile("纪要", "F-2", dossier);
        run(std::string("update do_interior_catalog set ") + column + " = " + literal + " where fnumber = 'F-1'");
        const std::string where = " from do_interior_catalog where fnumber = 'F-1'";
        const std::string before = toolAnswer(std::string("select typeof(") + column + ") || ':' || hex(" + column + ")" + where);
        ASSERT_NE(openWindow(), nullptr);
        recorder->clear();
        pick(dossiers(), 1);
        ASSERT_EQ(files()->_RowCount(), 2) << "every file is listed";
        // F-1 stands where its order puts it (a blob after every number).
        int record = 1;
        for (; record <= files()->_RowCount(); ++record) {
            Variant number;
            files()->set_row(record);
            files()->GetFieldValue(QStringLiteral("do_interior_catalog_fnumber"), number);
            if (number.isText() && number.text() == "F-1") break;
        }
        ASSERT_LE(record, files()->_RowCount());
        pick(files(), record);
        EXPECT_TRUE(changeFile("name", QStringLiteral("通报")));
        EXPECT_EQ(failuresShown(), std::vector<std::string>{});
        EXPECT_EQ(toolAnswer("select name" + where), "通报");
        EXPECT_EQ(toolAnswer(std::string("select typeof(") + column + ") || ':' || hex(" + column + ")" + where), before);
        delete frm_.data();
    }
}

}  // namespace
