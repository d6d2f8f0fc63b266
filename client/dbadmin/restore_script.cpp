#include "client/dbadmin/restore_script.h"

#include <string_view>

#include "client/dbadmin/database_admin.h"

namespace orvex::client {
namespace {

// Rows are handed to the database in chunks of about this size.
constexpr std::size_t kChunkBytes = 256 * 1024;

// pg_restore writes each table's rows as "COPY <table> (<columns>) FROM stdin;", the rows, "\.".
bool startsCopy(std::string_view line) { return line.starts_with("COPY ") && line.ends_with(" FROM stdin;"); }

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

void copyRows(ado::Connection& connection, const std::string& statement, const ScriptLines& lines) {
    bool ended = false;
    std::string line;
    connection.copyIn(statement, [&](std::string& chunk) {
        chunk.clear();
        while (!ended && chunk.size() < kChunkBytes) {
            if (!lines(line)) throw BackupFileError("备份文件中的数据不完整（" + statement.substr(5, statement.find(' ', 5) - 5) + "的数据没有结束）");
            if (line == "\\.") {
                ended = true;
                break;
            }
            chunk += line;
            chunk += '\n';
        }
        return !chunk.empty() || !ended;
    });
}

}  // namespace

void RunRestoreScript(ado::Connection& connection, const ScriptLines& lines, const std::function<void(int)>& copied) {
    std::string batch;
    const auto runBatch = [&] {
        if (!isBlank(batch)) connection.executeRaw(batch);
        batch.clear();
    };
    int copies = 0;
    for (std::string line; lines(line);) {
        if (startsCopy(line)) {
            runBatch();
            copyRows(connection, line, lines);
            if (copied) copied(++copies);
            continue;
        }
        if (line.starts_with("\\")) {
            // What psql alone reads: pg_restore marks its script so that psql runs nothing a
            // backup's data could smuggle in as a command of psql's; no such text reaches here.
            if (line.starts_with("\\restrict ") || line.starts_with("\\unrestrict ")) continue;
            throw BackupFileError("备份文件中有本系统不执行的命令：" + line.substr(0, 40));
        }
        batch += line;
        batch += '\n';
    }
    runBatch();
}

}  // namespace orvex::client
