// The progress window: how it starts, its setters (each painted at once) and its bar, and that it
// stays above the desktop's windows.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>

#include "client/forms/ovprogressbar.h"
#include "tests/client/desktop/desktop_fixture.h"

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, event);
    }
};

class ProgressTest : public ::testing::Test {};

}  // namespace

TEST_F(ProgressTest, StartsAsABusyFixedWindowOnTopWithoutCaptionButtons) {
    TOvProgressForm form;
    EXPECT_EQ(form.objectName(), "OvProgressForm");
    EXPECT_EQ(form.windowTitle(), "正在处理数据");
    EXPECT_EQ(form.minimumSize(), QSize(281, 67));
    EXPECT_EQ(form.maximumSize(), QSize(281, 67));
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                  Qt::WindowSystemMenuHint})
        EXPECT_FALSE(flags & button) << button;
    EXPECT_EQ(form.findChild<QLabel*>("lbhit"), form.lbhit);
    EXPECT_EQ(form.findChild<QLabel*>("lbpro"), form.lbpro);
    EXPECT_EQ(form.findChild<QProgressBar*>("prb"), form.prb);
    EXPECT_TRUE(form.lbhit->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(form.prb->minimum(), 0);
    EXPECT_EQ(form.prb->maximum(), 100);
}

TEST_F(ProgressTest, EachSetterShowsItsTextAndPaintsWithoutTheMessageLoop) {
    TOvProgressForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    PaintCounter hintPaints(form.lbhit), textPaints(form.lbpro), formPaints(&form);

    // As the operator-rights window uses it: the bar hidden, a hint, then one line per node.
    form.ShowProgressBar(false);
    EXPECT_FALSE(form.prb->isVisible());
    form.SetHint("正在授权，请稍候...");
    EXPECT_EQ(form.lbhit->text(), "正在授权，请稍候...");
    EXPECT_GE(hintPaints.count, 1);
    for (const QString& node : {QString("系统管理"), QString("操作员维护")}) {
        const int before = textPaints.count;
        form.SetProgressText(node);
        EXPECT_EQ(form.lbpro->text(), node);
        EXPECT_GT(textPaints.count, before) << node.toStdString();
    }
    // As the desktop uses it while saving its settings.
    const int before = formPaints.count;
    form.SetTitle("保存设置.....");
    EXPECT_EQ(form.windowTitle(), "保存设置.....");
    EXPECT_GT(formPaints.count, before);

    form.ShowProgressBar(true);
    EXPECT_TRUE(form.prb->isVisible());
}

TEST_F(ProgressTest, StaysAboveTheDesktopOnceShown) {
    QMainWindow desktop;
    desktop.show();
    TOvProgressForm form(&desktop);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A window of its own over the desktop, still marked to stay on top after it showed.
    EXPECT_TRUE(form.isWindow());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.size(), QSize(281, 67));
    desktop.activateWindow();
    desktop.raise();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}
