// The import window and component driven on the offscreen screen: opening a file through the
// scripted file dialog, importing with a handler that succeeds and one that fails half-way, exit.
#include <stdexcept>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "client/controls/qt_ui_service.h"
#include "client/grid/grid_import.h"
#include "client/grid/ovimpexp.h"
#include "grid_files_fixture.h"
#include "tests/client/cell_editor_input.h"
#include "tests/client/drop_input.h"
#include "tests/client/key_input.h"

using namespace grid_files_test;

namespace {

// Looks the tool button up by object name among all of the form's descendants; findChild gives
// null when no child has that name, and every caller clicks the result at once, so each name
// passed here must exist on the form.
QToolButton* button(TfrmImport& form, const char* name) { return form.findChild<QToolButton*>(QString::fromLatin1(name)); }

// The ways a text reaches a cell's editor.
enum class CellRoute { Typed, CtrlV, Drop, InputMethod };

// Gives the open editor the text by the route, in place of what it holds.
void giveCell(QLineEdit* editor, CellRoute route, const QString& text) {
    // Typed and Drop empty the editor themselves; the paste and input-method routes leave the old
    // content to the editor, and the callers' check that editor->text() equals the given text then
    // shows whether it was replaced.
    if (route == CellRoute::Typed) {
        editor->clear();
        // Each character goes through typeCharacter on its own, so every keystroke passes the
        // editor's own key handling and any per-key filtering it does.
        for (const QChar ch : text) typeCharacter(editor, ch);
    } else if (route == CellRoute::CtrlV) {
        // The text goes by the system clipboard, overwriting whatever it held, and Ctrl+V then
        // pastes it, as an operator pasting from elsewhere would.
        QApplication::clipboard()->setText(text);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    } else if (route == CellRoute::Drop) {
        editor->clear();
        // dropText hands the text over as a drag-and-drop onto the emptied editor.
        dropText(editor, text);
    } else {
        // An input-method event with only a commit string and no preedit delivers the whole text
        // at once, as an input method finishing a composition does.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(editor, &commit);
    }
}

// The component as a window sets it up for an import of the source grid's rows.
void prepare(TOvImpExp& component, const TDBGridEh& source) {
    // The form is created first, because ImportForm() returns it to the callers afterwards; the
    // title set last becomes the window's title and the caption of the open dialog, as the window
    // test checks.
    component.CreateImportForm();
    component.SetColumns(source.Columns());
    component.SetFieldDefs(source.FieldDefs());
    component.ResetImportGrid();
    component.SetTitle(QStringLiteral("通讯录导入"));
}

// The import window shown with the people's workbook opened into its grid, the file dialog
// answered through the recording UI service; returns the import grid.
TOVDBGrids& importGridOfPeople(TOvImpExp& component, const TDBGridEh& source, orvex::ui::RecordingUiService& ui) {
    // Waits until the form is exposed so later clicks and editors act on a shown window; the
    // recording service then answers the next file dialog with the workbook's path, so the btnOpen
    // click reads people.xlsx without a real dialog. The returned grid belongs to the form that
    // the component holds.
    prepare(component, source);
    TfrmImport& form = *component.ImportForm();
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    ui.answerText(workbook("people.xlsx").toStdString());
    button(form, "btnOpen")->click();
    return *form.grdimport();
}

// The window's handler: each record sent, reported and deleted; `failAt` throws before sending that one.
TNotifyEvent sender(TOvImpExp& component, std::vector<int>& sent, int failAt = 0) {
    // The component and the list are captured by reference, so the handler must not outlive them;
    // failAt is copied, and its default 0 never equals ++done, so every record is sent.
    return [&component, &sent, failAt](QObject*) {
        TDBGridEh* rows = component.GetImportDataSet();
        // The total is taken before any record is deleted, so progress reads e.g. 2 of 3 while the
        // row count shrinks.
        const int total = rows->_RowCount();
        int done = 0;
        rows->FirstRecord();
        // Each record is deleted after it is sent, so the loop always reads the current first
        // record and ends when the grid is empty.
        while (rows->_RowCount() > 0) {
            orvex::Variant code;
            rows->GetFieldValue(QStringLiteral("code"), code);
            // done counts the record before the check: with failAt 2 and three rows, row 1 is sent
            // and deleted, row 2 throws while still in the grid, leaving 2 rows, as the failure
            // test expects.
            if (++done == failAt) throw std::runtime_error("服务器拒绝了第2条");
            sent.push_back(code.toInt32());
            component.ShowProgress(total, done);
            rows->DeleteRecord(1);
        }
    };
}

// The names a file dialog lists in the folder it shows, waiting a while for the expected ones
// (the folder is read on another thread).
QStringList listedFiles(QFileDialog& dialog, const QStringList& expected) {
    // The dialog's child named "listView" shows the folder's entries; the wait polls up to 3000 ms
    // while events are processed, and its result is dropped so a mismatch shows in the caller's
    // expectation with the names actually listed.
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    (void)QTest::qWaitFor([&] {
        names.clear();
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            names << list->model()->index(row, 0, list->rootIndex()).data().toString();
        // Sorted so the comparison does not depend on the order the model lists the files in.
        names.sort();
        return names == expected;
    }, 3000);
    return names;
}

}  // namespace

// A real QtUiService replaces the recording one, so OpenImportFile shows Qt's own QFileDialog; the
// folder gets empty files of both accepted kinds and of kinds, including one with no extension,
// that neither filter should list.
TEST_F(Files, ImportWindowsOpenDialogListsWorkbooksAndTextFiles) {
    // Qt's own dialog, as the operator meets it, over a folder with files of every kind.
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    for (const char* name : {"a.xlsx", "b.xls", "c.txt", "d.csv", "e.doc", "f.htm", "g"}) {
        QFile made(file(QString::fromLatin1(name)));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    TfrmImport form;
    form.show();
    const QStringList workbookFiles{QStringLiteral("a.xlsx"), QStringLiteral("b.xls")};
    const QStringList textFiles{QStringLiteral("c.txt"), QStringLiteral("d.csv")};
    QStringList shownFilters, workbooksListed, textsListed;
    // OpenImportFile blocks in the dialog's modal loop, so this timer fires inside that loop every
    // 20 ms until the dialog is the active modal widget, then stops itself so the checks run once.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; i < types->count(); ++i) shownFilters << types->itemText(i);
        // The folder is set only after the filter texts are read, so the listing reflects the
        // first filter chosen.
        dialog->setDirectory(dir.path());
        workbooksListed = listedFiles(*dialog, workbookFiles);
        // setCurrentIndex alone does not emit activated, which Qt emits only on user interaction,
        // so the signal is emitted by hand as the operator's pick would.
        types->setCurrentIndex(1);  // as the operator picks the second filter
        emit types->activated(1);
        textsListed = listedFiles(*dialog, textFiles);
        // Rejecting closes the dialog so OpenImportFile returns; the last check shows a cancelled
        // dialog loads no rows.
        dialog->reject();
    });
    poll.start(20);
    form.OpenImportFile();
    EXPECT_EQ(shownFilters, (QStringList{QStringLiteral("Execl文件(*.xlsx;*.xls)"), QStringLiteral("文本文件(*.txt;*.csv)")}))
        << "the descriptions as written";
    EXPECT_EQ(workbooksListed, workbookFiles);
    EXPECT_EQ(textsListed, textFiles);
    EXPECT_EQ(form.grdimport()->_RowCount(), 0) << "a cancelled dialog reads nothing";
}

TEST_F(Files, ImportWindowOpensImportsAndExits) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("通讯录导入"));
    EXPECT_EQ(form.size(), QSize(674, 408));
    std::vector<int> sent;
    component.OnImport = sender(component, sent);
    int result = -1;
    // The zero-delay shot runs inside the event loop ShowImportForm enters, since that call blocks
    // until the window closes; btn_exit at the end is what lets it return.
    QTimer::singleShot(0, &form, [&] {
        // Cancelling the dialog changes nothing.
        ui->answerCancel();
        // With a cancelled answer the click reads nothing, and btn_insert stays enabled.
        button(form, "btnOpen")->click();
        EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 0);
        EXPECT_TRUE(button(form, "btn_insert")->isEnabled());

        ui->answerText(workbook("people.xlsx").toStdString());
        button(form, "btnOpen")->click();
        const auto shown = ui->shown();
        EXPECT_EQ(shown.back().caption, "通讯录导入") << "the window's title titles the open dialog";
        // The filter is written as description|pattern pairs, one pair per file kind.
        EXPECT_EQ(shown.back().filter, "Execl文件(*.xlsx;*.xls)|*.xlsx;*.xls|文本文件(*.txt;*.csv)|*.txt;*.csv");
        EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 3);
        EXPECT_EQ(component.GetImportDataSet()->_row(), 1);
        EXPECT_TRUE(button(form, "btnOpen")->isEnabled());
        EXPECT_EQ(form.statusText(), QString()) << "the status panel is emptied";
        // The progress bar shown while reading is gone once the rows are in.
        EXPECT_EQ(form.findChild<QProgressBar*>(QStringLiteral("progress")), nullptr) << "the status bar's bar is freed";

        // The handler runs within the click, so the sent codes and the emptied grid can be checked
        // right after it.
        button(form, "btn_insert")->click();
        EXPECT_EQ(sent, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(form.statusText(), QStringLiteral("完成."));
        EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 0);

        button(form, "btn_exit")->click();
    });
    result = component.ShowImportForm();
    // Leaving by btn_exit ends the form as Rejected, and no message box was shown along the way.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Files, ImportGridTakesTheOperatorsCorrections) {
    const auto source = peopleGrid();
    TOvImpExp component;
    TOVDBGrids& grid = importGridOfPeople(component, *source, *ui);
    auto type = [&](int row, int column, const QString& text) {
        QLineEdit* editor = openCellEditor(grid, row, column);
        // With no editor the lambda records a failure and returns, leaving the following
        // expectations to report the cell as unchanged.
        if (!editor) return ADD_FAILURE() << "no editor opened";
        QInputMethodEvent typed;  // Chinese arrives through the input method
        typed.setCommitString(text);
        QApplication::sendEvent(editor, &typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits after the editor has seen the key.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 2000)) << "the editor stays open";
    };
    type(1, 1, QStringLiteral("王五"));
    EXPECT_EQ(rowsOf(grid).cell(1, 1).toText(), "王五");
    type(0, 2, QStringLiteral("很多"));
    // 12.5 is the value the money cell already held; the refused text leaves it and shows one box
    // naming the column and the text.
    EXPECT_EQ(rowsOf(grid).cell(0, 2).toDouble(), 12.5) << "a text the money field cannot hold changes nothing";
    EXPECT_EQ(boxes(), (std::vector<std::string>{"“金额”列的值“很多”无效, 未修改.\n无效的金额"}));
    // A maintenance grid stays read-only.
    EXPECT_FALSE(source->gridModel()->flags(source->gridModel()->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(Files, ImportGridCellsTakeTextByEveryRouteAsAnEntryDoes) {
    const auto source = peopleGrid();
    TOvImpExp component;
    TOVDBGrids& grid = importGridOfPeople(component, *source, *ui);
    // NUL, C0, DEL, C1, a right-to-left override and the byte-order mark between the letters.
    const QString hostile = QStringLiteral("王") + QChar(0) + QChar(1) + QChar(0x1F) + QChar(0x7F) + QChar(0x85) +
                            QChar(0x202E) + QChar(0xFEFF) + QStringLiteral("五");
    // Each route writes a row of its own, so none passes on another's text.
    const std::pair<int, CellRoute> routes[] = {{0, CellRoute::CtrlV}, {1, CellRoute::Drop}, {2, CellRoute::InputMethod}};
    // Each route writes its own row, and the precondition that the row does not already hold the
    // expected name keeps one route's success from passing for another's.
    for (const auto& [row, route] : routes) {
        SCOPED_TRACE(row);
        ASSERT_NE(rowsOf(grid).cell(static_cast<std::size_t>(row), 1).toText(), "王五");
        QLineEdit* editor = openCellEditor(grid, row, 1);
        ASSERT_NE(editor, nullptr);
        giveCell(editor, route, hostile);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 2000));
        // Every control, format and byte-order character is gone and the two letters are kept,
        // whichever route brought them.
        EXPECT_EQ(rowsOf(grid).cell(static_cast<std::size_t>(row), 1).toText(), "王五");
    }
}

TEST_F(Files, ImportGridNumberCellsTakeOnlyANumberTheirEntryHoldsExactlyByEveryRoute) {
    const auto source = peopleGrid();
    TOvImpExp component;
    TOVDBGrids& grid = importGridOfPeople(component, *source, *ui);
    // Column indexes into the record: 0 for the integer code and 2 for the money amount.
    constexpr int kCode = 0, kAmount = 2;  // the integer column and the money column
    struct Case {
        const char* behaviour;
        int column;
        QString text;
        std::string stored;  // as the record holds it after; empty: refused, the cell as it was
    };
    const Case cases[] = {
        {"a half in an integer column", kCode, "2.5", ""},
        {"a negative half", kCode, "-1.5", ""},
        {"less than a half", kCode, "0.4", ""},
        {"nearly four", kCode, "3.999", ""},
        {"a whole number", kCode, "7", "7"},
        {"a whole number written with a zero decimal", kCode, "8.0", "8"},
        {"a fifth decimal of money", kAmount, "1.23456", ""},
        {"half a ten-thousandth", kAmount, "0.00005", ""},
        {"an exponent that writes out five decimals", kAmount, "1.5e-4", ""},
        {"a third decimal of money, as a currency field keeps it", kAmount, "1.234", "1.234"},
        {"an exponent that writes out four decimals", kAmount, "1.5e-3", "0.0015"},
        {"two decimals of money", kAmount, "3.25", "3.25"},
    };
    // Indexed by column, so entry 1 is never read, since no case edits column 1.
    const std::string why[] = {"整数列不能有小数", "", "金额最多有四位小数(精确到0.0001)"};  // by column
    for (const CellRoute route : {CellRoute::Typed, CellRoute::CtrlV, CellRoute::Drop, CellRoute::InputMethod}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.behaviour) + " by route " + std::to_string(static_cast<int>(route)));
            ui->clear();
            // Taken per case, because successful cases change the cell: after "8.0" stores 8, a
            // later refusal in the code column must leave 8.
            const std::string before = rowsOf(grid).cell(0, static_cast<std::size_t>(c.column)).toText();
            QLineEdit* editor = openCellEditor(grid, 0, c.column);
            ASSERT_NE(editor, nullptr);
            giveCell(editor, route, c.text);
            // Makes sure the route delivered the exact text, so a refusal comes from the value and
            // not from how it arrived.
            ASSERT_EQ(editor->text(), c.text);
            QTest::keyClick(editor, Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 2000));
            const std::string after = rowsOf(grid).cell(0, static_cast<std::size_t>(c.column)).toText();
            // For example 1.5e-3 writes out as 0.0015, four decimals, and is stored; 1.5e-4 is
            // 0.00015, five decimals, and is refused with the money reason.
            if (c.stored.empty()) {
                EXPECT_EQ(after, before) << "never rounded into another number";
                const std::string title = c.column == kCode ? "代码" : "金额";
                EXPECT_EQ(boxes(), std::vector<std::string>{"“" + title + "”列的值“" + c.text.toStdString() +
                                                            "”无效, 未修改.\n" + why[c.column]});
            } else {
                EXPECT_EQ(after, c.stored);
                EXPECT_TRUE(boxes().empty());
            }
        }
    }
}

TEST_F(Files, ImportGridDateCellsReadADateAsTheDateEntryDoesByEveryRoute) {
    const auto source = peopleGrid();
    TOvImpExp component;
    TOVDBGrids& grid = importGridOfPeople(component, *source, *ui);
    constexpr int kDay = 3;  // the date column
    struct Case {
        const char* behaviour;
        QString text;
        std::string stored;  // as the record holds it after; empty: refused, the cell as it was
    };
    const Case cases[] = {
        {"an ideographic blank before it", QChar(0x3000) + QStringLiteral("1980-05-06"), "1980-05-06"},
        {"a no-break blank before it", QChar(0xA0) + QStringLiteral("1980-05-07"), "1980-05-07"},
        {"full-width digits", QStringLiteral("１９８０-05-08"), "1980-05-08"},
        {"year, month and day marks", QStringLiteral("1980年5月9日"), "1980-05-09"},
        {"digits alone", "19800510", "1980-05-10"},
        {"blanks between the parts", "1980 5 11", "1980-05-11"},
        {"a year taken from today", "5-6", ""},
        {"a two-digit year", "80-5-6", ""},
        {"a day pulled back into February", "1980-02-31", ""},
        {"a month of zeros", "2026-00-15", ""},
        {"a day of zeros", "2026-05-00", ""},
    };
    for (const CellRoute route : {CellRoute::Typed, CellRoute::CtrlV, CellRoute::Drop, CellRoute::InputMethod}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.behaviour) + " by route " + std::to_string(static_cast<int>(route)));
            ui->clear();
            // Each case starts from a day none of the cases stores.
            grid.gridModel()->setData(grid.gridModel()->index(0, kDay), QStringLiteral("2000-01-01"), Qt::EditRole);
            QLineEdit* editor = openCellEditor(grid, 0, kDay);
            ASSERT_NE(editor, nullptr);
            giveCell(editor, route, c.text);
            ASSERT_EQ(editor->text(), c.text);
            QTest::keyClick(editor, Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 2000));
            const std::string after = rowsOf(grid).cell(0, kDay).toText();
            if (c.stored.empty()) {
                // A refused date such as 1980-02-31 must leave the cell as it was, never roll over
                // into a nearby date.
                EXPECT_EQ(after, "2000-01-01") << "never another date";
                EXPECT_EQ(boxes(), std::vector<std::string>{"“日期”列的值“" + c.text.toStdString() +
                                                            "”无效, 未修改.\n输入的时间/日期无效"});
            } else {
                EXPECT_EQ(after, c.stored);
                EXPECT_TRUE(boxes().empty());
            }
        }
    }
}

namespace {

// Collects the item views' warnings while it lives (the offscreen platform has its own to say).
class ItemViewWarnings {
public:
    // Each new collector empties the list first; the handler is a capture-free lambda so it
    // converts to a plain QtMessageHandler, which is why the list lives in a function-local static
    // rather than a member. Messages that do not start with QAbstractItemView are dropped rather
    // than passed on.
    ItemViewWarnings() {
        collected().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg && text.startsWith(QStringLiteral("QAbstractItemView"))) collected() << text;
        });
    }
    // Puts back whatever handler was installed before, so collecting ends with the collector's
    // scope.
    ~ItemViewWarnings() { qInstallMessageHandler(previous_); }
    static QStringList& collected() {
        static QStringList texts;
        return texts;
    }

private:
    QtMessageHandler previous_;
};

}  // namespace

TEST_F(Files, ImportGridCellsOpenOnDoubleClickAndCommitWithoutWarnings) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    form.show();
    // The window is made active so focus moves and editors lose it as on a desktop; the last check
    // in each case relies on this.
    QApplication::setActiveWindow(&form);  // focus moves, and editors lose it, as on a desktop
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ui->answerText(workbook("people.xlsx").toStdString());
    button(form, "btnOpen")->click();
    TOVDBGrids& grid = *form.grdimport();
    ItemViewWarnings warnings;
    struct Case { int row; int column; Qt::Key key; const char* text; };
    const Case cases[] = {
        {1, 1, Qt::Key_Return, "王五"},  // Return ends the edit
        {2, 4, Qt::Key_Enter, "改过"},   // the keypad's Enter too
        {0, 1, Qt::Key_Tab, "赵六"},     // Tab ends it and moves on
        {1, 4, Qt::Key_unknown, "点别处"},  // a click on another cell ends it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Flushes editors left for deferred deletion by the previous case, so the search below
        // meets fewer stale line edits; it still keeps only a visible one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid.setFocus();
        const QPoint centre = grid.visualRect(grid.model()->index(c.row, c.column)).center();
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, centre);
        QLineEdit* editor = nullptr;
        for (auto* e : grid.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr) << "a double click opens the cell's editor";
        editor->selectAll();
        QInputMethodEvent typed;
        typed.setCommitString(QString::fromUtf8(c.text));
        QApplication::sendEvent(editor, &typed);
        // Key_unknown marks the case ended by a click, here on cell (2, 1), away from the edited
        // cell (1, 4).
        if (c.key == Qt::Key_unknown)
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(2, 1)).center());
        else
            QTest::keyClick(editor, c.key);
        // Waits for the record, not the editor, to hold the text, since the delegate commits after
        // the key or click has been handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowsOf(grid).cell(static_cast<std::size_t>(c.row), static_cast<std::size_t>(c.column)).toText() == c.text; }, 2000));
        QTest::qWait(20);  // anything the delegate queued has run
        EXPECT_TRUE(form.isAncestorOf(QApplication::focusWidget())) << "the focus stays in the window";
    }
    // Typing straight onto a cell opens its editor with the key; the key that ends the edit also
    // reaches the grid (Return used to move the focus away and close the editor under the delegate).
    const std::pair<Qt::Key, Qt::Key> endings[] = {{Qt::Key_Return, Qt::Key_A}, {Qt::Key_Tab, Qt::Key_B}, {Qt::Key_Enter, Qt::Key_C}};
    for (const auto& [key, second] : endings) {
        SCOPED_TRACE(key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(2, 4));
        // X on the current cell opens its editor with that key already in it; the second key is
        // then added and the ending key commits.
        QTest::keyClick(&grid, Qt::Key_X);
        QLineEdit* editor = nullptr;
        for (auto* e : grid.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr) << "a typed key opens the cell's editor";
        QTest::keyClick(editor, second);
        QTest::keyClick(editor, key);
        // Qt's letter keys run in order from Key_A, so Key_B less Key_A is 1 and the expected text
        // is "xb"; each ending stores a different text, so the wait cannot pass on the previous
        // commit.
        const std::string typed = std::string("x") + static_cast<char>('a' + (second - Qt::Key_A));
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowsOf(grid).cell(2, 4).toText() == typed; }, 2000));
        QTest::qWait(20);
        // No item-view warning may appear after any ending key, including Return closing the
        // editor.
        EXPECT_EQ(ItemViewWarnings::collected(), QStringList());
    }
    EXPECT_EQ(ItemViewWarnings::collected(), QStringList());
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Files, ImportWindowShowsTheHandlersFailureInsteadOfDone) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    std::vector<int> sent;
    // failAt 2 makes the second record throw after the first was sent and deleted.
    component.OnImport = sender(component, sent, 2);
    form.show();
    ui->answerText(workbook("people.xlsx").toStdString());
    button(form, "btnOpen")->click();
    button(form, "btn_insert")->click();
    EXPECT_EQ(sent, (std::vector<int>{1}));
    // The exception's text takes the place of the done text in the status panel and is also shown
    // once in a box.
    EXPECT_EQ(form.statusText(), QStringLiteral("服务器拒绝了第2条"));
    EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 2) << "the rows not sent stay";
    EXPECT_EQ(boxes(), (std::vector<std::string>{"服务器拒绝了第2条"}));
    EXPECT_TRUE(button(form, "btn_insert")->isEnabled());
    button(form, "btn_exit")->click();
    // Exit empties the import grid as well as hiding the form.
    EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 0) << "退出 empties the grid";
    EXPECT_FALSE(form.isVisible());
}

TEST_F(Files, ImportWindowProgressTextsAndNoHandler) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    // The first row told and the last are always shown (those between a few times a second).
    form.ShowImportProgress(10, 3);
    EXPECT_EQ(form.statusText(), QStringLiteral("正在导入数据...共10条,当前第3条."));
    form.ShowReadProgress(10, 10);
    EXPECT_EQ(form.statusText(), QStringLiteral("正在读取Excel中的数据...共10条,当前10条."));
    form.ShowStatus(QStringLiteral("x"));
    EXPECT_EQ(form.statusText(), QStringLiteral("x"));
    button(form, "btn_insert")->click();
    EXPECT_EQ(form.statusText(), QStringLiteral("完成.")) << "without a handler 导入 only says it is done";
}

TEST_F(Files, ComponentExportsTheSourceGridInTheImportGridsColumns) {
    const auto source = peopleGrid();
    TOvImpExp component;
    // The component has no import form here; it exports the source grid through its data source to
    // the path the recording service answers.
    component.SetColumns(source->Columns());
    component.SetDataSource(source.get());
    ui->answerText(file("export.csv").toStdString());
    component.ExportGrid();
    auto grid = emptyGrid();
    // Reading the export back as a text file gives the same codes, including the negative one, in
    // order.
    ImportGridFile(2, grid.get(), file("export.csv"), {}, {}, true);
    EXPECT_EQ(grid_test::codes(*grid), (std::vector<int>{1, 2, 3, -4}));
}

TEST_F(Files, ImportWindowTellsHowManyRowsWereReadWhenACellFails) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    form.show();
    std::vector<QString> panelAtBox;
    // Records the status text each time an error-icon message box shows; the flags are masked
    // because they carry other bits beside the icon.
    ui->onShown([&](const orvex::ui::RecordingUiService::Shown& shown) {
        // The error box; the missing-fields question before it is a message box too.
        if (shown.request == orvex::ui::RecordingUiService::Request::MessageBox &&
            (shown.flags & orvex::ui::MB_ICONMASK) == orvex::ui::MB_ICONERROR)
            panelAtBox.push_back(form.statusText());
    });
    ui->answerText(workbook("bad_cell.xlsx").toStdString());
    button(form, "btnOpen")->click();
    // The callback is cleared so no later box calls into this test's list and form after they are
    // gone.
    ui->onShown({});
    ASSERT_EQ(panelAtBox.size(), 1u);
    // The rows are told a few times a second, so the row shown is the first or the second.
    EXPECT_TRUE(panelAtBox[0].startsWith(QStringLiteral("正在读取Excel中的数据...共4条,当前"))) << "shown behind the error box";
    // The two rows read before the failing cell stay, the current row reads 1, and the panel is
    // emptied once the box is closed.
    EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 2) << "the rows read before the failure stay";
    EXPECT_EQ(component.GetImportDataSet()->_row(), 1);
    EXPECT_TRUE(button(form, "btnOpen")->isEnabled());
    EXPECT_EQ(form.statusText(), QString());
}

TEST_F(Files, ImportWindowReadsANameWithoutExtensionAsAWorkbook) {
    const auto source = peopleGrid();
    TOvImpExp component;
    prepare(component, *source);
    TfrmImport& form = *component.ImportForm();
    QString bare = workbook("people.xlsx");
    // chop(5) drops the five characters ".xlsx", so the dialog answers with the bare path; the
    // three rows of people.xlsx are expected anyway.
    bare.chop(5);
    ui->answerText(bare.toStdString());
    button(form, "btnOpen")->click();
    EXPECT_EQ(component.GetImportDataSet()->_RowCount(), 3);
}
