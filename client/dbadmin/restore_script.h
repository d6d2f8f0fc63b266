#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/dbadmin/database_admin.h"

// The text pg_restore writes for a backup's rows (pg_restore --data-only --file=-), read as data:
// nothing in it is ever sent to the database as a statement. What the restore takes from it is
// each table's rows (a COPY and its lines) and each sequence's value (a setval); its own preamble
// (the SET lines pg_restore writes before every script), comments and blank lines are passed over,
// and anything else refuses the file.
namespace orvex::client {

// A text of the script that is none of what the restore takes; what() is the text (cut short),
// which the caller names in its refusal of the file.
class ForeignScriptText : public BackupFileError {
public:
    using BackupFileError::BackupFileError;
};

// Gives the script's next line without its line end; false after the last.
using ScriptLines = std::function<bool(std::string& line)>;

// "COPY public.<table> (<columns>) FROM stdin;": the table and its columns as the file names them.
struct ScriptCopy {
    std::string table;
    std::vector<std::string> columns;
};

// "SELECT pg_catalog.setval('public.<sequence>', <value>, <called>);"
struct ScriptSequenceValue {
    std::string sequence;
    long long value = 0;
    bool called = true;
};

// What the reader hands on. `copy` is given the COPY and a reader of its row lines (false after
// the last row); rows it does not read are passed over. Either may be empty.
struct ScriptSteps {
    std::function<void(const ScriptCopy&, const ScriptLines& rows)> copy;
    std::function<void(const ScriptSequenceValue&)> sequence;
};

// Reads the script to its end. Throws ForeignScriptText with the first line that is none of the
// above (a statement of any other kind, a COPY of another schema or into a file or a program, a
// command for psql), or a COPY whose rows end before their end mark.
void ReadRestoreScript(const ScriptLines& lines, const ScriptSteps& steps);

// The same for the text pg_restore writes for a backup's definitions (--schema-only): the
// preamble, then for each entry its heading comment ("-- Name: ...; Type: <kind>; ...") and its
// statements. Gives each entry's kind with its statements (comments left out, each statement
// whole, with quotes and dollar quotes kept); throws ForeignScriptText for a text outside an
// entry that is none of the preamble.
void ReadDefinitionScript(const ScriptLines& lines,
                          const std::function<void(const std::string& kind, const std::vector<std::string>& statements)>& entry);

}  // namespace orvex::client
