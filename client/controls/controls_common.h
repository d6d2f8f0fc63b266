#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include <QColor>
#include <QString>

// Small pieces every control of the client shares: colours as the forms store them, where a caption
// label stands, texts measured in GBK bytes, and the two ways an error reaches the user. Everything
// here runs on the main thread only.
// A colour as the forms store it: $00BBGGRR, or a negative value naming a system colour.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clInfoBk = static_cast<TColor>(0x80000018);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);
inline constexpr TColor clHighlight = static_cast<TColor>(0x8000000D);
inline constexpr TColor clActiveBorder = static_cast<TColor>(0x8000000A);

// Returns the colour to paint with; system colours come from the application's palette.
QColor toQColor(TColor color);

// Where a field control's caption label stands.
enum class TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

namespace orvex::client {

// Returns the text without leading and trailing characters of code 32 or less.
QString trimmed(const QString& text);

// Returns the bytes the text takes in GBK.
int gbkLength(const QString& text);

// Returns the longest leading part of the text that takes at most maxBytes GBK bytes, never
// ending inside a character.
QString gbkPrefix(const QString& text, int maxBytes);

// The application's title (the product caption once an operator has logged in; empty before):
// what message boxes without a caption of their own are captioned with. Kept apart from Qt's
// application display name, which the platform would append to every window's caption.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shows an error that nobody handled the way the application's last-resort handler does: a
// message box captioned with the application's name, the error icon and the message.
void ShowException(const std::exception& error);

// Shows a warning message box captioned "提示" with one OK button.
void ShowHintWarning(const QString& text);

}  // namespace orvex::client
