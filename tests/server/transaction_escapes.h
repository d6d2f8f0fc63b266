#pragma once

// Commands of the administrator's that end, open or nest the server's transaction around a write
// to the operators' passwords, or write a password back as the same bytes of another type: each
// is refused, and the operators' rows stay as the file held them.
#include <string>
#include <vector>

#include "platform/ado/client_statements.h"
#include "tests/server/shell_output.h"

struct EscapingCommand {
    std::string sql;
    std::string refusal;
};

// hash: a password hash of the writer's choosing; admin: the super user's row id and stored hash.
inline std::vector<EscapingCommand> transactionEscapes(const std::string& hash, const std::string& adminRid,
                                                       const std::string& adminHash) {
    const std::string transaction = orvex::ado::kClientTransactionRefused;
    const std::string added = "INSERT INTO sm_opr(code,name,passwd) VALUES('evil','e','" + hash + "')";
    const std::string emptied = "REPLACE INTO sm_opr(rid,code,name) VALUES(" + adminRid + ",'admin','x')";
    return {
        {added + "; COMMIT; BEGIN;", transaction},
        {emptied + "; COMMIT;", transaction},
        {added + "; END; BEGIN;", transaction},
        {"ROLLBACK; " + added, transaction},
        {"end transaction; " + emptied, transaction},
        {"rollback transaction; " + added + "; begin", transaction},
        {added + "; /* done */ eNd /* now */ TRANSACTION; begin immediate", transaction},
        {added + "; commit --", transaction},
        {"begin deferred; " + added, transaction},
        {"savepoint s; " + added + "; release s", transaction},
        {"rollback; savepoint s; " + emptied + "; release savepoint s", transaction},
        {emptied + "; rollback to savepoint s", transaction},
        {"replace into sm_opr(rid,code,name,oprtype,passwd) values(" + adminRid + ",'admin','admin','超户',cast('" +
             adminHash + "' as blob))",
         orvex::ado::kClientSecretRefused},
    };
}

// The operators' rows as the sqlite3 tool reads them from the file, the password's type and bytes
// included.
inline std::string operatorsInFile(const std::string& file) {
    return sqliteOutput(file, "select rid, code, name, oprtype, typeof(passwd), hex(passwd) from sm_opr order by rid");
}
