#pragma once

#include <string>

// The single-user edition's database file, as the user meets it: one text for each way the file
// cannot be the system's database, naming the file and saying what to do. Any thread.
namespace orvex::schema {

// What keeps the SQLite file from serving as the system's database; "" when it opens as a
// database. A file that is no database or is damaged is to be moved away (a new database is made
// in its place when setup runs again) or replaced by a backup. With `installed`, the file must also
// be there and hold the system's tables, as an installation's database does; without, a missing
// file or one without tables is fine (a new database is about to be made in it).
std::string databaseFileProblem(const std::string& path, bool installed);

}  // namespace orvex::schema
