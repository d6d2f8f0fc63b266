// The window base and the launcher: the class registry, creation by name, the hand-over of the
// bags and the caption, MDI and modal display.
#include <memory>
#include <stdexcept>
#include <vector>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "client/forms/application.h"
#include "client/forms/callpgmfrm.h"
#include "client/forms/ovform.h"
#include "shared/ovparameters.h"
#include "tests/client/desktop/desktop_fixture.h"

// A maintenance window as the launcher sees it: it records what it was handed when prepared.
class Tfrm_launch_mtn : public TOvForm {
    Q_OBJECT
public:
    // The window titles itself so the test can tell whether the launcher's caption had already
    // replaced this title by the time InitForm ran.
    explicit Tfrm_launch_mtn(QWidget* owner = nullptr) : TOvForm(owner) { setWindowTitle(QStringLiteral("测试维护")); }
    // Records the preparation as it happens: the count shows each launch prepares the window
    // exactly once, and the title and call bag show what the launcher had handed over before
    // preparing it.
    bool InitForm() override {
        ++initCount;
        titleAtInit = windowTitle();
        callAtInit = CallParamstr();
        return false;  // not ready: shown all the same
    }
    int initCount = 0;
    QString titleAtInit;
    // Starts as a non-empty marker, so an empty value after launching proves InitForm really
    // stored the call bag, and that the bag was empty.
    orvex::Variant callAtInit = orvex::Variant("not set");
};

namespace {

namespace ui = orvex::ui;

// A bag with one parameter, in its variant form.
orvex::Variant bagWith(const char* name, const char* value) {
    // Built through TOvParameters so the variant has the layout that SetGlobalParamstr and the
    // window's bags read back.
    TOvParameters bag;
    bag.SetParam(name, orvex::Variant(value));
    return bag.GetData();
}

// Reads one parameter back out of a bag variant as text; the MDI test asks for "server" from a bag
// set as "Server", so it relies on the bag matching names regardless of letter case.
std::string paramOf(const orvex::Variant& data, const char* name) {
    TOvParameters bag;
    bag.SetData(data);
    return bag.GetParam(name).toText();
}

// Constructing the launcher is the whole attempt; a runtime_error yields its message, success
// yields "created", and any other exception type escapes to the caller.
std::string launchError(const std::string& name) {
    try {
        TCallPgmFrm launcher(nullptr, name);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "created";
}

}  // namespace

class LauncherTest : public DesktopTest {
protected:
    // Registering before each test matters because the registry test empties it with
    // UnregisterAllClasses.
    void SetUp() override {
        DesktopTest::SetUp();
        RegisterClass<Tfrm_launch_mtn>();
    }
    void TearDown() override {
        // Tests point the main MDI area at a QMdiArea on their own stack; clearing it here keeps a
        // later test from reaching a destroyed area.
        orvex::client::SetMainMdiArea(nullptr);
        DesktopTest::TearDown();
    }
};

TEST_F(LauncherTest, FindsRegisteredClassesWhateverTheLetterCase) {
    // Three spellings of one name must all resolve to the same class, whose meta-object name keeps
    // the registered spelling.
    for (const char* name : {"Tfrm_launch_mtn", "TFRM_LAUNCH_MTN", "tfrm_Launch_Mtn"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsClassRegistered(QString::fromLatin1(name)));
        TCallPgmFrm launcher(nullptr, name);
        ASSERT_NE(launcher.Window(), nullptr);
        EXPECT_STREQ(launcher.Window()->metaObject()->className(), "Tfrm_launch_mtn");
    }
    UnregisterAllClasses();
    EXPECT_FALSE(IsClassRegistered(QStringLiteral("Tfrm_launch_mtn")));
}

TEST_F(LauncherTest, RefusesNamesItCannotMakeIntoAWindowBase) {
    QPointer<QWidget> plain;
    // The QPointer lets the test see whether the launcher deleted the QLabel its factory made.
    RegisterClass(QStringLiteral("Tfrm_plain"), [&plain](QWidget* owner) -> QWidget* {
        plain = new QLabel(owner);
        return plain;
    });
    RegisterClass(QStringLiteral("Tfrm_failing"),
                  [](QWidget*) -> QWidget* { throw std::runtime_error("数据库连接失败"); });
    RegisterClass(QStringLiteral("Tfrm_null"), [](QWidget*) -> QWidget* { return nullptr; });

    // The name is reported as the caller wrote it.
    EXPECT_EQ(launchError("Tfrm_missing_mtn"), "没有找到Tfrm_missing_mtn程序模块");
    // A factory that throws a runtime_error is reported as a missing module under the upper-case
    // name the caller used, not with the factory's own message.
    EXPECT_EQ(launchError("TFRM_FAILING"), "没有找到TFRM_FAILING程序模块");
    EXPECT_EQ(launchError("Tfrm_null"), "没有找到Tfrm_null程序模块");
    // A class that is no window base is not left behind either.
    EXPECT_EQ(launchError("Tfrm_plain"), "没有找到Tfrm_plain程序模块");
    // A widget that is no TOvForm is deleted by the launcher, so the pointer is null afterwards.
    EXPECT_TRUE(plain.isNull());

    // Only exceptions are replaced by the launcher's message.
    RegisterClass(QStringLiteral("Tfrm_odd"), [](QWidget*) -> QWidget* { throw 42; });
    // An int is not a std::runtime_error, so it passes through the launcher unchanged.
    EXPECT_THROW(TCallPgmFrm(nullptr, "Tfrm_odd"), int);
}

TEST_F(LauncherTest, ShowsAnMdiChildWithTheCaptionAndBagsItWasGiven) {
    QMdiArea area;
    area.show();
    orvex::client::SetMainMdiArea(&area);
    TOvParameters global;
    global.SetParam("Server", orvex::Variant("apphost"));
    const orvex::Variant handedOver = global.GetData();

    // Caption and global bag are set before ShowMDIFrm, which prepares and shows the window in
    // that one call.
    TCallPgmFrm launcher(nullptr, "Tfrm_launch_mtn");
    launcher.SetCaption("用户权限");
    launcher.SetGlobalParamstr(handedOver);
    launcher.ShowMDIFrm();
    auto* window = qobject_cast<Tfrm_launch_mtn*>(launcher.Window());
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(window->initCount, 1);
    EXPECT_EQ(window->titleAtInit, QStringLiteral("用户权限"));  // set before the preparation
    // No call bag was given, so the window received an empty one rather than keeping its "not set"
    // marker.
    EXPECT_TRUE(window->callAtInit.isEmpty());
    EXPECT_EQ(paramOf(window->GlobalParamstr(), "server"), "apphost");
    ASSERT_EQ(area.subWindowList().size(), 1);
    QMdiSubWindow* frame = area.subWindowList().front();
    EXPECT_EQ(frame->widget(), window);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("用户权限"));
    EXPECT_TRUE(window->isVisible());  // although InitForm said it was not ready

    // The window's snapshot is its own: a bag that the opener later works on through the same
    // variant does not reach it.
    TOvParameters opener;
    // A new bag built from the same handed-over variant and then changed leaves the window's copy
    // untouched.
    opener.SetData(handedOver);
    opener.SetParam("Server", orvex::Variant("otherhost"));
    EXPECT_EQ(paramOf(window->GlobalParamstr(), "server"), "apphost");

    // Closing the frame frees the window.
    frame->close();
    // Closing schedules deletion; flushing the deferred deletes frees the window now, so the
    // launcher's window pointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(launcher.Window(), nullptr);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(LauncherTest, AnMdiChildOpensLargeEnoughToWorkInAndWithinTheArea) {
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    orvex::client::SetMainMdiArea(&area);
    TCallPgmFrm launcher(nullptr, "Tfrm_launch_mtn");
    launcher.SetCaption("系统选项");
    launcher.ShowMDIFrm();
    ASSERT_EQ(area.subWindowList().size(), 1);
    const QSize room = area.viewport()->size();
    const QRect frame = area.subWindowList().front()->geometry();
    // Integer arithmetic: for a viewport 1000 wide the frame must be at least 800 wide, and never
    // wider than the viewport.
    EXPECT_GE(frame.width(), room.width() * 8 / 10);
    EXPECT_GE(frame.height(), room.height() * 8 / 10);
    EXPECT_LE(frame.width(), room.width());
    EXPECT_LE(frame.height(), room.height());
    orvex::client::SetMainMdiArea(nullptr);
}

TEST_F(LauncherTest, WindowsOpenedOneAfterAnotherEachStandWhollyInsideTheArea) {
    // The area places a frame where it overlaps the others least, which for large frames is
    // mostly beyond the area's edge; every one must stay where the user can reach its buttons.
    QMdiArea area;
    area.resize(1280, 710);
    area.show();
    orvex::client::SetMainMdiArea(&area);
    // The launchers are kept in a vector so every launcher outlives the loop that creates it.
    std::vector<std::unique_ptr<TCallPgmFrm>> launchers;
    for (const char* caption : {"系统参数", "系统编号", "通讯录"}) {
        launchers.push_back(std::make_unique<TCallPgmFrm>(nullptr, "Tfrm_launch_mtn"));
        launchers.back()->SetCaption(caption);
        launchers.back()->ShowMDIFrm();
    }
    // The viewport's own rectangle is used because frame geometry is given relative to the
    // viewport.
    const QRect room = area.viewport()->rect();
    ASSERT_EQ(area.subWindowList().size(), 3);
    for (QMdiSubWindow* frame : area.subWindowList())
        EXPECT_TRUE(room.contains(frame->geometry())) << frame->windowTitle().toStdString() << " at "
                                                      << frame->x() << "," << frame->y();
    // The launchers are dropped while the area still exists.
    launchers.clear();
    orvex::client::SetMainMdiArea(nullptr);
}

TEST_F(LauncherTest, WithoutAMainWindowTheWindowStandsAloneAndTheLauncherFreesIt) {
    // The QPointer turns null once the window is deleted, which is what the test checks after the
    // launcher's scope ends.
    QPointer<TOvForm> window;
    {
        TCallPgmFrm launcher(nullptr, "Tfrm_launch_mtn");
        launcher.SetCaption("通讯录");
        launcher.ShowMDIFrm();
        window = launcher.Window();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isWindow());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("通讯录"));
    }
    // The launcher went out of scope, and the stand-alone window went with it.
    EXPECT_TRUE(window.isNull());
}

TEST_F(LauncherTest, ModalDisplayReturnsTheResultOrCancel) {
    struct Case {
        const char* behaviour;
        std::function<void(TOvForm*)> user;
        int expected;
    };
    const Case cases[] = {
        {"a result ends the display with it", [](TOvForm* form) { form->SetModalResult(ui::mrOk); }, ui::mrOk},
        {"closing without a result is a cancel", [](TOvForm* form) { form->close(); }, ui::mrCancel},
        {"a window freed while shown is a cancel", [](TOvForm* form) { form->deleteLater(); }, ui::mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each case uses a fresh launcher because one case deletes its window while it is shown.
        auto launcher = std::make_unique<TCallPgmFrm>(nullptr, "Tfrm_launch_mtn");
        launcher->SetCaption("选择");
        launcher->SetGlobalParamstr(bagWith("Opr", "1"));
        bool wasModal = false;
        // Runs while the modal display is open: it checks that the window is application-modal,
        // prepared once and titled, then acts as the user would.
        whenModal<Tfrm_launch_mtn>([&](Tfrm_launch_mtn* form) {
            wasModal = form->isWindow() && form->windowModality() == Qt::ApplicationModal;
            EXPECT_EQ(form->initCount, 1);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("选择"));
            c.user(form);
        });
        EXPECT_EQ(launcher->ShowModalFrm(), c.expected);
        EXPECT_TRUE(wasModal);
        // In the deleteLater case the window is gone and this reads null, so visibility is checked
        // only on a window that survived.
        if (TOvForm* form = launcher->Window()) {
            EXPECT_FALSE(form->isVisible());
        }
    }
}

TEST_F(LauncherTest, ModalResultOutsideAModalDisplayOnlyRecordsIt) {
    Tfrm_launch_mtn form;
    form.show();
    // With no modal display running, SetModalResult only stores the value and the window stays
    // visible.
    form.SetModalResult(ui::mrOk);
    EXPECT_EQ(form.ModalResult(), ui::mrOk);
    EXPECT_TRUE(form.isVisible());
}

#include "launcher_test.moc"
