#pragma once

#include <exception>
#include <string>

namespace orvex::server {

// What a client's own statement that failed answers (an operator's Query, the administrator's
// Dbaccess). The system's own messages (a refusal by the server's rules, an AdoError the system
// told) say in Chinese what happened and stay as they are; the database's or a library's words
// come after a Chinese sentence saying what happened, as 详细信息, whatever language or letters
// they hold (the database quotes the statement's own names and values). `command`: the
// administrator's command, whose changes were not kept.
std::string statementFailureText(const std::exception& failure, bool command);

// Runs `call` (returning the call's result); a failure gives 0 with its text in `rststr`, as above.
template <typename Call>
int guardStatement(std::string& rststr, bool command, Call&& call) noexcept {
    try {
        return call();
    } catch (const std::exception& e) {
        rststr = statementFailureText(e, command);
    } catch (...) {
        rststr = "服务器内部错误";
    }
    return 0;
}

// The sentences statementFailureText puts first, before "\n详细信息: ".
inline constexpr const char* kQueryFailed = "查询没有进行：数据库不能执行这条语句。";
inline constexpr const char* kCommandFailed = "命令没有执行，所做的修改没有保存：数据库不能执行这条语句。";

}  // namespace orvex::server
