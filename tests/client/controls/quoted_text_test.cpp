// Quoting a value inside a message: a bounded beginning, cut between characters as the user sees
// them, with the cut mark; the same from UTF-8 without decoding the whole value.
#include <gtest/gtest.h>

#include <string>

#include "client/controls/quoted_text.h"

using orvex::client::quotedCutMark;
using orvex::client::quotedPart;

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quotedPart(c.text), c.quoted);
        const QByteArray utf8 = c.text.toUtf8();
        EXPECT_EQ(quotedPart(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))), c.quoted);
    }
}

TEST(QuotedText, AValueOfMillionsOfCharactersGivesAQuoteOfTheBound) {
    const std::string huge(50u << 20, 'x');  // a 50 MB shared string
    const QString quoted = quotedPart(std::string_view(huge));
    EXPECT_EQ(quoted, QString(orvex::client::kQuotedChars, QLatin1Char('x')) + quotedCutMark());
    EXPECT_EQ(quotedCutMark(), QStringLiteral("…（已截断）"));
    EXPECT_EQ(quotedPart(QString(20, QLatin1Char('y')), 5), QStringLiteral("yyyyy") + quotedCutMark());
}
