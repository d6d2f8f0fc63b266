// What arrives by the clipboard or an input method on every text entry: the same characters that
// typing lets in. No value carries a NUL; a one-line entry takes no control character; a memo
// keeps tabs and line breaks but no other control; a paste keeps what the entry's filter takes and
// says so when it left something out.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovglossaryedit.h"
#include "client/controls/ovlookupedit.h"
#include "client/controls/ovmemo.h"
#include "client/controls/qt_ui_service.h"
#include "platform/recordset.h"
#include "tests/client/controls/controls_fixture.h"

using orvex::Variant;

namespace {

const QString kPasteHint = QStringLiteral("粘贴的内容中有本栏不接受的字符，已略去");

// One kind of text entry: how it is made on a form and how its value is read once it was left.
struct Entry {
    const char* name;
    std::function<QWidget*(QWidget* form)> make;
    std::function<Variant(QWidget*)> value;
    bool multiLine = false;
};

Variant dbEditValue(QWidget* w) { return static_cast<TOvCustomDBEdit*>(w)->GetValue(); }

Entry generalEdit(const char* name, TFmtType type) {
    return {name,
            [type](QWidget* form) {
                auto* edit = new TOvEdit(form);
                edit->set_FmtStr(type);
                return edit;
            },
            dbEditValue};
}

std::vector<Entry> entries() {
    return {
        generalEdit("TOvEdit etAllPrintable", TFmtType::etAllPrintable),
        generalEdit("TOvEdit etCharacter", TFmtType::etCharacter),
        generalEdit("TOvEdit etDigital", TFmtType::etDigital),
        generalEdit("TOvEdit etString", TFmtType::etString),
        generalEdit("TOvEdit etNumeral", TFmtType::etNumeral),
        generalEdit("TOvEdit etInteger", TFmtType::etInteger),
        generalEdit("TOvEdit etChinese", TFmtType::etChinese),
        generalEdit("TOvEdit etDigitalnChar", TFmtType::etDigitalnChar),
        {"lookup edit", [](QWidget* form) { return new TOvLookUpEdit(form); }, dbEditValue},
        {"glossary edit", [](QWidget* form) { return new TOvGlossaryEdit(form); }, dbEditValue},
        {"memory edit",
         [](QWidget* form) {
             auto* edit = new TOvMemoryEdit(form);
             edit->set_CanNew(true);
             return edit;
         },
         [](QWidget* w) { return static_cast<TOvMemoryEdit*>(w)->Get_Value(); }},
        {"memo",
         [](QWidget* form) {
             auto* memo = new TOvMemo(form);
             memo->resize(200, 80);
             return memo;
         },
         [](QWidget* w) { return static_cast<TOvMemo*>(w)->_Value(); }, true},
    };
}

// How a text reaches the entry.
enum class Path { CtrlV, ShiftInsert, Menu, InputMethod };
const char* pathName(Path path) {
    switch (path) {
        case Path::CtrlV: return "Ctrl+V";
        case Path::ShiftInsert: return "Shift+Insert";
        case Path::Menu: return "the context menu's paste";
        case Path::InputMethod: return "an input method's commit";
    }
    return "";
}

// The characters a text entry must never hold; a memo keeps tab, line feed and carriage return.
bool forbidden(QChar c, bool multiLine) {
    const char16_t u = c.unicode();
    if (multiLine && (u == u'\t' || u == u'\n' || u == u'\r')) return false;
    return u < 0x20 || u == 0x7F;
}

// Characters of both the letters-and-digits kinds and the Chinese kinds, so that every filter keeps
// some of them: what is kept must be the same with or without the control between them.
const QString kAround = QStringLiteral("A1中");

class PasteFilterTest : public ControlsTest {
protected:
    // A fresh form with the entry, focused and empty, and a plain edit after it to leave to.
    QWidget* focusedEntry(const Entry& entry) {
        freshForm();
        QWidget* widget = entry.make(form.get());
        widget->setObjectName("edt_entry");
        auto* after = new TOvEdit(form.get());
        after->setObjectName("edt_after");
        after->move(0, 120);
        showForm();
        widget->setFocus();
        return widget;
    }

    // Puts the text into the focused entry by the path; false when the entry has no such path.
    bool deliver(QWidget* widget, Path path, const QString& text) {
        switch (path) {
            case Path::CtrlV:
                QApplication::clipboard()->setText(text);
                key(Qt::Key_V, Qt::ControlModifier);
                return true;
            case Path::ShiftInsert:
                QApplication::clipboard()->setText(text);
                key(Qt::Key_Insert, Qt::ShiftModifier);
                return true;
            case Path::Menu: {
                auto* edit = qobject_cast<TOvCustomControl*>(widget);
                if (!edit) return false;
                QApplication::clipboard()->setText(text);
                std::unique_ptr<QMenu> menu(edit->ContextMenu());
                QAction* paste = pasteEntry(*menu);
                if (!paste) return false;
                paste->trigger();
                return true;
            }
            case Path::InputMethod: {
                QInputMethodEvent composing(QStringLiteral("pinyin"), {});
                QApplication::sendEvent(QApplication::focusWidget(), &composing);
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QApplication::sendEvent(QApplication::focusWidget(), &commit);
                return true;
            }
        }
        return false;
    }

    // What the entry's value is after the text arrived by the path and the entry was left.
    std::optional<QString> arrive(const Entry& entry, Path path, const QString& text) {
        QWidget* widget = focusedEntry(entry);
        if (!deliver(widget, path, text)) return std::nullopt;
        key(Qt::Key_Tab);
        const Variant value = entry.value(widget);
        recorder->clear();
        return value.isEmpty() ? QString() : QString::fromStdString(value.toText());
    }
};

}  // namespace

TEST_F(PasteFilterTest, NoControlCharacterArrivesByPasteOrInputMethodInAnyEntry) {
    // Every C0 control and DEL, alone between characters the filters keep, and all of them at once.
    std::vector<QString> hostile;
    QString all;
    for (char16_t code = 0; code < 0x20; ++code) {
        hostile.push_back(kAround + QChar(code) + kAround);
        all += QChar(code);
    }
    hostile.push_back(kAround + QChar(0x7F) + kAround);
    hostile.push_back(kAround + all + QChar(0x7F) + kAround);
    for (const Entry& entry : entries()) {
        for (const Path path : {Path::CtrlV, Path::ShiftInsert, Path::Menu, Path::InputMethod}) {
            const auto clean = arrive(entry, path, kAround + kAround);
            if (!clean) continue;
            for (const QString& text : hostile) {
                const std::string what = std::string(entry.name) + " by " + pathName(path) + ", control U+" +
                                         QString::number(text[kAround.size()].unicode(), 16).toStdString();
                const auto value = arrive(entry, path, text);
                ASSERT_TRUE(value) << what;
                EXPECT_FALSE(value->contains(QChar(0))) << what;
                for (QChar c : *value) EXPECT_FALSE(forbidden(c, entry.multiLine)) << what << ": U+" << std::hex << int{c.unicode()};
                // What the entry keeps of the rest is what it keeps without the control; a memo
                // keeps its tabs and line breaks as well.
                QString kept = *value;
                if (entry.multiLine) kept.remove(QChar(u'\t')).remove(QChar(u'\n')).remove(QChar(u'\r'));
                EXPECT_EQ(kept, *clean) << what;
            }
        }
    }
}

TEST_F(PasteFilterTest, AMemoKeepsThePastedTabsAndLineBreaks) {
    const Entry memo = entries().back();
    ASSERT_TRUE(memo.multiLine);
    for (const Path path : {Path::CtrlV, Path::InputMethod}) {
        const auto value = arrive(memo, path, QStringLiteral("第一行\t甲\n第二行"));
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, QStringLiteral("第一行\t甲\n第二行")) << pathName(path);
    }
}

TEST_F(PasteFilterTest, APasteKeepsWhatTheFilterTakesAndSaysWhenItLeftSomethingOut) {
    struct Case {
        const char* behaviour;
        TFmtType type;
        QString pasted;
        QString kept;
        bool told;  // the paste hint was shown
    };
    const Case cases[] = {
        {"digits only: the letters go", TFmtType::etDigital, "12ab34", "1234", true},
        {"letters only: the digits go", TFmtType::etCharacter, "12ab34", "ab", true},
        {"letters and digits: the dash goes", TFmtType::etString, "12 ab-34", "12 ab34", true},
        {"a decimal number: the exponent goes", TFmtType::etNumeral, "-1.5e3", "-1.53", true},
        {"an integer: the point goes", TFmtType::etInteger, "-12.5", "-125", true},
        {"Chinese only: Latin letters and digits go", TFmtType::etChinese, "中a文1", "中文", true},
        {"digits, letters and Chinese: the dash goes", TFmtType::etDigitalnChar, "中a-1", "中a1", true},
        {"anything printable: a tab goes", TFmtType::etAllPrintable, "a\tb", "ab", true},
        {"a paste the filter takes whole is not remarked on", TFmtType::etDigital, "2006", "2006", false},
        {"a copied line's own line break goes without a word", TFmtType::etDigital, "2006\r\n", "2006", false},
    };
    for (const auto& c : cases) {
        for (const Path path : {Path::CtrlV, Path::ShiftInsert, Path::Menu}) {
            const std::string what = std::string(c.behaviour) + " (" + pathName(path) + ")";
            freshForm();
            auto* edit = new TOvEdit(form.get());
            edit->setObjectName("edt_code");
            edit->set_FmtStr(c.type);
            edit->set_HelpStr(QStringLiteral("填入编号"));
            showForm();
            edit->setFocus();
            ASSERT_TRUE(deliver(edit, path, c.pasted)) << what;
            EXPECT_EQ(edit->text(), c.kept) << what;
            if (c.told) {
                ASSERT_EQ(shown().size(), 1u) << what;
                EXPECT_EQ(shown()[0].caption, "提示") << what;
                EXPECT_EQ(QString::fromStdString(shown()[0].text), kPasteHint + QStringLiteral("。\n填入编号")) << what;
            } else {
                EXPECT_TRUE(shown().empty()) << what;
            }
        }
    }
}

TEST_F(PasteFilterTest, EveryTextEntryTellsTheSameWhenAPasteLostCharacters) {
    for (const Entry& entry : entries()) {
        freshForm();
        QWidget* widget = entry.make(form.get());
        widget->setObjectName("edt_entry");
        showForm();
        widget->setFocus();
        ASSERT_TRUE(deliver(widget, Path::CtrlV, QStringLiteral("甲") + QChar(0) + QStringLiteral("乙"))) << entry.name;
        ASSERT_EQ(shown().size(), 1u) << entry.name;
        EXPECT_EQ(shown()[0].caption, "提示") << entry.name;
        EXPECT_TRUE(QString::fromStdString(shown()[0].text).startsWith(kPasteHint)) << entry.name;
    }
}

TEST_F(PasteFilterTest, AnEntryBoundToANumberFieldTakesOnlyItsCharactersFromAPaste) {
    auto rows = std::make_shared<orvex::Recordset>(
        std::vector<orvex::FieldDef>{{"age", orvex::AdoType::adInteger, 0, true}});
    rows->appendRow({Variant(std::int32_t{30})});
    TDataSource source;
    source.setDataSet(rows);
    auto* age = new TOvEdit(form.get());
    age->setObjectName("edt_age");
    age->set_DataSource(&source);
    age->set_DataField("age");
    auto* after = new TOvEdit(form.get());
    after->setObjectName("edt_after");
    after->move(0, 40);
    showForm();
    age->setFocus();
    age->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("4x2"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(age->text(), "42");
    key(Qt::Key_Tab);
    EXPECT_EQ(rows->value("age"), Variant(std::int32_t{42}));
}

TEST_F(PasteFilterTest, AValueTheProgramShowsCarriesNoNulEither) {
    const QString withNul = QStringLiteral("甲") + QChar(0) + QStringLiteral("乙") + QChar(0x1F) + QStringLiteral("丙");
    for (const Entry& entry : entries()) {
        QWidget* widget = focusedEntry(entry);
        if (auto* edit = qobject_cast<TOvCustomDBEdit*>(widget)) edit->SetValue(Variant(withNul.toStdString()));
        else if (auto* memory = qobject_cast<TOvMemoryEdit*>(widget)) memory->Set_Value(Variant(withNul.toStdString()));
        else static_cast<TOvMemo*>(widget)->set_Value(Variant(withNul.toStdString()));
        const Variant value = entry.value(widget);
        ASSERT_TRUE(value.isText()) << entry.name;
        EXPECT_EQ(QString::fromStdString(value.text()), QStringLiteral("甲乙丙")) << entry.name;
    }
}

// A picture of the box a paste that lost characters shows, over its form, for review under a
// virtual X server: ORVEX_SHOTS=<folder> xvfb-run -a client_tests --gtest_filter='PasteFilterTest.Screenshot*'
// writes paste_left_out.png there. Without ORVEX_SHOTS it is skipped.
TEST_F(PasteFilterTest, ScreenshotOfThePasteHint) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVEX_SHOTS is not set";
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    form->resize(360, 120);
    auto* edit = new TOvEdit(form.get());
    edit->setObjectName("edt_tel");
    edit->_EditLabel()->setCaption(QStringLiteral("电话"));
    edit->move(60, 20);
    edit->set_FmtStr(TFmtType::etDigital);
    edit->set_HelpStr(QStringLiteral("只能填入数字"));
    // A virtual X server without a window manager activates no window; the form is shown only.
    form->show();
    form->activateWindow();
    QTest::qWait(200);
    edit->setFocus();
    bool shot = false;
    QTimer::singleShot(300, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->move(form->x() + 20, form->y() + 140);
        QTest::qWait(300);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        const QRect area = form->frameGeometry().united(box->frameGeometry()).adjusted(-10, -10, 10, 10);
        shot = screen.copy(area).save(QString::fromStdString(std::string(folder) + "/paste_left_out.png"));
        box->accept();
    });
    QApplication::clipboard()->setText(QStringLiteral("138-1234-5678"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(shot);
    EXPECT_EQ(edit->text(), "13812345678");
}
