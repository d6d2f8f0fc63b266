// Text that reaches the address book's dialog by the X selection (a middle click the X server
// delivers, driven through xdotool), by a drop carrying QMimeData, and by typed keys, on SQLite in
// this process and on PostgreSQL through orvex-host: every route keeps to the entries' one rule, and
// what the database holds afterwards is read by its own client (sqlite3, psql). The program runs
// under xvfb-run with QT_QPA_PLATFORM=xcb; elsewhere it is skipped.
#include <fstream>
#include <string>
#include <vector>

#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

#include "client/controls/ovcustomwincontrol.h"
#include "client/controls/ovfloatedit.h"
#include "client/grid/dbimport.h"
#include "client/grid/ovdbgrids.h"
#include "client/windows/maintenance_dialog.h"
#include "client/windows/maintenance_window.h"
#include "tests/client/cell_editor_input.h"
#include "tests/client/drop_input.h"
#include "tests/client/key_input.h"
#include "tests/client/windows/x_window_fixture.h"
#include "tests/client/x_server_input.h"

namespace {

// Pastes the text into the edit as a user does on X: it becomes the X selection, and the X server
// delivers a click of the middle button on the edit.
void middleClickPaste(QWidget* edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    const QPoint at = edit->mapToGlobal(edit->rect().center());
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "2"}));
    // xdotool returns once the X server has the click; the program handles it meanwhile.
    QTest::qWait(200);
}

class XEntryRoutes : public XWindowTest {};

INSTANTIATE_TEST_SUITE_P(Backends, XEntryRoutes, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

TEST_P(XEntryRoutes, AContactEnteredByTheXSelectionADropAndKeysIsStoredAsTheRuleKeepsIt) {
    TMaintenanceWindow* window = open("Tfrm_sm_partaker_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    const QString override(QChar(0x202E));
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // The name: the X selection holds a control character and a direction override.
        QWidget* name = dialog->Edit("name")->control();
        name->setFocus(Qt::MouseFocusReason);
        middleClickPaste(name, QStringLiteral("张") + override + QStringLiteral("三") + QChar(1));
        EXPECT_EQ(static_cast<QLineEdit*>(name)->text(), QStringLiteral("张三"));
        // The home address: the X selection again, longer than its 60 bytes allow.
        QWidget* home = dialog->Edit("homeaddr")->control();
        home->setFocus(Qt::MouseFocusReason);
        middleClickPaste(home, QString(40, QChar(0x8DEF)));
        EXPECT_EQ(static_cast<QLineEdit*>(home)->text(), QString(30, QChar(0x8DEF)));
        // The birthday: a date dropped in another notation, read whole.
        QWidget* birthday = dialog->Edit("birthday")->control();
        birthday->setFocus(Qt::MouseFocusReason);
        dropText(birthday, QStringLiteral("2006/7/8"));
        // The telephone: typed, with a right-to-left override an input method might send.
        QWidget* tel = dialog->Edit("tel")->control();
        tel->setFocus(Qt::MouseFocusReason);
        for (const QChar c : QStringLiteral("138") + override + QStringLiteral("99")) typeCharacter(tel, c);
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        if (dialog->isVisible()) dialog->CancelButton()->click();
    });
    QTest::mouseClick(button("btn_insert"), Qt::LeftButton);
    EXPECT_EQ(toolAnswer("select name || '|' || homeaddr || '|' || birthday || '|' || tel from sm_partaker"),
              "张三|" + QString(30, QChar(0x8DEF)).toStdString() + "|2006-07-08|13899");
    // The name's paste was told, as a paste that lost characters is, and the address's as a paste
    // cut to the entry's length; a typed key the entry does not hold goes without a word, as ever.
    const std::vector<std::string> told = shownTexts();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].rfind("粘贴的内容中有本栏不接受的字符，已略去。", 0), 0u) << told[0];
    EXPECT_EQ(told[1].rfind("粘贴的内容超过本栏的长度，只保留了前面的部分。", 0), 0u) << told[1];
}

TEST_P(XEntryRoutes, ADateThatTheMaskWouldTurnIntoAnotherIsRefusedByEveryRouteAndNothingIsStored) {
    TMaintenanceWindow* window = open("Tfrm_sm_partaker_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    enum class Route { XSelection, Drop, Typed };
    for (const Route route : {Route::XSelection, Route::Drop, Route::Typed}) {
        SCOPED_TRACE(static_cast<int>(route));
        recorder->clear();
        run("delete from sm_partaker");
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            QWidget* name = dialog->Edit("name")->control();
            name->setFocus(Qt::MouseFocusReason);
            for (const QChar c : QStringLiteral("李四")) typeCharacter(name, c);
            QWidget* birthday = dialog->Edit("birthday")->control();
            birthday->setFocus(Qt::MouseFocusReason);
            static_cast<QLineEdit*>(birthday)->setCursorPosition(0);
            if (route == Route::XSelection) middleClickPaste(birthday, QStringLiteral("7/8/2006"));
            else if (route == Route::Drop) dropText(birthday, QStringLiteral("7/8/2006"));
            else
                for (const QChar c : QStringLiteral("7/8/2006")) typeCharacter(birthday, c);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_insert"), Qt::LeftButton);
        // Refused with the entry's words; the contact is stored without a birthday rather than
        // with another one.
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"输入的时间/日期无效"});
        EXPECT_EQ(toolAnswer("select name || '|' || coalesce(birthday, '') from sm_partaker"), "李四|");
    }
}

TEST_P(XEntryRoutes, ADateTypedOnTheXServerWithABlankIsStoredAsTheDateTyped) {
    TMaintenanceWindow* window = open("Tfrm_sm_partaker_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    // The keys the X server delivers for each text, then Tab; the mask may make what it likes of
    // the blank, the contact is stored with the date typed.
    struct Case {
        const char* name;
        const char* typed;
        std::string stored;
    };
    const Case cases[] = {
        {"子", " 1980-05-06", "1980-05-06"},
        {"丑", " 2024-12-31", "2024-12-31"},
        {"寅", "2006 -07-08", "2006-07-08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        recorder->clear();
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            QWidget* name = dialog->Edit("name")->control();
            name->setFocus(Qt::MouseFocusReason);
            for (const QChar ch : QString::fromUtf8(c.name)) typeCharacter(name, ch);
            auto* birthday = static_cast<QLineEdit*>(dialog->Edit("birthday")->control());
            birthday->setFocus(Qt::MouseFocusReason);
            birthday->setCursorPosition(0);
            ASSERT_TRUE(xdotool({"type", "--delay", "20", c.typed}));
            ASSERT_TRUE(xdotool({"key", "Tab"}));
            QTest::qWait(200);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        QTest::mouseClick(button("btn_insert"), Qt::LeftButton);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        EXPECT_EQ(toolAnswer(std::string("select birthday from sm_partaker where name = '") + c.name + "'"), c.stored);
    }
}

namespace {

// Writes the bytes to the file.
void writeFile(const std::filesystem::path& path, const QByteArray& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// The import grid's column captioned so.
int gridColumn(const TOVDBGrids& grid, const QString& caption) {
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (grid.model()->headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
}

// The point in the edit's coordinates where a click puts the caret at the position.
QPoint pointAt(QLineEdit* edit, int position) {
    for (int x = 0; x < edit->width(); ++x)
        if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) >= position) return {x + 1, edit->height() / 2};
    return {edit->width() - 2, edit->height() / 2};
}

// Drags the characters [start, start + length) of the edit to the position within it: the edit
// starts the drag as a line edit that lets its text be dragged does, and the X server delivers the
// pointer's press, moves and release (xdotool).
void dragWithin(QLineEdit* edit, int start, int length, int position) {
    const QPoint from = edit->mapToGlobal(pointAt(edit, start + 1));
    const QPoint to = edit->mapToGlobal(pointAt(edit, position));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y()), "mousedown", "1"}));
    QTest::qWait(100);
    edit->setSelection(start, length);  // the press put the caret there; the drag carries the text
    auto* data = new QMimeData;
    data->setText(edit->selectedText());
    auto* drag = new QDrag(edit);
    drag->setMimeData(data);
    QTimer::singleShot(200, edit, [to] {
        EXPECT_TRUE(xdotool({"mousemove", "--sync", std::to_string(to.x() - 3), std::to_string(to.y()), "mousemove", "--sync",
                             std::to_string(to.x()), std::to_string(to.y()), "mouseup", "1"}));
    });
    drag->exec(Qt::CopyAction | Qt::MoveAction);
    QTest::qWait(100);
}

}  // namespace

TEST_P(XEntryRoutes, ImportedFilesAndTheImportGridsCellsEditedByEveryRouteAreStoredAsTheRuleKeepsThem) {
    // The address book's birthday column made a date column, as an administrator may set it.
    const auto layout = serverFolder() / "Console" / "RunTimeData" / "grid" / "grd_sm_partaker_mtn.txt";
    {
        QFile file(QString::fromStdString(layout.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        const QString stringBirthday = QStringLiteral("<label>生日</label>\n      <width>80</width>\n      <datatype>字符串</datatype>");
        ASSERT_TRUE(text.contains(stringBirthday));
        text.replace(stringBirthday, QStringLiteral("<label>生日</label>\n      <width>80</width>\n      <datatype>日期</datatype>"));
        writeFile(layout, text.toUtf8());
    }
    TMaintenanceWindow* window = open("Tfrm_sm_partaker_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    const QString c1(QChar(0x85)), rlo(QChar(0x202E)), bom(QChar(0xFEFF)), ls(QChar(0x2028));

    // A birthday's month dragged within its entry to the front: the text that would leave is read
    // whole, as a paste of it is, and refused with the entry's words; the date typed stays.
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QWidget* name = dialog->Edit("name")->control();
        name->setFocus(Qt::MouseFocusReason);
        for (const QChar c : QStringLiteral("丑")) typeCharacter(name, c);
        auto* birthday = static_cast<QLineEdit*>(dialog->Edit("birthday")->control());
        birthday->setFocus(Qt::MouseFocusReason);
        birthday->setCursorPosition(0);
        for (const QChar c : QStringLiteral("2006-07-08")) typeCharacter(birthday, c);
        ASSERT_EQ(birthday->text(), QStringLiteral("2006-07-08"));
        dragWithin(birthday, 5, 2, 0);
        EXPECT_EQ(birthday->text(), QStringLiteral("2006-07-08"));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        if (dialog->isVisible()) dialog->CancelButton()->click();
    });
    QTest::mouseClick(button("btn_insert"), Qt::LeftButton);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"输入的时间/日期无效"});
    EXPECT_EQ(toolAnswer("select name || '|' || birthday from sm_partaker"), "丑|2006-07-08");

    // Rows of a text file: a date column's values in other notations, text with characters the
    // entries' rule keeps out; then rows whose names the operator corrects in the import grid.
    struct Imported {
        QString name, birthday, fancy;
        std::string stored;  // name|birthday|fancy as the database holds them
    };
    const Imported imported[] = {
        {QStringLiteral("甲") + c1 + QStringLiteral("乙"), "19800506", "a" + bom + "b", "甲乙|1980-05-06|ab"},
        {QStringLiteral("丙") + rlo + QStringLiteral("丁"), "1980-5-6", "c" + ls + "d", "丙丁|1980-05-06|cd"},
    };
    enum class Route { Typed, CtrlV, Drop, XSelection, InputMethod };
    const Route routes[] = {Route::Typed, Route::CtrlV, Route::Drop, Route::XSelection, Route::InputMethod};
    QString csv = QStringLiteral("名称,生日,爱好\n");
    for (const Imported& row : imported) csv += row.name + "," + row.birthday + "," + row.fancy + "\n";
    for (std::size_t i = 0; i < std::size(routes); ++i) csv += QStringLiteral("待改%1,,\n").arg(i);
    const auto csvFile = folder() / "contacts.csv";
    writeFile(csvFile, csv.toUtf8());

    // A workbook whose name cells hold a lone surrogate and a control character, escaped as the
    // format writes them.
    const auto workbook = folder() / "contacts.xlsx";
    ASSERT_EQ(QProcess::execute(QStringLiteral(ORVEX_SYSTEM_PYTHON),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import openpyxl, sys\n"
                                                "wb = openpyxl.Workbook()\n"
                                                "ws = wb.active\n"
                                                "ws.append(['名称', '生日'])\n"
                                                "ws.append(['癸_xD800_一', '19900102'])\n"
                                                "ws.append(['子_x0085_二', '1990-1-3'])\n"
                                                "wb.save(sys.argv[1])"),
                                 QString::fromStdString(workbook.string())}),
              0);

    // What a cell editor is given by each route: a NUL-free text with C0, C1, a direction
    // override and a byte-order mark among the letters.
    const auto hostile = [&](std::size_t i) {
        return QStringLiteral("王") + QChar(1) + c1 + rlo + bom + QStringLiteral("五%1").arg(i);
    };
    const auto importFile = [&](const std::filesystem::path& file, const std::function<void(TfrmImport*)>& correct) {
        whenModal<TfrmImport>([&](TfrmImport* form) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
            recorder->answerText(file.string());
            form->findChild<QToolButton*>(QStringLiteral("btnOpen"))->click();
            if (correct) correct(form);
            form->findChild<QToolButton*>(QStringLiteral("btn_insert"))->click();
            form->findChild<QToolButton*>(QStringLiteral("btn_exit"))->click();
        });
        window->btn_Excel_OnDropDown(0);
    };

    importFile(csvFile, [&](TfrmImport* form) {
        TOVDBGrids& grid = *form->grdimport();
        ASSERT_EQ(grid._RowCount(), static_cast<int>(std::size(imported) + std::size(routes)));
        const int nameColumn = gridColumn(grid, QStringLiteral("名称"));
        ASSERT_GE(nameColumn, 0);
        for (std::size_t i = 0; i < std::size(routes); ++i) {
            SCOPED_TRACE(i);
            const Route route = routes[i];
            QLineEdit* editor = openCellEditor(grid, static_cast<int>(std::size(imported) + i), nameColumn);
            ASSERT_NE(editor, nullptr);
            if (route == Route::Typed) {
                for (const QChar c : hostile(i)) typeCharacter(editor, c);
            } else if (route == Route::CtrlV) {
                QGuiApplication::clipboard()->setText(hostile(i));
                QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            } else if (route == Route::Drop) {
                editor->clear();
                dropText(editor, hostile(i));
            } else if (route == Route::XSelection) {
                editor->clear();
                middleClickPaste(editor, hostile(i));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(hostile(i));
                QApplication::sendEvent(editor, &commit);
            }
            EXPECT_EQ(editor->text(), QStringLiteral("王五%1").arg(i));
            QTest::keyClick(editor, Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 2000));
        }
    });
    for (const Imported& row : imported) {
        const std::string name = row.stored.substr(0, row.stored.find('|'));
        EXPECT_EQ(toolAnswer("select name || '|' || birthday || '|' || fancy from sm_partaker where name = '" + name + "'"),
                  row.stored);
    }
    for (std::size_t i = 0; i < std::size(routes); ++i)
        EXPECT_EQ(toolAnswer("select count(*) from sm_partaker where name = '王五" + std::to_string(i) + "'"), "1") << i;
    EXPECT_EQ(toolAnswer("select count(*) from sm_partaker where name like '待改%'"), "0");

    // The workbook: the lone surrogate goes as the control character does, never becoming "?".
    importFile(workbook, {});
    EXPECT_EQ(toolAnswer("select name || '|' || birthday from sm_partaker where birthday = '1990-01-02'"), "癸一|1990-01-02");
    EXPECT_EQ(toolAnswer("select name || '|' || birthday from sm_partaker where birthday = '1990-01-03'"), "子二|1990-01-03");

    // A date that names no one date refuses its row, naming the cell; the rows before it are stored.
    recorder->clear();
    const auto ambiguous = folder() / "ambiguous.csv";
    writeFile(ambiguous, QStringLiteral("名称,生日\n己,1980-05-06\n庚,5-6\n辛,1980-05-07\n").toUtf8());
    importFile(ambiguous, {});
    const std::vector<std::string> told = shownTexts();
    // The date reader's reason follows the cell's name on a line of its own.
    const std::string refused = "第3行“生日”列的值“5-6”不能存入该列, 从这一行起没有导入.\n";
    EXPECT_NE(std::find_if(told.begin(), told.end(), [&](const std::string& text) { return text.starts_with(refused); }),
              told.end());
    EXPECT_EQ(toolAnswer("select name || '|' || birthday from sm_partaker where name = '己'"), "己|1980-05-06");
    EXPECT_EQ(toolAnswer("select count(*) from sm_partaker where name in ('庚', '辛')"), "0");

    // A file neither UTF-8 nor GBK throughout: its bad line is named and nothing is stored.
    struct Mixed {
        const char* encoding;
        QByteArray bytes;  // 名称,生日 and one contact, then a line of bytes neither encoding has
        std::string contact;
    };
    const Mixed mixedFiles[] = {
        {"UTF-8", QStringLiteral("名称,生日\n壬,1980-05-08\n").toUtf8() + "\xff\xff,x\n", "壬"},
        {"GBK", QByteArray("\xc3\xfb\xb3\xc6,\xc9\xfa\xc8\xd5\n\xc3\xae,1980-05-09\n\xff\xff,x\n"), "卯"},
    };
    for (const Mixed& m : mixedFiles) {
        SCOPED_TRACE(m.encoding);
        recorder->clear();
        const auto mixed = folder() / "mixed.csv";
        writeFile(mixed, m.bytes);
        importFile(mixed, {});
        const std::vector<std::string> mixedTold = shownTexts();
        const std::string refusal = "文本文件第3行的文字不是" + std::string(m.encoding) +
                                    "编码(文件的其他部分是), 没有导入任何数据. 请把整个文件存为同一种编码后再导入.";
        EXPECT_NE(std::find(mixedTold.begin(), mixedTold.end(), refusal), mixedTold.end());
        EXPECT_EQ(toolAnswer("select count(*) from sm_partaker where name = '" + m.contact + "'"), "0");
    }
}

TEST_P(XEntryRoutes, AnImportedIntegerColumnStoresOnlyWholeNumbers) {
    TMaintenanceWindow* window = open("Tfrm_sm_partaker_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    // The address book's 顺序 is an integer column: a fraction refuses its row, naming the cell,
    // instead of being stored rounded; the rows before it are stored (the server numbers their
    // order itself).
    const auto csv = folder() / "orders.csv";
    writeFile(csv, QStringLiteral("名称,顺序\n甲,7\n乙,2.5\n丙,3\n").toUtf8());
    whenModal<TfrmImport>([&](TfrmImport* form) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        recorder->answerText(csv.string());
        form->findChild<QToolButton*>(QStringLiteral("btnOpen"))->click();
        form->findChild<QToolButton*>(QStringLiteral("btn_insert"))->click();
        form->findChild<QToolButton*>(QStringLiteral("btn_exit"))->click();
    });
    window->btn_Excel_OnDropDown(0);
    const std::vector<std::string> told = shownTexts();
    EXPECT_NE(std::find(told.begin(), told.end(), "第3行“顺序”列的值“2.5”不能存入该列, 从这一行起没有导入.\n整数列不能有小数\n"
                                             "第2行的1条记录已导入, 其后第4行的1条记录也没有导入."),
              told.end());
    EXPECT_EQ(toolAnswer("select count(*) from sm_partaker where name = '甲'"), "1");
    EXPECT_EQ(toolAnswer("select count(*) from sm_partaker where name in ('乙', '丙')"), "0");
}

// Counts the key presses an entry receives, repeats included.
class PressCounter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

// A key held down in a number entry: the X server repeats it as press and release pairs of one
// moment; the entry refuses every repeat, and tells the refusal once for the one keystroke.
TEST(XNumberEntry, AHeldKeyTheEntryRefusesIsToldOnce) {
    if (!onXServer()) GTEST_SKIP() << "needs the xcb platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    auto recorder = std::make_shared<orvex::ui::RecordingUiService>();
    const auto previous = orvex::ui::installUiService(recorder);
    QWidget form;
    form.move(0, 0);
    form.resize(300, 120);
    auto* entry = new TOvCustomDBFloatEdit(&form);
    PressCounter counter;
    entry->installEventFilter(&counter);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    entry->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(xdotool({"keydown", "a"}));
    for (int waited = 0; counter.presses < 25 && waited < 10000; waited += 20) QTest::qWait(20);
    ASSERT_TRUE(xdotool({"keyup", "a"}));
    QTest::qWait(100);
    EXPECT_GE(counter.presses, 25) << "the X server did not repeat the held key";
    EXPECT_EQ(entry->text(), QString());
    const auto shown = recorder->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "输入的浮点数无效");
    orvex::ui::installUiService(previous);
}

}  // namespace
