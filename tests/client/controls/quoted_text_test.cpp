// Quoting a value inside a message: a bounded beginning, cut between characters as the user sees
// them, with the cut mark; the same from UTF-8 without decoding the whole value.
#include <gtest/gtest.h>

#include <string>

#include "client/controls/quoted_text.h"

using orvex::client::quotedCutMark;
using orvex::client::quotedPart;

// The bound is 100 UTF-16 units. A character or combining sequence that crosses it is dropped
// whole. The exception is a single sequence longer than the bound, which is cut inside itself.
TEST(QuotedText, ABoundedBeginningEndsBetweenCharactersAndSaysItWasCut) {
    const QString a99(99, QLatin1Char('a'));
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, a surrogate pair
    const QString acute = QString(QChar(0x0301));             // a combining mark
    struct Case {
        const char* what;
        QString text;
        QString quoted;
    };
    const Case cases[] = {
        {"short text whole", QStringLiteral("很多"), QStringLiteral("很多")},
        {"exactly the bound whole", QString(100, QLatin1Char('x')), QString(100, QLatin1Char('x'))},
        {"one over the bound cut", QString(101, QLatin1Char('x')), QString(100, QLatin1Char('x')) + quotedCutMark()},
        {"Chinese cut by characters", QString(300, QChar(0x4E2D)), QString(100, QChar(0x4E2D)) + quotedCutMark()},
        {"a surrogate pair across the bound stays whole", a99 + grin + QStringLiteral("tail"), a99 + quotedCutMark()},
        {"a letter keeps its combining mark", a99 + QStringLiteral("e") + acute + QStringLiteral("tail"), a99 + quotedCutMark()},
        {"a mark sequence longer than the bound is cut inside it",
         QStringLiteral("e") + QString(500, QChar(0x0301)), QStringLiteral("e") + QString(99, QChar(0x0301)) + quotedCutMark()},
    };
    // The UTF-8 overload is held to the same result as the QString one for every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quotedPart(c.text), c.quoted);
        const QByteArray utf8 = c.text.toUtf8();
        EXPECT_EQ(quotedPart(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))), c.quoted);
    }
}

TEST(QuotedText, AValueOfMillionsOfCharactersGivesAQuoteOfTheBound) {
    // 50 << 20 bytes is 50 MiB, yet the quote is still only the bound followed by the mark.
    const std::string huge(50u << 20, 'x');  // a 50 MB shared string
    const QString quoted = quotedPart(std::string_view(huge));
    EXPECT_EQ(quoted, QString(orvex::client::kQuotedChars, QLatin1Char('x')) + quotedCutMark());
    EXPECT_EQ(quotedCutMark(), QStringLiteral("…（已截断）"));
    // The second argument narrows the bound: 20 letters y give 5 letters and the mark.
    EXPECT_EQ(quotedPart(QString(20, QLatin1Char('y')), 5), QStringLiteral("yyyyy") + quotedCutMark());
}

// Each control, line break, separator, byte-order mark or lone surrogate becomes one replacement
// character. Right-to-left text is wrapped between a first-strong isolate (0x2068) and a pop
// (0x2069).
TEST(QuotedText, AQuoteCanNeitherBreakTheMessageNorTurnTheDirectionOfWhatFollows) {
    const QString fffd(QChar(QChar::ReplacementCharacter));
    const QString hebrew = QStringLiteral("\u05D0\u05D1");
    struct Case {
        const char* what;
        QString text;
        QString quoted;
    };
    const Case cases[] = {
        {"a right-to-left override is shown, not obeyed", QChar(0x202E) + QStringLiteral("abc"), fffd + QStringLiteral("abc")},
        {"an isolate the value opens is shown, not obeyed", QChar(0x2067) + QStringLiteral("abc"), fffd + QStringLiteral("abc")},
        {"line breaks and separators cannot start lines of their own",
         QStringLiteral("a\nb\r") + QChar(0x2028) + QStringLiteral("c"), QStringLiteral("a") + fffd + "b" + fffd + fffd + "c"},
        {"C0, C1 and the byte-order mark", QChar(1) + QString(QChar(0x85)) + QChar(0xFEFF), fffd + fffd + fffd},
        {"a lone surrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("a") + fffd + "b"},
        {"right-to-left letters are isolated", hebrew + QStringLiteral("1"), QChar(0x2068) + hebrew + "1" + QChar(0x2069)},
        {"markup stays text, for the box to show as written", QStringLiteral("<h1>x</h1>"), QStringLiteral("<h1>x</h1>")},
        {"left-to-right text is quoted as it is", QStringLiteral("很多 abc"), QStringLiteral("很多 abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quotedPart(c.text), c.quoted);
    }
}
