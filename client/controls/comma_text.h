#pragma once

#include <QString>
#include <QStringList>

// Comma-separated word lists, as the glossary entries keep them. Entries are split on commas only,
// trimmed, and double quotes group an entry that holds a comma; an entry with a blank inside stays
// one entry. Empty entries are dropped.
namespace orvex::client {

QStringList SplitCommaText(const QString& text);
// Joins with ","; an entry holding a comma or a quote is quoted, its quotes doubled.
QString JoinCommaText(const QStringList& entries);

}  // namespace orvex::client
