/*
 * Splits and joins comma lists with a small scanner. A quote toggles quoted mode, a doubled quote
 * inside quotes yields one quote, and a comma outside quotes ends an entry. JoinCommaText writes
 * the quoting back so that SplitCommaText can read it.
 */
#include "client/controls/comma_text.h"

#include "client/controls/controls_common.h"

namespace orvex::client {

QStringList SplitCommaText(const QString& text) {
    QStringList entries;
    QString current;
    bool quoted = false;
    // Trims and drops empty entries, so ",," yields nothing. It also runs after the loop to take
    // the last entry.
    auto finish = [&] {
        const QString entry = trimmed(current);
        if (!entry.isEmpty()) entries.push_back(entry);
        current.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            // Example: the text "a""b" yields the single entry a"b.
            if (quoted && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                current += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            finish();
        } else {
            current += c;
        }
    }
    finish();
    return entries;
}

QString JoinCommaText(const QStringList& entries) {
    QStringList written;
    for (const QString& entry : entries) {
        // Example: say,"x" is written as "say,""x""".
        if (entry.contains(QLatin1Char(',')) || entry.contains(QLatin1Char('"'))) {
            QString quoted = entry;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            written.push_back(QLatin1Char('"') + quoted + QLatin1Char('"'));
        } else {
            written.push_back(entry);
        }
    }
    return written.join(QLatin1Char(','));
}

}  // namespace orvex::client
