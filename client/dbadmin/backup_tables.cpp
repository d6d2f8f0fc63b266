/*
 * Checks a file offered for restore against the system's schema before anything is touched, and
 * each check throws BackupFileError with text that names the file. It checks the tables every
 * version has, the columns of each table, any objects beyond the system's, and whether the
 * backup's version is newer than this program's.
 */
#include "client/dbadmin/backup_tables.h"

#include <cstdlib>

#include "client/dbadmin/database_admin.h"
#include "schema/database_schema.h"

namespace orvex::client {
namespace {

// The dotted numbers of a version ("1.10.2"), compared number by number; a missing number is 0.
// The installer judges a database's version by the same rule.
std::vector<unsigned long> versionNumbers(const std::string& version) {
    std::vector<unsigned long> numbers;
    std::size_t at = 0;
    // The version is split on every dot, so "1.10.2" gives 1, 10, 2 and "" gives a single 0; a
    // part without leading digits reads as 0.
    while (at <= version.size()) {
        const std::size_t dot = std::min(version.find('.', at), version.size());
        numbers.push_back(std::strtoul(version.substr(at, dot - at).c_str(), nullptr, 10));
        at = dot + 1;
    }
    while (!numbers.empty() && numbers.back() == 0) numbers.pop_back();
    return numbers;
}

// At most this many of the objects a file holds beyond the system's are named.
constexpr std::size_t kNamedAtMost = 12;

}  // namespace

const char* ProductVersion() { return ORVEX_PRODUCT_VERSION; }

void RequireSystemTables(const std::string& file, const std::set<std::string>& tables) {
    std::string missing;
    for (const std::string& table : schema::tablesOfEveryVersion())
        if (!tables.contains(table)) missing += (missing.empty() ? "" : "、") + table;
    if (!missing.empty())
        throw BackupFileError(file + "不是本系统完整的备份文件，其中没有本系统每个版本都有的数据表：" + missing);
}

void RequireSystemColumns(const std::string& file, const std::string& table, const std::vector<std::string>& columns) {
    const auto& declared = schema::systemObjects().columns;
    const auto found = declared.find(table);
    if (found == declared.end()) throw BackupFileError(file + "不是本系统的备份文件：本系统没有其中的数据表" + table + "。");
    for (const std::string& column : columns)
        if (!found->second.contains(column))
            throw BackupFileError(file + "不是本系统的备份文件：其中的数据表" + table + "有本系统没有的字段" + column +
                                  "（它来自别的程序，或者本系统较新的版本）。");
}

void RefuseForeignObjects(const std::string& file, const std::vector<std::string>& foreign) {
    if (foreign.empty()) return;
    std::string named;
    // With 15 foreign objects, the first 12 are joined by "、" and then "等15项" follows.
    for (std::size_t i = 0; i < foreign.size() && i < kNamedAtMost; ++i) named += (i == 0 ? "" : "、") + foreign[i];
    if (foreign.size() > kNamedAtMost) named += "等" + std::to_string(foreign.size()) + "项";
    throw BackupFileError(file + "不是本系统的备份文件：其中有本系统的数据表以外的内容（" + named +
                          "）。本系统只还原自己的数据表，不执行备份文件中的其他内容，这个文件没有还原。");
}

void RequireNotNewerVersion(const std::string& file, const std::string& backupVersion) {
    // The vectors compare number by number, so {1,0,9} is below {1,1}; an empty or digitless
    // version becomes an empty vector and always passes.
    if (versionNumbers(backupVersion) <= versionNumbers(ProductVersion())) return;
    throw BackupFileError(file + "是本系统较新的" + backupVersion + "版的备份，这个程序是较旧的" + ProductVersion() +
                          "版：它不能还原这个备份。请用" + backupVersion + "版或更新的版本还原。");
}

}  // namespace orvex::client
