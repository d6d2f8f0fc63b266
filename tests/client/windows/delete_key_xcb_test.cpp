// One Delete keystroke on a real X server: the windows run on the xcb platform under Xvfb, with
// the Qt message boxes a user sees, and a user thread drives the X server's keyboard and mouse
// through xdotool (XTest). A key held down makes the X server repeat it as press and release
// pairs, which Qt does not always mark as repeats; the user clicks 确定 with the key still down,
// holds it on, or lets it go first. Each keystroke must ask once and delete one row, in the address
// book (a window of the pattern) and in both grids of the dossier window. The test program runs
// under xvfb-run with QT_QPA_PLATFORM=xcb; elsewhere it is skipped.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <QAbstractButton>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include "client/controls/qt_ui_service.h"
#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "client/windows/maintenance_window.h"
#include "tests/client/do/dossier_window_fixture.h"
#include "tests/client/x_server_input.h"

using orvex::Variant;

namespace {

using Clock = std::chrono::steady_clock;

// What the program has seen, kept by the main thread and read by the user thread: the X events
// of the Delete key and of the marker key (Shift), and the message boxes. Every event is
// counted once, however often Qt hands it on to parent widgets.
class Observer : public QObject {
public:
    Observer() {
        qApp->installEventFilter(this);
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
        poll_.start();
    }
    ~Observer() override { qApp->removeEventFilter(this); }

    std::atomic<int> deletePresses{0};
    std::atomic<int> markers{0};
    std::atomic<int> questions{0};
    std::atomic<int> answered{0};
    std::atomic<bool> boxOpen{false};

    // The centre of the open box's button with the caption, in screen co-ordinates.
    bool buttonCentre(const QString& caption, QPoint& centre) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!boxOpen) return false;
        for (const auto& [text, point] : buttons_)
            if (text == caption) {
                centre = point;
                return true;
            }
        return false;
    }
    std::vector<std::string> texts() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    void clearTexts() {
        const std::lock_guard<std::mutex> lock(mutex_);
        texts_.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                // Handed on to a parent it is the same X event: same kind, key and time.
                auto* key = static_cast<QKeyEvent*>(event);
                const std::tuple<int, int, quint64> seen{event->type(), key->key(), key->timestamp()};
                if (seen == lastKey_) break;
                lastKey_ = seen;
                if (key->key() == Qt::Key_Delete && event->type() == QEvent::KeyPress) ++deletePresses;
                if (key->key() == Qt::Key_Shift && event->type() == QEvent::KeyRelease) ++markers;
                break;
            }
            case QEvent::Show:
                if (auto* box = qobject_cast<QMessageBox*>(watched); box && box->isWindow() && box != shown_) {
                    shown_ = box;
                    const std::lock_guard<std::mutex> lock(mutex_);
                    texts_.push_back(box->text().toStdString());
                    ++questions;
                }
                break;
            case QEvent::Hide:
                if (auto* box = qobject_cast<QMessageBox*>(watched); box && box == shown_) {
                    shown_ = nullptr;
                    ++answered;
                    look();
                }
                break;
            default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The open box's buttons once the X server shows it, so that a click lands on them.
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const bool shown = box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed();
        const std::lock_guard<std::mutex> lock(mutex_);
        buttons_.clear();
        if (shown)
            for (QAbstractButton* button : box->buttons())
                buttons_.emplace_back(button->text(), button->mapToGlobal(button->rect().center()));
        boxOpen = shown;
    }

    QTimer poll_;
    std::mutex mutex_;
    std::vector<std::pair<QString, QPoint>> buttons_;
    std::vector<std::string> texts_;
    const QMessageBox* shown_ = nullptr;
    std::tuple<int, int, quint64> lastKey_{};
};

// How the user ends one Delete keystroke and answers its question.
struct XKeystroke {
    const char* what;
    bool releasedBeforeAnswer;  // the key comes up while the question is open, before the answer
    bool answerWithEnter;       // Enter rather than a click on 确定
    int repeatsAfterAnswer;     // the key held on for this many repeats after the answer
};
const XKeystroke kXKeystrokes[] = {
    {"held, 确定 clicked with the key still down, released at once", false, false, 0},
    {"held through the question and long after 确定 was clicked", false, false, 40},
    {"released while the question is open, then 确定 clicked", true, false, 0},
    {"held, answered with Enter, released afterwards", false, true, 0},
};

// The user at the X server's keyboard and mouse, in a thread of its own while the program runs
// its event loop. Each step waits for what the program shows, with generous limits.
class XUser {
public:
    explicit XUser(Observer& seen) : seen_(seen) {}

    // Clicks the point, presses Delete there and ends the keystroke as the case says; a question
    // too many is refused with 取消 and counted by the observer.
    void deleteKeystroke(const QPoint& row, const XKeystroke& keystroke) {
        click(row);
        const int presses = seen_.deletePresses;
        const int answered = seen_.answered;
        run({"keydown", "Delete"});
        bool down = true;
        // The question comes while the key is held (at a repeat the toolkit takes for a release)
        // or when it comes up.
        waitUntil([&] { return seen_.boxOpen || seen_.deletePresses - presses >= 25; }, "the question or repeats");
        if (!seen_.boxOpen) {
            run({"keyup", "Delete"});
            down = false;
            waitUntil([&] { return seen_.boxOpen.load(); }, "the question after the key came up");
        }
        if (keystroke.releasedBeforeAnswer && down) {
            run({"keyup", "Delete"});
            down = false;
        }
        if (keystroke.answerWithEnter) run({"key", "Return"});
        else clickButton(QStringLiteral("确定"));
        waitUntil([&] { return seen_.answered > answered; }, "the question to close");
        if (down) {
            const int after = seen_.deletePresses;
            waitUntil([&] {
                return seen_.deletePresses - after >= keystroke.repeatsAfterAnswer || seen_.questions > seen_.answered;
            }, "repeats after the answer");
            run({"keyup", "Delete"});
        }
        settle();
        // Questions the keystroke should not have asked.
        for (int refused = 0; seen_.questions > seen_.answered && refused < 5; ++refused) {
            const int open = seen_.answered;
            clickButton(QStringLiteral("取消"));
            waitUntil([&] { return seen_.answered > open; }, "a refused question to close");
            settle();
        }
    }
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }

private:
    void run(const std::vector<std::string>& arguments) {
        if (!xdotool(arguments)) fail("xdotool failed");
    }
    void click(const QPoint& at) {
        run({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    }
    void clickButton(const QString& caption) {
        QPoint centre;
        waitUntil([&] { return seen_.buttonCentre(caption, centre); }, "the button on the screen");
        click(centre);
    }
    // Waits until the program has handled every event sent so far: a Shift keystroke sent after
    // them reaches it after them.
    void settle() {
        const int markers = seen_.markers;
        run({"key", "shift"});
        waitUntil([&] { return seen_.markers > markers; }, "the marker key");
        // A question the last event raised is shown by now, or never.
        const int questions = seen_.questions;
        waitUntil([&] { return seen_.questions == questions && (seen_.questions == seen_.answered || seen_.boxOpen); },
                  "the program to settle");
    }
    void waitUntil(const std::function<bool()>& done, const char* what) {
        const auto limit = Clock::now() + std::chrono::seconds(30);
        while (!failed_ && !done()) {
            if (Clock::now() > limit)
                fail(std::string("waited 30 s in vain for ") + what + " (Delete presses seen " +
                     std::to_string(seen_.deletePresses) + ", questions " + std::to_string(seen_.questions) +
                     ", answered " + std::to_string(seen_.answered) + ")");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void fail(const std::string& why) {
        if (!failed_) failure_ = why;
        failed_ = true;
    }

    Observer& seen_;
    std::atomic<bool> failed_{false};
    std::string failure_;
};

// Runs the event loop until the condition holds or the time is up; the condition's result.
bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QEventLoop loop;
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (condition()) loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    check.start();
    if (!condition()) loop.exec();
    return condition();
}

// A grid's data row as the X server places it on the screen.
QPoint rowOnScreen(TOVDBGrids* grid, int row) {
    int column = 0;
    while (column < grid->model()->columnCount() && (grid->isColumnHidden(column) || grid->Column(column)->IsCheckColumn()))
        ++column;
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    return grid->viewport()->mapToGlobal(cell.center());
}

class XDeleteKey : public DossierWindowTest {
protected:
    void SetUp() override {
        if (!onXServer()) GTEST_SKIP() << "needs the xcb platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        DossierWindowTest::SetUp();
        // The message boxes a user sees, answered by the X server's mouse and keyboard.
        previousUi_ = orvex::ui::installUiService(std::make_shared<QtUiService>());
    }
    void TearDown() override {
        if (previousUi_) orvex::ui::installUiService(previousUi_);
        DossierWindowTest::TearDown();
    }

    // Runs each case's keystroke on the row the pick gives (its grid, its row and the rows it
    // expects the keystroke to delete), and checks one question and one row gone each time.
    void eachKeystroke(const std::string& question, const std::function<QPoint()>& pickRow,
                       const std::function<long()> storedRows) {
        Observer seen;
        for (const XKeystroke& keystroke : kXKeystrokes) {
            SCOPED_TRACE(keystroke.what);
            XUser user(seen);
            const QPoint row = pickRow();
            const long before = storedRows();
            const int questions = seen.questions;
            seen.clearTexts();
            std::atomic<bool> done{false};
            std::thread thread([&] {
                user.deleteKeystroke(row, keystroke);
                done = true;
            });
            // The program waits for events as the desktop does, handling each as soon as it comes
            // (a test loop that sleeps between rounds would see every repeat's press before its
            // release is handled, which a user's desktop does not).
            const bool finished = runUntil([&] { return done.load(); }, std::chrono::minutes(3));
            thread.join();
            ASSERT_TRUE(finished);
            ASSERT_FALSE(user.failed()) << user.failure();
            EXPECT_EQ(seen.texts(), std::vector<std::string>{question});
            EXPECT_EQ(seen.questions - questions, 1);
            EXPECT_EQ(storedRows(), before - 1);
        }
    }

    std::shared_ptr<orvex::ui::UiService> previousUi_;
};

INSTANTIATE_TEST_SUITE_P(Backends, XDeleteKey, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

TEST_P(XDeleteKey, InTheAddressBookEachKeystrokeAsksOnceAndDeletesOneContact) {
    const std::string admin = rows("select rid from sm_opr where code = 'admin'")->value("rid").toText();
    for (int i = 1; i <= 8; ++i)
        run("insert into sm_partaker(orderno, name, birthday, creator) values(" + std::to_string(i) + ", '联系人" +
            std::to_string(i) + "', '', " + admin + ")");
    TMaintenanceWindow* window = open("Tfrm_sm_partaker_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    TOVDBGrids* contacts = window->Part(0).Grid();
    ASSERT_EQ(contacts->_RowCount(), 8);
    eachKeystroke(
        "是否真的要删除所选记录?", [&] { return rowOnScreen(contacts, 0); },
        [&] { return static_cast<long>(rows("select count(*) from sm_partaker")->cell(0, 0).toInt32()); });
    EXPECT_EQ(contacts->_RowCount(), 8 - static_cast<int>(std::size(kXKeystrokes)));
}

TEST_P(XDeleteKey, InTheDossierWindowEachKeystrokeAsksOnceAndDeletesOneFileOrDestroysOneDossier) {
    const std::int32_t dossier = addDossier("甲卷", "X");
    for (int i = 1; i <= 8; ++i) addFile("文件" + std::to_string(i), "X-" + std::to_string(i), dossier);
    for (int i = 1; i <= 8; ++i) addDossier("空卷" + std::to_string(i), "K-" + std::to_string(i));
    ASSERT_NE(openWindow(), nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(frm_));
    auto count = [&](const char* sql) { return static_cast<long>(rows(sql)->cell(0, 0).toInt32()); };
    // The files of the first dossier: the pattern's delete loop in the detail grid.
    pick(dossiers(), 1);
    eachKeystroke(
        "是否真的要删除所选文件?", [&] { return rowOnScreen(files(), 0); },
        [&] { return count("select count(*) from do_interior_catalog"); });
    EXPECT_EQ(files()->_RowCount(), 8 - static_cast<int>(std::size(kXKeystrokes)));
    // The dossier grid destroys its ticked dossiers: the last one ticked each time.
    eachKeystroke(
        "是否真的要销毁案卷?",
        [&] {
            const int last = dossiers()->_RowCount();
            dossiers()->set_row(last);
            dossiers()->SetFieldValue(QStringLiteral("selectcol"), Variant(true));
            return rowOnScreen(dossiers(), last - 1);
        },
        [&] { return count("select count(*) from do_dossier_catalog"); });
}

}  // namespace
