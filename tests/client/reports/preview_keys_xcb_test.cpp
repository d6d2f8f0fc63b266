// The preview's keys on a real X server: the window runs on the xcb platform under Xvfb and the
// X server's keyboard (xdotool, XTest) types into it as a user would, with no click first. The test
// program runs under xvfb-run with QT_QPA_PLATFORM=xcb; elsewhere it is skipped.
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "client/reports/ovreport.h"
#include "client/reports/report_preview.h"
#include "client/reports/rept_format.h"
#include "client/reports/rept_source.h"
#include "tests/client/x_server_input.h"

namespace {

// A report of `records` virtual records, one line each, many to a page.
void loadLines(TOvReport& report, int records) {
    const ReptSource parsed = parseReptSource(QStringLiteral(
        "page width=2100 height=2970 margins=100,100,100,100\n"
        "band MasterData name=MD height=40 dataset=%1\n"
        "memo name=Line width=300 height=40 text=\"第 [LINE#] 行\"\n").arg(records));
    const std::string bytes = writeRept(parsed.document, parsed.sectionNames, {});
    orvex::MemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    report.ModalPreview = false;
    report.LoadFromMemoryStream(stream);
}

// The preview opens with the keys going to its pages: PgDn and PgUp turn a page, End and Home go
// to the last and the first, each typed on the X server's keyboard without a click before.
TEST(PreviewKeysXcb, ThePreviewOpensWithTheKeysGoingToItsPages) {
    if (!onXServer()) GTEST_SKIP() << "needs the xcb platform of an X server";
    TOvReport report;
    loadLines(report, 200);
    QPointer<TfrPreviewForm> form = report.ShowReport();
    ASSERT_FALSE(form.isNull());
    bringUp(form);
    TPreviewPages* pages = form->previewWidget();
    ASSERT_GE(pages->pageCount(), 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == pages; })) << "the pages have no keyboard focus";
    ASSERT_EQ(pages->currentPage(), 1);

    struct Step {
        const char* key;
        int page;  // 0: the last
    };
    const Step steps[] = {{"Next", 2}, {"Next", 3}, {"Prior", 2}, {"End", 0}, {"Prior", -1}, {"Home", 1}, {"Prior", 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        const int expected = step.page > 0 ? step.page : pages->pageCount() + step.page;
        ASSERT_TRUE(xdotool({"key", step.key}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pages->currentPage() == expected; }, 5000))
            << "on page " << pages->currentPage() << ", not " << expected;
        QTest::qWait(50);  // a key that went further than it should would show by now
        EXPECT_EQ(pages->currentPage(), expected);
    }
    EXPECT_EQ(form->findChild<QLabel*>("lbl_page")->text(), QStringLiteral(" 第 1 页 / 共 %1 页 ").arg(pages->pageCount()));
    form->close();
}

}  // namespace
