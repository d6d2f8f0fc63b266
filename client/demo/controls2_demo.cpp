// Shows the choice, date, number, glossary and tree controls on one form with Chinese captions and
// saves pictures of it, once plainly, once with each drop-down open and once with each message an
// entry gives for what was written into it, so their look can be reviewed.
// Usage: controls2_demo <folder> [prefix]; writes <prefix>-<name>.png into the folder.
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include "client/controls/ovbuttons.h"
#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/ovcombobox.h"
#include "client/controls/ovdatetimeedit.h"
#include "client/controls/ovdbcombobox.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovfloatedit.h"
#include "client/controls/ovglossaryedit.h"
#include "client/controls/ovlookupedit.h"
#include "client/controls/ovmemo.h"
#include "client/controls/qt_ui_service.h"

namespace {

// Sends the press and the release straight to the widget with sendEvent, so both are handled
// before this returns, without going through the window system.
void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
}

void typeText(QWidget* target, const QString& text) {
    // Qt's key codes for letters are their upper-case ASCII values, so 'a' is sent as Qt::Key_A
    // with text "a", while a non-ASCII character such as 上 goes as Key_unknown and relies on its
    // text alone.
    for (QChar c : text) press(target, c.unicode() < 128 ? int{QChar(c).toUpper().unicode()} : int{Qt::Key_unknown}, {}, QString(c));
}

// Creates the control on the form and sets its label's caption. It keeps the control's own height
// but sets its width, 189 pixels unless another is given.
template <class Control>
Control* place(QWidget* form, const char* name, const QString& caption, int x, int y, int width = 189) {
    auto* control = new Control(form);
    control->setObjectName(name);
    control->_EditLabel()->setCaption(caption);
    control->move(x, y);
    control->resize(width, control->height());
    return control;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString prefix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("controls2");
    // Makes the output folder, and any missing parents, before the first picture is saved.
    QDir().mkpath(folder);

    QWidget form;
    form.setObjectName(QStringLiteral("frm_demo2"));
    form.setWindowTitle(QStringLiteral("控件示例二"));
    form.setGeometry(10, 10, 760, 520);

    // Controls share column x = 90 and sit 35 pixels apart in y, so each caption label has room on
    // the left.
    auto* birthday = place<TOvDateTimeEdit>(&form, "edt_birthday", QStringLiteral("出生日期"), 90, 20);
    birthday->set_Kind(dtkDate);
    birthday->SetValue(orvex::Variant("2005-03-01"));
    auto* arrival = place<TOvDateTimeEdit>(&form, "edt_arrival", QStringLiteral("到达时间"), 90, 55);
    arrival->SetValue(orvex::Variant("2005-03-01 08:30:00"));
    auto* month = place<TOvDateTimeEdit>(&form, "edt_month", QStringLiteral("归档年月"), 90, 90);
    month->set_Kind(dtkDate);
    month->set_DateKind(dsYYYYMM);
    month->SetValue(orvex::Variant("2006-11-20"));

    auto* count = place<TOvIntegerEdit>(&form, "edt_count", QStringLiteral("册数"), 90, 125);
    count->EditButton()->set_Visible(true);
    count->_AftLabel()->setText(QStringLiteral("册"));
    count->SetValue(orvex::Variant(std::int32_t{1234567}));

    auto* kind = place<TOvComboBox>(&form, "cbx_kind", QStringLiteral("文档类别"), 90, 160);
    kind->Items().AddWithKey(QStringLiteral("合同"), 1);
    kind->Items().AddWithKey(QStringLiteral("发票"), 2);
    kind->Items().AddWithKey(QStringLiteral("会议纪要"), 3);
    kind->setCurrentIndex(0);

    auto* city = place<TOvMemoryEdit>(&form, "cbx_city", QStringLiteral("城市"), 90, 195);
    city->Items().Add(QStringLiteral("北京"));
    city->Items().Add(QStringLiteral("广州"));
    city->set_Flat(true);

    auto* flag = place<TOvSysCode>(&form, "cbx_default", QStringLiteral("默认标志"), 90, 230);
    flag->_Items().AddItem(QStringLiteral("1"), orvex::Variant("是"));
    flag->_Items().AddItem(QStringLiteral("0"), orvex::Variant("否"));
    flag->SetValue(orvex::Variant("是"));

    auto* dict = place<TOvDataDit>(&form, "cbx_dict", QStringLiteral("学历"), 90, 265);
    dict->_Items().AddItem(QStringLiteral("01"), orvex::Variant("本科"));
    dict->_Items().AddItem(QStringLiteral("02"), orvex::Variant("硕士"));
    dict->set_NewButtonVisible(true);
    dict->SetValue(orvex::Variant("硕士"));

    auto* code = place<TOvLookUpEdit>(&form, "edt_code", QStringLiteral("人员编码"), 90, 300);
    code->set_QueryCode(QStringLiteral("A001"));
    code->_AftLabel()->setText(QStringLiteral("张三"));

    auto* hobby = place<TOvGlossaryEdit>(&form, "edt_hobby", QStringLiteral("爱好"), 90, 335);
    for (const char* word : {"学习", "游泳", "读书", "看 电影"}) hobby->AddItem(QString::fromUtf8(word), QString());
    hobby->set_NewButtonVisible(true);
    hobby->SetValue(orvex::Variant("学习,散步"));

    auto* note = place<TOvMemo>(&form, "mmo_note", QStringLiteral("备注"), 90, 375, 189);
    note->resize(189, 70);
    note->set_Value(orvex::Variant("第一行备注\n第二行：中文内容"));

    // A button whose drop part opens a menu of the two items, photographed later by clicking
    // DropPart.
    auto* print = new TOvDropButton(&form);
    print->setObjectName(QStringLiteral("btn_print"));
    print->setTitle(QStringLiteral("打印"));
    print->AddItem(QStringLiteral("一览表"), 1);
    print->AddItem(QStringLiteral("卡片"), 2);
    print->setGeometry(90, 460, 90, 25);

    auto* tree = new TOvCheckBoxTreeView(&form);
    tree->setObjectName(QStringLiteral("tv_subsystem"));
    tree->setGeometry(420, 20, 320, 300);
    tree->SetDefaultCheckDraw(true);
    // The root node is added with empty text and gets its caption through SetBaseText and SetCount
    // instead.
    TOvTreeNode* root = tree->AddChild(nullptr, QString());
    root->SetBaseText(QStringLiteral("所有"));
    root->SetCount(12);
    TOvTreeNode* system = tree->AddChild(root, QStringLiteral("系统管理"));
    tree->AddChild(system, QStringLiteral("人员维护"));
    tree->AddChild(system, QStringLiteral("权限设置"));
    TOvTreeNode* dossier = tree->AddChild(root, QStringLiteral("档案管理"));
    TOvTreeNode* catalogue = tree->AddChild(dossier, QStringLiteral("案卷目录"));
    TOvTreeNode* none = tree->AddChild(dossier, QStringLiteral("无勾选框"));
    // Expanding first makes every node visible, so the checkbox of a nested node can later be
    // found and clicked.
    tree->expandAll();
    tree->SetChecked(tree->AbsoluteIndex(system), 2);
    // Sets the node that follows system in absolute numbering.
    tree->SetChecked(tree->AbsoluteIndex(system) + 1, 2);
    tree->SetChecked(tree->AbsoluteIndex(none), 0);

    form.show();
    form.activateWindow();

    auto shoot = [&](const QString& name) {
        QScreen* screen = form.screen();
        // Grabs an 800×600 area from the screen's corner, which holds the whole form (10+760 = 770
        // wide, 10+520 = 530 high) as well as popups opened beside it. Where grabbing the screen
        // yields nothing usable, only the form itself is grabbed.
        QPixmap picture = screen->grabWindow(0, 0, 0, 800, 600);
        if (picture.isNull() || picture.width() < 10) picture = form.grab();
        picture.save(QDir(folder).filePath(prefix + QLatin1Char('-') + name + QStringLiteral(".png")));
    };

    // A message box runs its own loop inside the step that raised it, so it is photographed and
    // closed from a timer of its own.
    auto shootMessage = [&](const QString& name) {
        // Must be scheduled before the call that raises the box, since that call returns only
        // after the box closes. name is copied because the lambda outlives this call. Firing after
        // 400 ms closes the box before the 500 ms step timer's next tick.
        QTimer::singleShot(400, [&shoot, name] {
            shoot(name);
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
    };

    // Each step acts, then the next one photographs and acts again.
    std::vector<std::function<void()>> steps = {
        [&] { birthday->setFocus(); },
        [&] { shoot(QStringLiteral("overview")); press(birthday, Qt::Key_Down, Qt::AltModifier); },
        [&] { shoot(QStringLiteral("calendar")); press(birthday, Qt::Key_Escape); count->setFocus(); count->ButtonControl(0)->click(); },
        [&] { shoot(QStringLiteral("calculator")); press(count, Qt::Key_Escape); flag->setFocus(); press(flag, Qt::Key_Down, Qt::AltModifier); },
        [&] { shoot(QStringLiteral("syscode")); press(flag, Qt::Key_Escape); hobby->setFocus(); press(hobby, Qt::Key_Down, Qt::AltModifier); },
        [&] { shoot(QStringLiteral("glossary")); press(hobby, Qt::Key_Escape); city->setFocus(); typeText(city, QStringLiteral("上海")); flag->setFocus(); },
        [&] { shoot(QStringLiteral("memory-hint")); city->Clear(); kind->setFocus(); kind->showPopup(); },
        [&] { shoot(QStringLiteral("combo")); kind->hidePopup(); print->DropPart()->click(); },
        [&] { shoot(QStringLiteral("dropbutton")); print->Menu()->hide(); count->setFocus(); typeText(count, QStringLiteral("98765")); },
        [&] {
            // The event is sent to the viewport because item views take their mouse input there.
            // The release carries NoButton because no button is held after it.
            shoot(QStringLiteral("typing"));
            // A click on a box: with DefaultCheckDraw the node's ancestors are checked too.
            const QPoint at = tree->StateRect(catalogue).center();
            QMouseEvent down(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(tree->viewport(), &down);
            QMouseEvent up(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
            QApplication::sendEvent(tree->viewport(), &up);
        },
        [&] {
            shoot(QStringLiteral("tree"));
            // A Chinese input method commits a date in full-width digits with its own marks.
            birthday->setFocus();
            // Clears the entry and puts the cursor at 0, so the committed string is the entry's
            // whole text.
            birthday->ClearValue();
            birthday->setCursorPosition(0);
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("２００６年７月８日"));
            QApplication::sendEvent(birthday, &commit);
        },
        [&] {
            shoot(QStringLiteral("date-input-method"));
            // A month beyond 12, typed and left: the entry says what it shows instead.
            birthday->ClearValue();
            birthday->setCursorPosition(0);
            // Typing alone raises no message; it comes when focus leaves the entry, inside
            // setFocus below, which is why the photograph is scheduled first.
            typeText(birthday, QStringLiteral("2005-13-1"));
            shootMessage(QStringLiteral("date-pulled-back"));
            count->setFocus();
        },
        [&] {
            shootMessage(QStringLiteral("integer-overflow"));
            // 5000000000 exceeds the 32-bit maximum of 2147483647.
            count->SetValue(orvex::Variant(std::int64_t{5000000000}));
        },
        [&] { app.quit(); },
    };
    // Index of the next step to run; the check in the timer keeps ticks that arrive after the last
    // step from reading past the end.
    std::size_t next = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next < steps.size()) steps[next++]();
    });
    // Ticks every 500 ms, giving each popup or repaint time to appear before the next step
    // photographs it.
    timer.start(500);
    return app.exec();
}
