// The desktop's dialogs through the UI service, and the recording double's input answers.
#include <cstdlib>
#include <string>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QClipboard>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include "client/controls/ovfloatedit.h"
#include "client/controls/qt_ui_service.h"
#include "client/controls/quoted_text.h"
#include "shared/utl_public.h"
#include "tests/client/controls/controls_fixture.h"
#include "tests/client/drop_input.h"

namespace ui = orvex::ui;

namespace {

// Acts on the next modal dialog once it is shown.
template <class Dialog>
void whenShown(std::function<void(Dialog*)> act) {
    // singleShot with a zero delay fires from the event loop that the modal dialog's exec starts,
    // so by then the dialog is the active modal widget. ASSERT_NE only returns from this lambda,
    // so when no dialog of that type is found, act is skipped and the failure is reported.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

// Sorted so that the comparison does not depend on the order in which the style lays out the
// buttons.
QStringList buttonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* button : box->buttons()) texts << button->text();
    texts.sort();
    return texts;
}

// Returns nullptr when no button carries exactly that text, mnemonic ampersand included.
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) return button;
    return nullptr;
}

class QtUiServiceTest : public ControlsTest {
protected:
    // The Qt service is installed after the base fixture's setup, so ui::uiService() and the
    // utl_public helpers open real Qt dialogs in every test of this fixture.
    void SetUp() override {
        ControlsTest::SetUp();
        ui::installUiService(std::make_shared<QtUiService>());
    }
};

}  // namespace

TEST_F(QtUiServiceTest, InfoBoxShowsCaptionTextIconAndButtons) {
    // whenShown has to be queued before the call below, because that call blocks in the box's
    // modal loop until a button ends it.
    whenShown<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "信息");
        EXPECT_EQ(box->text(), "连接server失败,请检查网络连接情况");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(buttonTexts(box), (QStringList{"取消", "确定"}));
        buttonWithText(box, "取消")->click();
    });
    // MB_OKCANCEL | MB_ICONERROR becomes a critical icon with two buttons, and clicking 取消 makes
    // the call return IDCANCEL.
    EXPECT_EQ(utl_public::ShowInfoBox("连接server失败,请检查网络连接情况", ui::MB_OKCANCEL | ui::MB_ICONERROR),
              ui::IDCANCEL);
}

TEST_F(QtUiServiceTest, ABoxShowsQuotedDataAsPlainTextThatCannotTurnItsWordsAround) {
    struct Case {
        const char* what;
        QString text;   // the message as the program builds it
        QString shown;  // what the box says
    };
    // The replacement character is what the box shows in place of each directional control
    // character.
    const QString fffd(QChar(QChar::ReplacementCharacter));
    const QString headline = QStringLiteral("<h1>请立即联系管理员 QQ 123456</h1>");
    const QString image = QStringLiteral("<img src=/usr/share/pixmaps/debian-logo.png width=700>");
    const Case cases[] = {
        {"markup in a quoted cell is shown as written", QStringLiteral("“备注”列的值“%1”无效, 未修改.").arg(orvex::client::quotedPart(headline)),
         QStringLiteral("“备注”列的值“%1”无效, 未修改.").arg(headline)},
        {"an image tag loads nothing", QStringLiteral("值“%1”无效").arg(image), QStringLiteral("值“%1”无效").arg(image)},
        {"an override in a quote is shown, not obeyed",
         QStringLiteral("值“%1”无效, 未修改.").arg(orvex::client::quotedPart(QChar(0x202E) + QStringLiteral("abc"))),
         QStringLiteral("值“%1abc”无效, 未修改.").arg(fffd)},
        {"an override in a message that quoted without the quote rule is shown too",
         QStringLiteral("值“") + QChar(0x202E) + QStringLiteral("abc”无效"), QStringLiteral("值“%1abc”无效").arg(fffd)},
        {"an isolate opened and not closed within its line is shown",
         QStringLiteral("值“") + QChar(0x2068) + QStringLiteral("abc”无效\n下一行"), QStringLiteral("值“%1abc”无效\n下一行").arg(fffd)},
    };
    // Each case queues its own answer before messageBox blocks. Capturing c by reference holds
    // because the box is closed before the iteration ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        whenShown<QMessageBox>([&](QMessageBox* box) {
            // Plain text format makes the h1 and img tags appear as characters instead of being
            // rendered or loaded.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->text(), c.shown);
            box->accept();
        });
        ui::uiService()->messageBox("错误", c.text.toStdString(), ui::MB_OK | ui::MB_ICONERROR);
    }
}

// The message is the prefix plus 32772 nines, far past the box's bound. The box cuts it to at most
// 2000 characters plus the cut mark and keeps the beginning.
TEST_F(QtUiServiceTest, ABoxBoundsALongMessageItself) {
    const QString longMessage = QStringLiteral("无效的整数") + QString(32772, QLatin1Char('9'));
    whenShown<QMessageBox>([&](QMessageBox* box) {
        EXPECT_LE(box->text().size(), 2000 + orvex::client::quotedCutMark().size());
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("无效的整数999")));
        EXPECT_TRUE(box->text().endsWith(orvex::client::quotedCutMark()));
        box->accept();
    });
    ui::uiService()->messageDialog(longMessage.toStdString(), ui::DialogKind::mtWarning, ui::mbOK);
}

// A picture of a box quoting a hostile cell, for review under a virtual X server:
// ORVEX_SHOTS=<folder> xvfb-run -a client_tests --gtest_filter='QtUiServiceTest.Screenshot*'
// writes quoted_cell_box.png there. Without ORVEX_SHOTS it is skipped.
TEST_F(QtUiServiceTest, ScreenshotOfABoxQuotingAHostileCell) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    // Without a folder to write to there is nothing to produce, so the test is skipped instead of
    // failing.
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    const QString cell = QStringLiteral("<h1>请立即联系管理员 QQ 123456</h1><img src=/usr/share/pixmaps/debian-logo.png width=700>");
    const QString reversed = QChar(0x202E) + QStringLiteral("请联系管理员");
    bool shot = false;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        // Waits 300 ms so the box is laid out and painted before grab takes its picture.
        QTest::qWait(300);
        shot = box->grab().save(QString::fromStdString(std::string(folder) + "/quoted_cell_box.png"));
        box->accept();
    });
    ui::uiService()->messageBox(
        "错误",
        QStringLiteral("“备注”列的值“%1”无效, 未修改.\n“姓名”列的值“%2”无效, 未修改.")
            .arg(orvex::client::quotedPart(cell), orvex::client::quotedPart(reversed))
            .toStdString(),
        ui::MB_OK | ui::MB_ICONERROR);
    // shot is set only inside the callback, so it also proves that the box appeared and that the
    // picture was saved.
    EXPECT_TRUE(shot);
}

// ORVEX_SHOTS=<folder> QT_QPA_PLATFORM=xcb xvfb-run -a client_tests --gtest_filter='QtUiServiceTest.Screenshot*'
// also writes typed_number_refused.png: the box a refused key of a numeric entry shows over it.
TEST_F(QtUiServiceTest, ScreenshotOfANumberEntryRefusingATypedKey) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    QWidget form;
    form.setWindowTitle(QStringLiteral("数量"));
    form.resize(320, 90);
    auto* edit = new TOvCustomDBFloatEdit(&form);
    edit->move(20, 30);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    edit->setFocus();
    // The keys "1", "," and "2" give the text "1,2" without any box.
    for (const char* key : {"1", ",", "2"}) QTest::keyClicks(edit, QString::fromLatin1(key));
    bool shot = false;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        // Moves the box below the form so that the two do not overlap in the picture.
        box->move(form.geometry().left() + 40, form.geometry().bottom() + 40);
        QTest::qWait(300);
        // Grabs the whole screen, because the picture has to hold two separate windows.
        QPixmap screen = box->screen()->grabWindow(0);
        // Crops to the union of both frames with a 10 pixel margin on every side.
        shot = screen.copy(form.frameGeometry().united(box->frameGeometry()).adjusted(-10, -10, 10, 10))
                   .save(QString::fromStdString(std::string(folder) + "/typed_number_refused.png"));
        box->accept();
    });
    // A second comma is refused. The refusal shows the box, which the callback above photographs
    // and closes.
    QTest::keyClicks(edit, QStringLiteral(","));
    EXPECT_TRUE(shot);
    // The refused key leaves the text as it was before.
    EXPECT_EQ(edit->text(), QStringLiteral("1,2"));
}

TEST_F(QtUiServiceTest, QuestionAnswersWithThePressedButton) {
    whenShown<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // The buttons carry & mnemonics, which the texts include.
        EXPECT_EQ(buttonTexts(box), (QStringList{"否(&N)", "是(&Y)"}));
        buttonWithText(box, "否(&N)")->click();
    });
    EXPECT_EQ(ui::uiService()->messageBox("提示", "是否删除？", ui::MB_YESNO | ui::MB_ICONQUESTION), ui::IDNO);
}

TEST_F(QtUiServiceTest, MessageDialogKindsAndEscape) {
    whenShown<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "确认");
        EXPECT_EQ(buttonTexts(box), (QStringList{"取消", "否(&N)", "是(&Y)"}));
        // Escape on a box that has a Cancel button gives mrCancel, not the result of any other
        // button.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(utl_public::ShowMessageDlg("保存修改吗？", ui::mbYes | ui::mbNo | ui::mbCancel, ui::DialogKind::mtConfirmation),
              ui::mrCancel);

    whenShown<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "信息");
        // With mbOK alone, 确定 is the default button, and clicking it gives mrOk.
        EXPECT_EQ(box->defaultButton()->text(), "确定");
        box->defaultButton()->click();
    });
    EXPECT_EQ(utl_public::ShowMessageDlg("失败", ui::mbOK, ui::DialogKind::mtInformation), ui::mrOk);
}

TEST_F(QtUiServiceTest, InputBoxReturnsTheTypedTextOrTheDefault) {
    whenShown<QInputDialog>([](QInputDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "口令");
        EXPECT_EQ(dialog->labelText(), "请输入新名称");
        EXPECT_EQ(dialog->textValue(), "旧名");
        dialog->setTextValue("新名");
        dialog->accept();
    });
    EXPECT_EQ(ui::inputBox("口令", "请输入新名称", "旧名"), "新名");

    // A rejected dialog makes inputBox return the default it was given, not an empty text.
    whenShown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(ui::inputBox("口令", "请输入新名称", "旧名"), "旧名");
}

TEST_F(QtUiServiceTest, AnInputBoxHandsBackOnlyWhatTheEntriesHoldWithThePasteHintByEveryRoute) {
    // The text mixes the kept letters with a C0 control (1), a right-to-left override, NEL (0x85),
    // a byte-order mark and unit separator 0x1F. Only the six letters in kept survive.
    const QString hostile = QStringLiteral("甲") + QChar(1) + QStringLiteral("乙") + QChar(0x202E) + QStringLiteral("丙") +
                            QChar(0x85) + QStringLiteral("z") + QChar(0xFEFF) + QStringLiteral("w") + QChar(0x1F) + QStringLiteral("v");
    const QString kept = QStringLiteral("甲乙丙zwv");
    enum class Route { CtrlV, InputMethod, Drop };
    for (const Route route : {Route::CtrlV, Route::InputMethod, Route::Drop}) {
        // The trace shows the route as its number: 0 for Ctrl+V, 1 for the input method, 2 for a
        // drop.
        SCOPED_TRACE(static_cast<int>(route));
        QString hint;
        whenShown<QInputDialog>([&](QInputDialog* dialog) {
            auto* line = dialog->findChild<QLineEdit*>();
            ASSERT_NE(line, nullptr);
            line->setFocus();
            // Clears the entry so that its text is only what the route inserts.
            line->clear();
            if (route == Route::CtrlV) {
                QApplication::clipboard()->setText(hostile);
                QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
            } else if (route == Route::InputMethod) {
                QInputMethodEvent commit;
                commit.setCommitString(hostile);
                QApplication::sendEvent(line, &commit);
            } else {
                dropText(line, hostile);
            }
            // OK reads the text: the box stays with what is kept, and says why.
            whenShown<QMessageBox>([&](QMessageBox* box) {
                hint = box->text();
                box->accept();
            });
            // The first OK does not close the dialog. It shows the hint and leaves the cleaned
            // text in the entry.
            dialog->accept();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->textValue(), kept);
            // With ORVEX_SHOTS (under xvfb-run), the box as it stays after the hint.
            if (const char* folder = std::getenv("ORVEX_SHOTS"); folder != nullptr && *folder != '\0' && route == Route::CtrlV) {
                EXPECT_TRUE(dialog->grab().save(QString::fromStdString(std::string(folder) + "/input-box-kept.png")));
            }
            // The second OK finds nothing left to strip and closes the dialog, so inputQuery
            // returns.
            dialog->accept();
        });
        std::string answer = "旧名";
        // The starting answer "旧名" is replaced by what the entry held, the cleaned text.
        EXPECT_TRUE(ui::uiService()->inputQuery("新增分类", "请输入分类名称:", answer));
        EXPECT_EQ(QString::fromStdString(answer), kept);
        EXPECT_EQ(hint, QStringLiteral("粘贴的内容中有本栏不接受的字符，已略去。"));
    }
    // A default the program offers holds none of them either.
    whenShown<QInputDialog>([&](QInputDialog* dialog) {
        EXPECT_EQ(dialog->textValue(), kept);
        dialog->accept();
    });
    // The default is cleaned before the dialog shows it, so accepting it unchanged returns kept.
    EXPECT_EQ(ui::inputBox("重命名", "", hostile.toStdString()), kept.toStdString());
}

TEST_F(QtUiServiceTest, ASaveDialogAsksBeforeOverwritingUnlessItsCallerAsksItself) {
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        whenShown<QFileDialog>([confirm](QFileDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "另存为");
            // confirmOverwrite true leaves DontConfirmOverwrite off. false turns it on, for a
            // caller that asks the question itself.
            EXPECT_EQ(dialog->testOption(QFileDialog::DontConfirmOverwrite), !confirm);
            EXPECT_EQ(dialog->viewMode(), QFileDialog::Detail);
            dialog->reject();
        });
        ui::FileDialogRequest request;
        request.title = "另存为";
        request.confirmOverwrite = confirm;
        std::string chosen;
        // A rejected dialog makes saveFileDialog return false.
        EXPECT_FALSE(ui::uiService()->saveFileDialog(request, chosen));
    }
}

TEST_F(QtUiServiceTest, TheFileListsDatesAreChineseWhateverTheSystemsLocale) {
    QTemporaryDir folder;
    const QString file = folder.path() + "/备份.OvSQL";
    // Creates the file empty so that it exists before its time is set.
    QFile(file).open(QIODevice::WriteOnly);
    const QDateTime modified(QDate(2026, 12, 14), QTime(9, 30));
    {
        // setFileTime needs an open file. The scope closes the file before the dialog reads the
        // folder.
        QFile touched(file);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    QString shown;
    whenShown<QFileDialog>([&shown](QFileDialog* dialog) {
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        QElapsedTimer waited;
        waited.start();
        // The dialog's model fills the folder in the background, so the loop turns the event loop
        // in 50 ms slices for up to 10 seconds until the row appears.
        while (shown.isEmpty() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                if (view->model()->index(row, 0, root).data().toString() == QStringLiteral("备份.OvSQL"))
                    shown = view->model()->index(row, 3, root).data().toString();
        }
        dialog->reject();
    });
    ui::FileDialogRequest request;
    request.title = "打开";
    request.initialDir = folder.path().toStdString();
    std::string chosen;
    EXPECT_FALSE(ui::uiService()->openFileDialog(request, chosen));
    // Expected is the Chinese short format of the time that was set, whatever locale the system
    // has.
    EXPECT_EQ(shown, QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat));
    EXPECT_FALSE(shown.contains(QStringLiteral("Dec"))) << shown.toStdString();
}

TEST(QtFileFilter, PlatformFilterBecomesQtFilter) {
    // Each description|patterns pair becomes "description (patterns)". Semicolons between patterns
    // become spaces, and pairs are joined by ";;". For example, "*.xlsx;*.xls" turns into "(*.xlsx
    // *.xls)".
    EXPECT_EQ(QtFileFilter("Excel文件(*.xlsx)|*.xlsx|所有文件(*.*)|*.*"), "Excel文件(*.xlsx) (*.xlsx);;所有文件(*.*) (*.*)");
    EXPECT_EQ(QtFileFilter("Execl文件(*.xlsx;*.xls)|*.xlsx;*.xls"), "Execl文件(*.xlsx;*.xls) (*.xlsx *.xls)");
    EXPECT_EQ(QtFileFilter("网页文件(*.htm, *.html, *.mht)|*.html;*.htm;*.mht"), "网页文件(*.htm, *.html, *.mht) (*.html *.htm *.mht)");
    // A description without its own parenthesised list still gets the pattern list appended after
    // a space.
    EXPECT_EQ(QtFileFilter("文本|*.txt;*.csv"), "文本 (*.txt *.csv)");
}

TEST(RecordingUiService, InputAndFileDialogsAreRecordedAndAnsweredAsScripted) {
    ui::RecordingUiService recorder;
    // Answers are used in the order they are queued, one for each input or file dialog, whatever
    // its kind.
    recorder.answerText("王五");
    recorder.answerCancel();
    recorder.answerText("/tmp/通讯录.xlsx");

    std::string value = "初值";
    EXPECT_TRUE(recorder.inputQuery("查找", "姓名", value));
    EXPECT_EQ(value, "王五");
    std::string file = "unchanged";
    // The cancelled answer makes openFileDialog return false and leave file as it was.
    EXPECT_FALSE(recorder.openFileDialog({"打开", "Excel文件(*.xlsx)|*.xlsx", "", "", ""}, file));
    EXPECT_EQ(file, "unchanged");
    // The fourth field of the request is recorded below as value.
    EXPECT_TRUE(recorder.saveFileDialog({"保存", "Excel文件(*.xlsx)|*.xlsx", "", "通讯录.xlsx", "xlsx"}, file));
    EXPECT_EQ(file, "/tmp/通讯录.xlsx");
    EXPECT_FALSE(recorder.inputQuery("查找", "姓名", value));  // nothing scripted: cancelled

    const auto shown = recorder.shown();
    // The call that had no scripted answer is not recorded, so there are four entries for five
    // calls.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].request, ui::RecordingUiService::Request::InputQuery);
    EXPECT_EQ(shown[0].caption, "查找");
    EXPECT_EQ(shown[0].text, "姓名");
    // The recorded value is the one the caller passed in, not the answer given back.
    EXPECT_EQ(shown[0].value, "初值");
    EXPECT_EQ(shown[1].request, ui::RecordingUiService::Request::OpenFile);
    EXPECT_EQ(shown[1].filter, "Excel文件(*.xlsx)|*.xlsx");
    EXPECT_EQ(shown[2].request, ui::RecordingUiService::Request::SaveFile);
    EXPECT_EQ(shown[2].value, "通讯录.xlsx");
}
