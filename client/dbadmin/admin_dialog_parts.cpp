/*
 * Builds the widgets the database dialogs share: a read-only advice memo whose palette keeps its
 * text black on cream even while disabled, and a status bar of fixed-width sunken label panels
 * along the bottom. The panels are handed back through the caller's vector so the dialog can set
 * their text later.
 */
#include "client/dbadmin/admin_dialog_parts.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStringList>
#include <QWidget>

namespace orvex::client {

QPlainTextEdit* AdviceMemo(QWidget* parent, const char* name, std::initializer_list<const char*> lines) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    QStringList text;
    for (const char* line : lines) text << QString::fromUtf8(line);
    memo->setPlainText(text.join(QLatin1Char('\n')));
    memo->setReadOnly(true);
    // The memo is disabled as well as read-only, so it takes neither focus nor a caret; the
    // palette below undoes the greying.
    memo->setEnabled(false);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = memo->palette();
    // Readable while disabled, where the style would grey the text out.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, QColor(0xFF, 0xFB, 0xF0));
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    memo->setPalette(palette);
    return memo;
}

QStatusBar* PanelStatusBar(QWidget* dialog, const char* name, std::initializer_list<int> widths,
                           std::vector<QLabel*>& panels) {
    auto* bar = new QStatusBar(dialog);
    bar->setObjectName(QLatin1String(name));
    bar->setSizeGripEnabled(false);
    int index = 0;
    for (int width : widths) {
        auto* panel = new QLabel(bar);
        // Each panel is named after the bar and its position, for example "StatusBar1_panel0" and
        // "StatusBar1_panel1".
        panel->setObjectName(QStringLiteral("%1_panel%2").arg(QLatin1String(name)).arg(index++));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(width);
        bar->addWidget(panel);
        panels.push_back(panel);
    }
    // The bar is placed from the dialog's current size, so the dialog must already have its final
    // size; it is 22 pixels tall along the bottom edge.
    bar->setGeometry(0, dialog->height() - 22, dialog->width(), 22);
    return bar;
}

}  // namespace orvex::client
