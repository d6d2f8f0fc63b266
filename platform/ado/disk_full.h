#pragma once

#include <string>

// What a write the database refused for want of disk space is told. Internal to platform/ado.
namespace orvex::ado {

// The SQLite file's disk: its mount point and the space left there, and what to do. A statement
// that `reads` only (a client's query, whose sort met the full disk) is told it was not done, not
// that its changes were not kept: it made none.
std::string sqliteDiskFullText(const std::string& file, bool reads = false);
// The PostgreSQL server's disk (its data folder on the server `server`), with the server's words.
std::string postgresDiskFullText(const std::string& server, const std::string& words, bool reads = false);

}  // namespace orvex::ado
