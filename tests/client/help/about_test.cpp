// The about box opened from the desktop's help menu: the product's settings, the server's web and
// mail addresses, and the maker's data of the build.
#include <memory>

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "client/help/about_frm.h"
#include "client/desktop/desktop.h"
#include "tests/client/desktop/desktop_fixture.h"

class AboutTest : public DesktopTest {
protected:
    // The desktop is freed before the base fixture's own teardown runs, so it never outlives what
    // that fixture set up.
    void TearDown() override {
        desktop.reset();
        DesktopTest::TearDown();
    }
    std::unique_ptr<Tfrm_DeskTop> desktop;
};

TEST_F(AboutTest, ShowsTheProductAndTheMakerFromTheSettings) {
    desktop = std::make_unique<Tfrm_DeskTop>(loggedIn());
    desktop->show();
    // The help menu's action is used only after login has set the desktop up; a failed setup stops
    // the test here.
    ASSERT_TRUE(desktop->InitAfterLogin());
    bool shownBox = false;
    // The handler is registered before the menu action fires, so it is in place when the about box
    // opens; it sets shownBox, which is checked afterwards.
    whenModal<Tfrm_About>([&](Tfrm_About* box) {
        shownBox = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("关于"));
        EXPECT_EQ(box->size(), QSize(477, 287));
        // A missing label fails its expectation and gives an empty text, so the comparisons that
        // follow never dereference null.
        const auto text = [box](const char* name) {
            auto* label = box->findChild<QLabel*>(QLatin1String(name));
            EXPECT_NE(label, nullptr) << name;
            return label ? label->text() : QString();
        };
        EXPECT_EQ(text("Label1"), QStringLiteral("澄岳ERP"));
        EXPECT_EQ(text("Label7"), QStringLiteral("当前版本：1.0.0"));
        EXPECT_EQ(text("Label2"), QStringLiteral("网址:https://www.orvex.example/"));
        EXPECT_EQ(text("Label6"), QStringLiteral("E_Mail：support@orvex.example"));
        EXPECT_EQ(text("Label3"), QStringLiteral("澄岳系列产品之:"));
        EXPECT_EQ(text("Label4"), QStringLiteral("澄岳系列产品之:"));
        EXPECT_EQ(text("lbl_maker"), QString::fromUtf8(ORVEX_MAKER_COMPANY));
        EXPECT_EQ(text("Label9"), QStringLiteral("警告："));
        EXPECT_EQ(box->BitBtn1->text(), QStringLiteral("确定"));
        // Clicking OK closes the box, letting the menu action's call return.
        box->BitBtn1->click();
    });
    desktop->findChild<QAction*>(QStringLiteral("N_About"))->trigger();
    EXPECT_TRUE(shownBox);
    EXPECT_TRUE(desktop->findChildren<Tfrm_About*>().isEmpty()) << "the box is freed after it closed";
}
