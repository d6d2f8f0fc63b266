#pragma once

#include <string>

namespace orvex::server {

// What a client's own statement that failed answers (an operator's Query, the administrator's
// Dbaccess). The system's own messages say in Chinese what happened and stay as they are; the
// database's or a library's words (English, as the database server and SQLite write them) come
// after a Chinese sentence saying what happened, as 详细信息. `command`: the administrator's
// command, whose changes were not kept.
std::string statementFailureText(const std::string& failure, bool command);

// The sentences statementFailureText puts first, before "\n详细信息: ".
inline constexpr const char* kQueryFailed = "查询没有进行：数据库不能执行这条语句。";
inline constexpr const char* kCommandFailed = "命令没有执行，所做的修改没有保存：数据库不能执行这条语句。";

}  // namespace orvex::server
