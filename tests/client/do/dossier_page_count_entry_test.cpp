// The whole-number entry 文件页数 of the file dialog (文件维护) in the dossier window, on SQLite in
// this process and on PostgreSQL through orvex-host, driven with key and mouse events and read
// back by the database's own client (sqlite3, psql): a typed key the entry refuses never stores a
// count and never empties the entry; the dialog stays open with the text until it is typed over.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

#include "tests/client/do/dossier_window_fixture.h"
#include "tests/client/key_input.h"

namespace {

class DossierPageCountEntry : public DossierWindowTest {};

INSTANTIATE_TEST_SUITE_P(Backends, DossierPageCountEntry,
                         testing::Values(Backend::SQLite, Backend::PostgresThroughHost), BackendTestName);

// 修改 over the file's stored count and 增加, the entry left by Tab and then 确认 or by 确认 alone,
// the text typed or pasted.
TEST_P(DossierPageCountEntry, ARefusedKeyNeverStoresACountNorEmptiesTheEntry) {
    addFile("通知", "F-1", addDossier("甲卷", "D-1"));
    run("update do_interior_catalog set pagecount = 7");
    ASSERT_NE(openWindow(), nullptr);
    pick(dossiers(), 1);
    const struct {
        const char* given;
        const char* shown;  // once the key is refused
        const char* told;
    } texts[] = {
        {"12a3", "123", "输入的浮点数无效"},
        {"1.5", "15", "只能输入0或更大的整数"},
    };
    std::string storedF1 = "7";
    int n = 0;
    for (const auto& text : texts) {
        for (const bool pasted : {false, true}) {
            for (const bool tabFirst : {true, false}) {
                for (const bool adding : {false, true}) {
                    const std::string fnumber = adding ? "N" + std::to_string(++n) : "F-1";
                    SCOPED_TRACE(std::string(text.given) + (pasted ? ", pasted" : ", typed") +
                                 (tabFirst ? ", Tab and 确认" : ", 确认") + (adding ? ", 增加" : ", 修改"));
                    const std::string stored = "select pagecount from do_interior_catalog where fnumber = '" + fnumber + "'";
                    const std::string correction = std::to_string(40 + n) + (adding ? "1" : "2");
                    recorder->clear();
                    bool closed = false;
                    std::string before;  // the count the entry showed (增加 shows the selected file's)
                    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
                        if (adding) {
                            QWidget* name = dialog->Edit("name")->control();
                            name->setFocus(Qt::MouseFocusReason);
                            type(name, QStringLiteral("新件"));
                            QWidget* number = dialog->Edit("fnumber")->control();
                            number->setFocus(Qt::MouseFocusReason);
                            type(number, QString::fromStdString(fnumber));
                        }
                        auto* count = qobject_cast<QLineEdit*>(dialog->Edit("pagecount")->control());
                        count->setFocus(Qt::MouseFocusReason);
                        QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
                        before = count->text().remove(QLatin1Char(',')).toStdString();
                        if (pasted) {
                            QApplication::clipboard()->setText(QString::fromUtf8(text.given));
                            QTest::keyClick(count, Qt::Key_V, Qt::ControlModifier);
                        } else {
                            type(count, QString::fromUtf8(text.given));
                        }
                        if (tabFirst) QTest::keyClick(count, Qt::Key_Tab);
                        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
                        if (pasted) {
                            EXPECT_EQ(shownTexts(), std::vector<std::string>{text.told});
                            closed = !dialog->isVisible();
                            if (!closed) dialog->CancelButton()->click();
                            return;
                        }
                        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
                        EXPECT_EQ(count->text(), QString::fromUtf8(text.shown)) << "the text stays";
                        EXPECT_EQ(QApplication::focusWidget(), count) << "the focus stays";
                        EXPECT_EQ(shownTexts(), std::vector<std::string>(tabFirst ? 3 : 2, text.told))
                            << "the key, then each attempt to leave";
                        EXPECT_EQ(toolAnswer(stored), adding ? "" : storedF1) << "nothing stored";
                        type(count, QString::fromStdString(correction));
                        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
                        closed = !dialog->isVisible();
                        if (!closed) dialog->CancelButton()->click();
                    });
                    if (adding) {
                        QTest::mouseClick(btn("btn_fileadd"), Qt::LeftButton);
                    } else {
                        pick(files(), 1);
                        QTest::mouseClick(btn("btn_fileupdate"), Qt::LeftButton);
                    }
                    // 增加's dialog stays open for the next file.
                    if (!adding) {
                        EXPECT_TRUE(closed) << "确认 closed the dialog in the end";
                    }
                    if (!pasted && !adding) storedF1 = correction;
                    // A refused paste leaves the entry as it was: 确认 stores what it showed.
                    EXPECT_EQ(toolAnswer(stored), pasted ? before : correction);
                }
            }
        }
    }
}

}  // namespace
