#pragma once

#include <cstdint>
#include <string>

// The single-user edition's database file, as the user meets it: one text for each way the file
// cannot be the system's database, naming the file and saying what to do. Any thread.
namespace orvex::schema {

// What keeps the SQLite file from serving as the system's database; "" when it opens as a
// database. A file that is no database, is damaged, or holds tables but none of the system's is
// to be moved away (a new database is made in its place when setup runs again) or replaced by a
// backup; a folder in the file's place, a link to nothing and a file nobody may write are named as
// such. The file is judged on a read-only connection: judging never changes it. With `installed`,
// the file must also be there and hold the system's tables, as an installation's database does
// (whether they are all of its version's structure is the servers' to tell at the login); without, a missing file or an empty one is fine (a new database is about to be made in it).
std::string databaseFileProblem(const std::string& path, bool installed);

// What keeps a new database from being made in the file: databaseFileProblem's answer, or that
// the file already holds the system's tables; "" for a missing or empty file. Writes nothing.
std::string newDatabaseFileProblem(const std::string& path);

// The file beside a new database that says its first password has not been shown yet: made
// before the database, removed by whoever showed the password. A database found with it was never
// handed to anyone, so it is not the user's to keep as it stands.
std::string firstPasswordMarker(const std::string& path);

// The same marker for the database a connection string names, on either edition: beside the
// SQLite file, or, for a database on a server, in the installation folder of the programs that
// set it up (`installationFolder`), named after the server and the database. That folder is where
// the next run of the same installation looks, whatever settings folder it runs with (a setup run
// points the settings at a folder of its own, which a stopped run leaves behind for the next to
// throw away). Throws ado::AdoError for a string that is no connection string.
std::string firstPasswordMarker(const std::string& connectionString, const std::string& installationFolder);

// Set in the environment of a program by a caller that holds the first password it prints until
// the caller itself shows it (setup until its last page, scripts/run until its last lines): such
// a program leaves the marker standing, and only the one that shows the password removes it.
inline constexpr const char* kPasswordHeldVariable = "ORVEX_SETUP_HOLDS_PASSWORD";

// What a new SQLite database takes on its disk while it is made (its file and its write-ahead
// log, with room to spare): less free room than this is a full disk for it.
inline constexpr std::uint64_t kNewDatabaseBytes = 4u << 20;

}  // namespace orvex::schema
