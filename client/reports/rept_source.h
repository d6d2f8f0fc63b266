#pragma once

#include <stdexcept>

#include <QString>
#include <QStringList>

#include "client/reports/report_document.h"

// The readable source form of a template, one statement a line, so that templates can be reviewed
// in diffs and compiled to .rept at build time (tools/rept_compile). rept_format.md describes the
// statements. Thread-safe (no shared state).

class ReptSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReptSource {
    ReportDocument document;
    QStringList sectionNames;
};

// Parses the source text; throws ReptSourceError naming the line and what is wrong.
ReptSource parseReptSource(const QString& text);

// The band type of a name such as "MasterData" (no "st"); false when there is none.
bool bandTypeOfName(const QString& name, TSecType& type);
// The name of a band type ("MasterData"); "None" for a value outside the types.
QString bandTypeName(TSecType type);
