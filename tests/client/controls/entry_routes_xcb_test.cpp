// Text that reaches the address book's dialog by the X selection (a middle click the X server
// delivers, driven through xdotool), by a drop carrying QMimeData, and by typed keys, on SQLite in
// this process and on PostgreSQL through orvex-host: every route keeps to the entries' one rule, and
// what the database holds afterwards is read by its own client (sqlite3, psql). The program runs
// under xvfb-run with QT_QPA_PLATFORM=xcb; elsewhere it is skipped.
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>

#include "client/controls/ovcustomwincontrol.h"
#include "client/windows/maintenance_dialog.h"
#include "client/windows/maintenance_window.h"
#include "tests/client/drop_input.h"
#include "tests/client/key_input.h"
#include "tests/client/windows/window_fixture.h"

extern char** environ;

namespace {

bool onXServer() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Runs xdotool with the arguments (no shell) and waits for it; true when it succeeded.
bool xdotool(std::vector<std::string> arguments) {
    std::string program = "xdotool";
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Pastes the text into the edit as a user does on X: it becomes the X selection, and the X server
// delivers a click of the middle button on the edit.
void middleClickPaste(QWidget* edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    const QPoint at = edit->mapToGlobal(edit->rect().center());
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "2"}));
    // xdotool returns once the X server has the click; the program handles it meanwhile.
    QTest::qWait(200);
}

class XEntryRoutes : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        if (!onXServer()) GTEST_SKIP() << "needs the xcb platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }

    // Shows the window active at the screen's top left, as the desktop's only window.
    static void bringUp(QWidget* window) {
        window->move(0, 0);
        window->resize(1000, 680);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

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
    // The name's paste was told, as a paste that lost characters is; a typed key the entry does
    // not hold goes without a word, as ever.
    const std::vector<std::string> told = shownTexts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("粘贴的内容中有本栏不接受的字符，已略去。", 0), 0u) << told[0];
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

}  // namespace
