// The current-row mark and the row buttons on a real X server: the address book opened empty, a
// contact added through 增加 (the dialog left by 退出 or Esc), then a click where the user points
// next. Wherever the mark then stands, 修改, 删除 and 打印
// stand with it. Also after the grid was emptied by 删除. On SQLite in this process and on
// PostgreSQL through orvex-host, driven by the X server's own key and mouse events (xdotool,
// through XTest); with ORVEX_SHOTS, pictures of the window. The program runs under xvfb-run with
// QT_QPA_PLATFORM=xcb; elsewhere it is skipped.
#include <string>
#include <vector>

#include <QHeaderView>

#include "client/windows/maintenance_dialog.h"
#include "client/windows/maintenance_window.h"
#include "tests/client/windows/x_window_fixture.h"
#include "tests/client/x_server_input.h"

namespace {

// Where the user clicks once the dialog is gone.
enum class Next { BelowTheRows, OnATitle };

struct Route {
    const char* what;
    bool leaveWithEscape;  // else 退出 clicked
    Next next;
};

const Route kRoutes[] = {
    {"退出 clicked, then a click below the row", false, Next::BelowTheRows},
    {"Esc, then a click below the row", true, Next::BelowTheRows},
    {"Esc, then a click on a column title", true, Next::OnATitle},
};

class XCurrentRow : public XWindowTest {
protected:
    // The point of the widget with the X server's mouse.
    static void clickAt(QWidget* widget, QPoint point) {
        const QPoint at = widget->mapToGlobal(point);
        ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"}));
        QTest::qWait(250);
    }
    // 增加 with the X server's mouse, a name typed, 确认, and the dialog left as the route says.
    void addContact(const Route& route, const std::string& name) {
        bool added = false;
        const std::int32_t before = part().NewRid();
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            xClick(dialog->Edit("name")->control());
            xType(name);
            xClick(dialog->OkButton());
            added = dialog->isVisible() && part().NewRid() != before;
            if (route.leaveWithEscape) xKeys({"Escape"});
            else xClick(dialog->CancelButton());
            EXPECT_FALSE(dialog->isVisible());
            if (dialog->isVisible()) dialog->CancelButton()->click();
        });
        xClick(button("btn_insert"));
        ASSERT_TRUE(added) << "the contact was added and the dialog stayed open for the next";
    }
    // The row the mark stands on: a data row, the empty row (numbered after them), or -1.
    int marked() const { return grid()->MarkedRow(); }
    // 修改, 删除 and 打印 as the user sees them: all on, all off, or at odds.
    std::string rowButtons() const {
        const bool update = button("btn_update")->isEnabled(), remove = button("btn_delete")->isEnabled(),
                   print = part().Control("btn_print")->isEnabled();
        if (update && remove && print) return "on";
        if (!update && !remove && !print) return "off";
        return "修改 " + std::to_string(update) + ", 删除 " + std::to_string(remove) + ", 打印 " + std::to_string(print);
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, XCurrentRow, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

TEST_P(XCurrentRow, AfterAnInsertIntoAnEmptyGridTheRowButtonsStandWhereTheMarkStands) {
    TMaintenanceWindow* window = open("Tfrm_sm_partaker_mtn");
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(window));
    const std::string backend = GetParam() == Backend::SQLite ? "sqlite" : "postgres";
    int n = 0;
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.what);
        ++n;
        ASSERT_EQ(dataRows(), 0) << "the grid is empty before 增加";
        ASSERT_NO_FATAL_FAILURE(addContact(route, "Zhao" + std::to_string(n)));
        ASSERT_EQ(dataRows(), 1);
        EXPECT_EQ(marked(), 1) << "the empty row is current after 增加";
        EXPECT_EQ(rowButtons(), "off");
        if (route.next == Next::BelowTheRows) {
            QWidget* viewport = grid()->viewport();
            const QPoint below(viewport->width() / 2, viewport->height() - 4);
            ASSERT_FALSE(grid()->indexAt(below).isValid());
            ASSERT_NO_FATAL_FAILURE(clickAt(viewport, below));
        } else {
            QHeaderView* titles = grid()->horizontalHeader();
            int column = 0;
            while (column < titles->count() && titles->isSectionHidden(column)) ++column;
            ASSERT_NO_FATAL_FAILURE(
                clickAt(titles->viewport(), QPoint(titles->sectionViewportPosition(column) + 4, titles->height() / 2)));
        }
        EXPECT_EQ(marked(), 0) << "the click left the empty row for the contact";
        EXPECT_EQ(rowButtons(), "on");
        EXPECT_EQ(part().CurRid(), gridValue(0, "rid").toInt32());
        if (n == 1) screenPicture("current_row_after_insert_and_click_" + backend);
        // 删除 empties the grid again for the next route.
        xClick(button("btn_delete"));
        EXPECT_EQ(toolAnswer("select count(*) from sm_partaker"), "0");
        EXPECT_EQ(marked(), 0) << "the empty row, alone in the grid, is current";
        EXPECT_EQ(rowButtons(), "off");
    }
}

}  // namespace
