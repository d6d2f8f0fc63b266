/*
 * Holds the controls' shared helpers. These convert form colours to QColor, trim text, and measure
 * or cut text in GBK bytes by converting it to UTF-8 for the codepage routines. They also keep the
 * application title in a function-local static and show errors and warnings through the platform
 * UI service's message box.
 */
#include "client/controls/controls_common.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QPalette>

#include "platform/codepage.h"
#include "platform/ui_service.h"

// A non-negative value keeps red in the low byte. Example: clTeal 0x808000 gives red 0, green 0x80
// and blue 0x80.
QColor toQColor(TColor color) {
    if (color >= 0) return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    const QPalette palette = QApplication::palette();
    // The low byte of a system colour picks the palette role. Those not listed, clBtnFace (0x0F)
    // among them, fall to Button.
    switch (color & 0xFF) {
        case 0x05: return palette.color(QPalette::Base);
        case 0x0D: return palette.color(QPalette::Highlight);
        case 0x18: return palette.color(QPalette::ToolTipBase);
        case 0x0A: return palette.color(QPalette::Mid);
        default: return palette.color(QPalette::Button);
    }
}

namespace orvex::client {

// Treats every code up to 32 as blank, control characters included.
QString trimmed(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32) ++first;
    while (last > first && text[last - 1].unicode() <= 32) --last;
    return text.mid(first, last - first);
}

int gbkLength(const QString& text) {
    return static_cast<int>(codepage::gbkLength(text.toUtf8().toStdString()));
}

QString gbkPrefix(const QString& text, int maxBytes) {
    const std::string utf8 = text.toUtf8().toStdString();
    // A negative limit counts as 0, which gives the empty prefix.
    const auto prefix = codepage::gbkPrefix(utf8, maxBytes < 0 ? 0 : static_cast<std::size_t>(maxBytes));
    return QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
}

namespace {
// The static is created on first use, so the title exists whichever function reaches it first.
QString& applicationTitle() {
    static QString title;
    return title;
}
}  // namespace

QString ApplicationTitle() { return applicationTitle(); }
void SetApplicationTitle(const QString& title) { applicationTitle() = title; }

void ShowException(const std::exception& error) {
    // A box always says what it is: before the program has its title, the error's own caption.
    QString caption = ApplicationTitle();
    // Used while no title has been set, so the box is never left without a caption.
    if (caption.isEmpty()) caption = QStringLiteral("错误");
    ui::uiService()->messageBox(caption.toStdString(), error.what(), ui::MB_OK | ui::MB_ICONERROR);
}

void ShowHintWarning(const QString& text) {
    ui::uiService()->messageBox("提示", text.toStdString(), ui::MB_OK | ui::MB_ICONWARNING);
}

}  // namespace orvex::client
