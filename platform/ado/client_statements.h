#pragma once

#include <string>
#include <vector>

#include "platform/export.h"

namespace orvex::ado {

// The refusals of a client's own SQL text (a query or a command of the administrator's) for what
// belongs to the database cluster rather than to the system's data.
inline constexpr const char* kClientRoleRefused =
    "SQL语句中不允许创建、修改或删除数据库角色和用户，授予或收回角色，或切换角色和会话授权";
inline constexpr const char* kClientTransactionRefused =
    "SQL语句中不允许开始或结束事务：服务器为每次调用开始并结束它的事务";
// Followed by the setting's name.
inline constexpr const char* kClientPragmaRefused = "SQL语句中不允许使用可能损坏数据库文件的设置 PRAGMA ";
// Followed by the setting's name: one SQLite keeps for the whole process, which would reach every
// other operator's calls.
inline constexpr const char* kClientProcessPragmaRefused =
    "SQL语句中不允许更改作用于整个服务器进程的设置（内存上限、临时文件目录）PRAGMA ";
// Followed by the setting's name: one that gives the session SQLite's own LIKE back, whose work
// no bound of the statement reaches.
inline constexpr const char* kClientFunctionPragmaRefused =
    "SQL语句中不允许更改 LIKE 的大小写规则（比较总是区分大小写）PRAGMA ";
// Followed by the setting's name: one that would keep a statement's temporary data in memory,
// where the bound of its temporary files does not reach it.
inline constexpr const char* kClientTempStorePragmaRefused =
    "SQL语句中不允许更改临时数据的存放位置（每条语句的临时文件受服务器的大小限制）PRAGMA ";
// Followed by the setting's name: one that would move a statement's sort outside its bounds (the
// sorter's worker threads write temporary files of their own; a larger page cache holds the sort
// in the server's memory instead).
inline constexpr const char* kClientSortPragmaRefused =
    "SQL语句中不允许更改排序所用的线程或页缓存（每条语句的临时文件和内存受服务器的大小限制）PRAGMA ";
// The refusals of an SQLite command text by the database itself (its authoriser), where no
// role keeps the system's secrets and its schema.
inline constexpr const char* kClientAttachRefused = "SQL语句中不允许附加或分离其他数据库文件";
inline constexpr const char* kClientSchemaRefused =
    "SQL语句中只能读写系统数据表中的数据，不允许创建、修改或删除数据表、索引、视图和触发器（临时表除外）";
inline constexpr const char* kClientEngineTableRefused =
    "SQL语句中只能读写系统的数据表，不允许读取数据库引擎自身的虚拟表（如 sqlite_stmt、dbstat、json_each 和 pragma_ "
    "开头的表函数）";
inline constexpr const char* kClientCopyRefused =
    "SQL语句中不允许使用 COPY ... FROM STDIN 或 COPY ... TO STDOUT：服务器不在调用中与客户端交换数据";
inline constexpr const char* kClientSecretRefused = "SQL语句中不允许读写会话表 sm_session 和人员密码 sm_opr.passwd";
inline constexpr const char* kClientLargeObjectRefused = "SQL语句中不允许创建大对象：管理用户在数据库中不拥有任何对象";
// A command the database only warned about did not do all it says (a GRANT or REVOKE the role
// may not make changes nothing): it is undone, and the warning follows after "详细信息: ".
inline constexpr const char* kClientCommandWarned =
    "命令没有执行，所做的修改没有保存：数据库对这条命令给出了警告，它没有完全照命令去做";
inline constexpr const char* kClientDefaultPrivilegesRefused =
    "SQL语句中不允许更改默认权限 ALTER DEFAULT PRIVILEGES：管理用户不能创建任何对象，也不保留自己的设置";

// Reads a client's text for PostgreSQL as the server would split it into words (comments,
// quoted texts, dollar-quoted bodies and quoted names each kept whole) and throws
// AdoError(kClientRoleRefused) for any statement that creates, alters or drops a role, user or
// group, grants or revokes a role, or switches the role or the session's authorisation (SET ROLE,
// SET SESSION AUTHORIZATION, their RESET, and set_config of either), and
// AdoError(kClientTransactionRefused) for one that would end the call's transaction (BEGIN,
// COMMIT, END, ROLLBACK but to a savepoint, ABORT, START TRANSACTION, PREPARE TRANSACTION). What
// a body of code does when it runs (DO, a function) is not read here: the command's transaction
// is checked for it afterwards (see the PostgreSQL backend's clientCommand).
ORVEX_EXPORT void refusePostgresClusterStatements(const std::string& sql);

// The statements of a client's text for PostgreSQL, each as its own text without its semicolon,
// read as above; statements of nothing but blanks and comments are left out. Where this reading
// differed from the server's, a piece would hold more than one statement or part of one: run
// one at a time as a statement of its own (never as a text of several), such a piece fails there.
ORVEX_EXPORT std::vector<std::string> postgresStatementTexts(const std::string& sql);

}  // namespace orvex::ado
