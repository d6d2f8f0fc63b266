#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include "platform/ui_service.h"
#include "tests/client/key_input.h"

// A shown, active form on the offscreen screen with a recording UI service, and key input that
// goes wherever the focus is, as a user's typing does.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder = std::make_shared<orvex::ui::RecordingUiService>();
        previous = orvex::ui::installUiService(recorder);
        form = std::make_unique<QWidget>();
        form->setObjectName("frm_test");
        form->resize(600, 400);
    }
    void TearDown() override {
        form.reset();
        orvex::ui::installUiService(previous);
    }

    // Starts over with a new empty form and an empty record, for tests that run a table of cases.
    void freshForm() {
        form = std::make_unique<QWidget>();
        form->setObjectName("frm_test");
        form->resize(600, 400);
        recorder->clear();
    }

    // Shows the form and makes it the active window, so focus changes deliver their events.
    void showForm() {
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    template <class T>
    T* find(const char* name) const {
        auto* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Returns the object name of the widget holding the focus, empty when none does.
    static QString focused() {
        QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName() : QString();
    }

    static void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

    // Types each character as a key event carrying its text; works for Chinese characters,
    // which QTest::keyClicks cannot send.
    static void type(const QString& text) {
        for (QChar c : text) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            typeCharacter(target, c);
        }
    }

    std::vector<orvex::ui::RecordingUiService::Shown> shown() const { return recorder->shown(); }

    // The paste entry of an edit's context menu; null when the menu has none.
    static QAction* pasteEntry(const QMenu& menu) {
        for (QAction* action : menu.actions())
            if (action->objectName() == "edit-paste") return action;
        return nullptr;
    }

    std::shared_ptr<orvex::ui::RecordingUiService> recorder;
    std::shared_ptr<orvex::ui::UiService> previous;
    std::unique_ptr<QWidget> form;
};

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
