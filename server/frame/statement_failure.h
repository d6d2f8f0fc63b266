#pragma once

#include <string>

namespace orvex::server {

// What a client's own statement that failed answers (an operator's Query, the administrator's
// Dbaccess). The system's own messages say in Chinese what happened and stay as they are; the
// database's or a library's words (English, as the database server and SQLite write them) come
// after a Chinese sentence saying what happened, as 详细信息. `command`: the administrator's
// command, whose changes were not kept.
std::string statementFailureText(const std::string& failure, bool command);

}  // namespace orvex::server
