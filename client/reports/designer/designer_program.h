#pragma once

#include <memory>
#include <stdexcept>

#include <QString>
#include <QStringList>

#include "platform/recordset.h"

class TfrDesignerForm;

// The template author's program: a template file opened in the designer with sections bound to
// record sets read from CSV files, saved back through the report's events, atomically. Main
// thread only.

class DesignerProgramError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A record set from a CSV file: the header row names the fields (text fields sized by their
// longest value in GBK bytes), each further row a record. Throws DesignerProgramError when it cannot be read.
std::shared_ptr<orvex::Recordset> readCsvRecordset(const QString& fileName);

// Writes the bytes to the file through a temporary file renamed over it; throws
// DesignerProgramError when that fails (the old file is then untouched).
void writeFileAtomically(const QString& fileName, const QByteArray& bytes);

// Opens the designer for "FILE.rept [--data SECTION=FILE.csv ...]" (the arguments without the
// program's name). A template file that does not exist starts an empty template of that name.
// Throws DesignerProgramError for bad arguments, an unreadable template or data file, or a
// section the template does not have. The designer owns the report and deletes itself on close.
TfrDesignerForm* openDesignerProgram(const QStringList& arguments);

inline constexpr char kDesignerUsage[] = "usage: orvex-report-designer FILE.rept [--data SECTION=FILE.csv ...]";
