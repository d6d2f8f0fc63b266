#include "client/dbadmin/backup_tables.h"

#include "client/dbadmin/database_admin.h"
#include "schema/database_schema.h"

namespace orvex::client {

void RequireSystemTables(const std::string& file, const std::set<std::string>& tables) {
    std::string missing;
    for (const std::string& table : schema::tablesOfEveryVersion())
        if (!tables.contains(table)) missing += (missing.empty() ? "" : "、") + table;
    if (!missing.empty())
        throw BackupFileError(file + "不是本系统完整的备份文件，其中没有本系统每个版本都有的数据表：" + missing);
}

}  // namespace orvex::client
