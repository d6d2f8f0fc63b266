#pragma once

#include <string>
#include <string_view>

#include "platform/ado/connection.h"

namespace orvex::server {

// The text a search puts between its "%" wildcards, for a "like" on the connection's database.
// A "\" in what the operator typed stands for itself on both databases: PostgreSQL reads "\" in a
// LIKE pattern as its escape character, so there each one is doubled; SQLite has no escape
// character unless a statement names one. The connection must be open.
std::string likeText(const ado::Connection& connection, std::string_view text);

}  // namespace orvex::server
