#pragma once

#include <set>
#include <string>

// What a file must hold to be restored as the system's database, on either edition.
namespace orvex::client {

// Throws BackupFileError naming the file and every table it lacks of those each version of the
// system has held (schema::tablesOfEveryVersion), so that a file of another program, or a part of
// a backup, is refused before the database is touched. `tables`: the file's tables, lower case.
void RequireSystemTables(const std::string& file, const std::set<std::string>& tables);

}  // namespace orvex::client
