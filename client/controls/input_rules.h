#pragma once

#include <QString>
#include <QValidator>

// Which characters a text entry holds, whichever way they arrive (typed, pasted, dropped, committed
// by an input method or shown for the program): no value carries a NUL, which PostgreSQL cannot
// store in a text; a one-line entry holds no control character, since it can neither show nor
// type one; a multi-line entry keeps tab, line feed and carriage return and no other control.
// Main thread only.

namespace orvex::client {

// True for the C0 controls (U+0000 to U+001F) and DEL (U+007F).
bool IsControlCharacter(QChar character);
// True when a text entry holds the character: anything but a control character; a multi-line
// entry also holds tab, line feed and carriage return.
bool HoldsInText(QChar character, bool multiLine);
// Returns the text without the characters HoldsInText refuses.
QString WithoutControlCharacters(const QString& text, bool multiLine);
// Returns a pasted text without the line break that ends a copied line or cell, which a one-line
// entry drops without a word.
QString WithoutFinalLineBreak(const QString& text);

// What the user is told when a paste lost characters the entry does not take; the entry's own
// hint (what it takes) follows on a line of its own when it has one.
QString PasteLeftOutText(const QString& hint);
// Tells the user so in a warning box captioned "提示".
void TellPasteLeftOut(const QString& hint);

// The validator of the client's one-line entries: drops control characters from whatever text the
// entry is given, and with a byte limit refuses a typed text longer than that many GBK bytes (a
// text the program sets is not refused, as the line edit does not refuse it).
class TEntryTextValidator : public QValidator {
    Q_OBJECT
public:
    explicit TEntryTextValidator(QObject* parent) : QValidator(parent) {}
    // 0 means no limit.
    int maxBytes = 0;
    State validate(QString& input, int& position) const override;
};

}  // namespace orvex::client
