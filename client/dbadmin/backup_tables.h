#pragma once

#include <set>
#include <string>
#include <vector>

// What a file must hold to be restored as the system's database, on either edition, judged before
// the database is touched. Every refusal throws BackupFileError, its text naming the file.
namespace orvex::client {

// Refuses a file lacking one of the tables each version of the system has held
// (schema::tablesOfEveryVersion), naming every one it lacks, so that a file of another program, or
// a part of a backup, is refused. `tables`: the file's tables where the system keeps them, lower case.
void RequireSystemTables(const std::string& file, const std::set<std::string>& tables);

// Refuses a file whose table holds a column the system's table of that name does not have (another
// program's table of the same name, or a newer version's), naming both; or a table the system
// does not have.
void RequireSystemColumns(const std::string& file, const std::string& table, const std::vector<std::string>& columns);

// Refuses a file holding anything beyond the system's objects (`foreign`: each named as the user
// reads it), naming them: the restore runs nothing of a file and takes only the rows of the
// system's tables, so a file carrying more is no backup this system wrote.
void RefuseForeignObjects(const std::string& file, const std::vector<std::string>& foreign);

// Refuses a backup made by a newer version of the product than this program (the version it
// records in sm_product_version, "" for none), naming both versions: this program would lose or
// misread what that version added.
void RequireNotNewerVersion(const std::string& file, const std::string& backupVersion);

// This program's version of the product ("1.0.0").
const char* ProductVersion();

}  // namespace orvex::client
