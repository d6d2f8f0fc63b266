#pragma once

#include <functional>

#include <QString>
#include <QValidator>

// Which characters a text entry holds, whichever way they arrive (typed, pasted, dropped, the X
// selection pasted by the middle button, committed by an input method, shown for the program, or
// typed into a grid cell): no value carries a NUL, which PostgreSQL cannot store in a text; no
// entry holds a character it can neither show nor type: the C0 and C1 controls, DEL, the invisible
// marks that reverse or embed the direction of what follows them, the byte-order mark, the line
// and paragraph separators, the non-characters, and a lone half of a surrogate pair; a multi-line
// entry keeps tab, line feed and carriage return. Main thread only.

namespace orvex::client {

// True for the characters no entry holds whatever its kind: C0 (U+0000 to U+001F), DEL, C1 (U+0080
// to U+009F), the direction marks and embeddings (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066
// to U+2069), U+2028, U+2029 and U+FEFF. Surrogates are judged with their neighbour (KeptText).
bool IsControlCharacter(QChar character);
// True for the code points Unicode keeps from ever being characters: U+FDD0 to U+FDEF and the last
// two of every plane (U+FFFE, U+FFFF, U+1FFFE, … U+10FFFF).
bool IsNonCharacter(char32_t codePoint);
// True when a text entry holds the character: anything but a control character or a
// non-character; a multi-line entry also holds tab, line feed and carriage return.
bool HoldsInText(QChar character, bool multiLine);
// Returns the text without the characters HoldsInText refuses and without lone surrogates.
QString WithoutControlCharacters(const QString& text, bool multiLine);
// Returns the characters of the text that takes() accepts, a surrogate pair judged by its first
// half and kept or dropped whole, a lone surrogate or a non-character never kept.
QString KeptText(const QString& text, const std::function<bool(QChar)>& takes);
// Returns a pasted text without the line break that ends a copied line or cell, which a one-line
// entry drops without a word.
QString WithoutFinalLineBreak(const QString& text);

// What the user is told when a paste lost characters the entry does not take; the entry's own
// hint (what it takes) follows on a line of its own when it has one.
QString PasteLeftOutText(const QString& hint);
// Tells the user so in a warning box captioned "提示".
void TellPasteLeftOut(const QString& hint);
// What the user is told when a paste was cut to the entry's length, the entry's hint following.
QString PasteCutText(const QString& hint);
// Tells what a paste lost, in one box: characters the entry does not take, the part beyond its
// length, or both; nothing when it lost nothing.
void TellPasteChanged(bool leftOut, bool cut, const QString& hint);

// The validator of the client's one-line entries: drops the characters no entry holds from
// whatever text the entry is given, and with a byte limit refuses a typed text longer than that
// many GBK bytes (a text the program sets is not refused, as the line edit does not refuse it).
class TEntryTextValidator : public QValidator {
    Q_OBJECT
public:
    explicit TEntryTextValidator(QObject* parent) : QValidator(parent) {}
    // 0 means no limit.
    int maxBytes = 0;
    State validate(QString& input, int& position) const override;
};

}  // namespace orvex::client
