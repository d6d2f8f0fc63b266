#pragma once

#include <optional>
#include <string>

#include "server/frame/dpo_connect.h"

// The logins a client's own SQL runs as on PostgreSQL (the clients' reader, the super user's own
// login), and what their refusals tell the operator: what happened and what helps, decided with
// the server's own connection, never from the database's wording.
namespace orvex::server {

// Opens `opened` on the connection string of the reader or the super user's login; `who` names
// it ("查询用户", "管理用户"), `notDone` what did not happen ("查询没有进行。"). A login the database
// refuses is looked at through the server's own connection `own`: a database server the
// server cannot reach either (stopped, restarting, full) asks to try again later; a login whose
// role has all its sessions in use asks the same, as does a login the database server did not
// finish in its time (busy); a login that works when tried once more (the
// server came back meanwhile) goes on; otherwise the role is not as this installation set it,
// and orvex-install --database sets it again. Throws std::runtime_error with that message and
// the database's words after it.
void openClientLogin(std::optional<Tdpo_connect>& opened, const std::string& ownConnectionString,
                     const std::string& connectionString, const char* who, const char* notDone);

// The message of a command of the super user's that the database refused for want of a right
// (SQLSTATE 42501), `detail` the database's words: where his login lacks the rights every
// installation grants it, orvex-install --database grants them again; otherwise the command
// reached beyond them (the secrets, the schema), which no setting changes.
std::string adminRightRefusal(const std::string& ownConnectionString, const std::string& adminConnectionString,
                              const std::string& detail);

}  // namespace orvex::server
