#include "client/dbadmin/postgres_backup.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "client/dbadmin/backup_folder.h"
#include "client/dbadmin/backup_tables.h"
#include "client/dbadmin/restore_script.h"
#include "client/dbadmin/tool_process.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"
#include "schema/fixed_lists.h"

namespace orvex::client {
namespace {

namespace fs = std::filesystem;

// A libpq connection text's value: quoted, with quotes and backslashes escaped.
std::string connectionTextValue(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// About what a backup of the database takes: its size in the server (a backup in pg_dump's
// compressed format takes less); 0 when the server does not say.
std::uint64_t databaseBytes(const std::string& connectionString) {
    try {
        ado::Connection database(connectionString);
        database.open();
        return static_cast<std::uint64_t>(
            database.queryRaw("select pg_database_size(current_database())")->value(std::size_t{0}).toInt64());
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

PostgresToolTarget postgresToolTarget(const std::string& connectionString) {
    const ado::PostgresLogin login = ado::postgresLogin(ado::ConnectionString::parse(connectionString));
    PostgresToolTarget target;
    target.arguments = {"--no-password", "--host=" + login.host};
    if (!login.port.empty()) target.arguments.push_back("--port=" + login.port);
    if (!login.user.empty()) target.arguments.push_back("--username=" + login.user);
    target.arguments.push_back("--dbname=dbname=" + connectionTextValue(login.database));
    target.password = login.password;
    return target;
}

void BackupPostgresDatabase(const std::string& connectionString, const std::string& backupFile, const WaitHook& wait) {
    const BackupFolder folder(backupFile);
    const fs::path& temporary = folder.temporary();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    try {
        folder.createTemporary();
        PostgresToolTarget tool = postgresToolTarget(connectionString);
        // Without the rights: the restore gives the installation's own, never a file's.
        std::vector<std::string> arguments = {"--format=custom", "--no-privileges", "--file=" + temporary.string()};
        // The system's tables alone (with their keys, indexes and sequences): what a restore takes,
        // and nothing another hand made beside them, which the user may not even be allowed to read.
        std::vector<std::string> tables = schema::systemTableNames();
        for (const std::string& table : schema::bookkeepingTableNames()) tables.push_back(table);
        for (const std::string& table : tables) arguments.push_back("--table=public." + table);
        arguments.insert(arguments.end(), tool.arguments.begin(), tool.arguments.end());
        const ToolResult dump = runTool("pg_dump", arguments, tool.password, wait);
        if (dump.exitCode != 0) throw DatabaseAdminError(toolFailureText("pg_dump", dump));
        const ToolResult list = runTool("pg_restore", {"--list", temporary.string()}, "", wait);
        if (list.exitCode != 0) throw DatabaseAdminError(toolFailureText("pg_restore", list));
        fs::rename(temporary, backupFile);
    } catch (const fs::filesystem_error& e) {
        fs::remove(temporary, ignored);
        folder.fail(e.code().message(), databaseBytes(connectionString));
    } catch (const DatabaseAdminError& e) {
        fs::remove(temporary, ignored);
        folder.fail(e.what(), databaseBytes(connectionString));
    } catch (...) {
        fs::remove(temporary, ignored);
        throw;
    }
}

namespace {

// A line of pg_restore --list: "<id>; <oid> <oid> <kind> <schema> <name> <owner>".
struct TocEntry {
    std::string line;
    std::string kind;    // "TABLE", "TABLE DATA", "FUNCTION", ...
    std::string schema;  // "-" for none
    std::string tag;     // the name, which may hold spaces ("sm_opr sm_opr_pkey")
    std::string shown;   // as the user is told it
};

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += (i == from ? "" : " ") + words[i];
    return text;
}

TocEntry tocEntry(const std::string& line) {
    TocEntry entry;
    entry.line = line;
    const std::vector<std::string> words = wordsOf(line);
    // words: "<id>;", oid, oid, the kind (one or two words), schema, name..., owner.
    std::size_t at = 3;
    if (words.size() > at + 1) {
        const std::string two = words[at] + " " + words[at + 1];
        entry.kind = (two == "TABLE DATA" || two == "SEQUENCE SET" || two == "FK CONSTRAINT") ? two : words[at];
        at += entry.kind == two ? 2 : 1;
    }
    if (words.size() >= at + 3) {
        entry.schema = words[at];
        entry.tag = joined(words, at + 1, words.size() - 1);
    }
    entry.shown = words.size() > 4 ? joined(words, 3, words.size() - 1) : line;
    return entry;
}

// The name before a function's argument list.
std::string functionName(const std::string& tag) { return tag.substr(0, tag.find('(')); }

// Whether the entry is one of the system's own objects where the system keeps them. None of them
// is run: the restore makes the structure itself and takes only the rows.
bool isSystemEntry(const TocEntry& e) {
    const schema::SystemObjects& objects = schema::systemObjects();
    const auto isTable = [&](const std::string& name) { return objects.columns.contains(name); };
    const auto pair = [&](std::string& first, std::string& second) {
        const auto space = e.tag.find(' ');
        if (space == std::string::npos || e.tag.find(' ', space + 1) != std::string::npos) return false;
        first = e.tag.substr(0, space);
        second = e.tag.substr(space + 1);
        return true;
    };
    if (e.kind == "ACL" && e.schema == "-") return e.tag == "SCHEMA public";
    if (e.schema != "public") return false;
    std::string first, second;
    if (e.kind == "TABLE" || e.kind == "TABLE DATA") return isTable(e.tag);
    if (e.kind == "SEQUENCE" || e.kind == "SEQUENCE SET")
        return e.tag.ends_with("_rid_seq") && isTable(e.tag.substr(0, e.tag.size() - 8));
    if (e.kind == "CONSTRAINT" || e.kind == "FK CONSTRAINT") return pair(first, second) && isTable(first);
    if (e.kind == "TRIGGER") return pair(first, second) && isTable(first) && objects.triggers.contains(second);
    if (e.kind == "INDEX") return objects.indexes.contains(e.tag);
    if (e.kind == "FUNCTION") return objects.functions.contains(functionName(e.tag));
    if (e.kind == "OPERATOR") return objects.operators.contains(e.tag);
    if (e.kind == "ACL") {
        if (e.tag.starts_with("TABLE ")) return isTable(e.tag.substr(6));
        if (e.tag.starts_with("FUNCTION ")) return objects.functions.contains(functionName(e.tag.substr(9)));
        if (e.tag.starts_with("COLUMN ")) {
            const std::string column = e.tag.substr(7);
            const auto dot = column.find('.');
            return dot != std::string::npos && isTable(column.substr(0, dot)) &&
                   objects.columns.at(column.substr(0, dot)).contains(column.substr(dot + 1));
        }
    }
    return false;
}

// A file of the process's own that pg_restore reads as a list of the entries to restore; removed
// with it.
class EntryList {
public:
    explicit EntryList(const std::vector<TocEntry>& entries) {
        char name[] = "/tmp/orvex-restore-list-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) throw DatabaseAdminError("无法建立还原用的临时文件：" + std::string(std::strerror(errno)));
        path_ = name;
        std::string text;
        for (const TocEntry& entry : entries) text += entry.line + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!written) throw DatabaseAdminError("无法写入还原用的临时文件" + path_);
    }
    ~EntryList() { std::remove(path_.c_str()); }
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;
    std::string argument() const { return "--use-list=" + path_; }

private:
    std::string path_;
};

// What a backup holds, judged whole before the database is touched.
struct BackupPlan {
    std::vector<TocEntry> data;            // its entries of rows and sequence values
    std::vector<TocEntry> definitions;     // the system's definitions it carries (never run)
    std::size_t copies = 0;                // the tables' rows it holds, counted while checked
};

std::string productVersionOf(const std::string& backupFile, const BackupPlan& plan, const WaitHook& wait);

// Reads the file's table of contents; throws BackupFileError for a file that is no backup of this
// system: one pg_restore cannot read, one lacking the system's tables in the system's schema, one
// holding anything but the system's objects.
BackupPlan contentsOfBackup(const std::string& backupFile, const WaitHook& wait) {
    // Absolute, so that no file name is read as an option.
    const ToolResult list = runTool("pg_restore", {"--list", fs::absolute(backupFile).string()}, "", wait);
    if (list.exitCode != 0) throw BackupFileError(backupFile + "不是有效的备份文件：" + toolFailureText("pg_restore", list));
    BackupPlan plan;
    std::set<std::string> tables;
    std::vector<std::string> foreign;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(";") || line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const TocEntry entry = tocEntry(line);
        if (entry.kind == "TABLE" && entry.schema == "public") tables.insert(entry.tag);
        if (!isSystemEntry(entry)) {
            foreign.push_back(entry.shown);
            continue;
        }
        if (entry.kind == "TABLE DATA" || entry.kind == "SEQUENCE SET") plan.data.push_back(entry);
        else plan.definitions.push_back(entry);
    }
    // The version first: a newer version's backup holds tables and columns this one does not
    // know, and is told as what it is.
    RequireNotNewerVersion(backupFile, productVersionOf(backupFile, plan, wait));
    RequireSystemTables(backupFile, tables);
    RefuseForeignObjects(backupFile, foreign);
    return plan;
}

// The statement each kind of the system's definitions opens with: a definition carrying anything
// else (a statement added to it) is no backup this system wrote.
bool isPlainDefinition(const std::string& kind, const std::vector<std::string>& statements) {
    static const std::map<std::string, std::vector<std::string>> openings{
        {"TABLE", {"CREATE TABLE public."}},
        {"SEQUENCE", {"ALTER TABLE public.", "CREATE SEQUENCE public."}},
        {"CONSTRAINT", {"ALTER TABLE ONLY public."}},
        {"FK CONSTRAINT", {"ALTER TABLE ONLY public."}},
        {"INDEX", {"CREATE INDEX ", "CREATE UNIQUE INDEX "}},
        {"TRIGGER", {"CREATE TRIGGER ", "CREATE CONSTRAINT TRIGGER "}},
        {"FUNCTION", {"CREATE FUNCTION public."}},
        {"OPERATOR", {"CREATE OPERATOR public."}},
        {"ACL", {"GRANT ", "REVOKE "}},
    };
    const auto found = openings.find(kind);
    if (found == openings.end()) return false;
    // A grant entry may hold several grants; every other definition is one statement.
    if (statements.empty() || (kind != "ACL" && statements.size() != 1)) return false;
    for (const std::string& statement : statements) {
        bool opens = false;
        for (const std::string& opening : found->second) opens = opens || statement.starts_with(opening);
        if (!opens) return false;
    }
    return true;
}

// The statement on one line, cut after about 60 bytes at a character's start.
std::string shortened(const std::string& statement) {
    std::string text;
    for (char c : statement) {
        if (text.size() >= 60 && (static_cast<unsigned char>(c) & 0xC0) != 0x80) return text + "…";
        text += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    }
    return text;
}

// Reads the definitions the file carries for the system's objects, which the restore never runs,
// and refuses a file whose definitions hold more than the plain statement of their kind.
void checkDefinitions(const std::string& backupFile, const BackupPlan& plan, const WaitHook& wait) {
    if (plan.definitions.empty()) return;
    const EntryList list(plan.definitions);
    ToolLines script("pg_restore", {"--schema-only", "--no-owner", list.argument(), "--file=-", fs::absolute(backupFile).string()}, "", wait);
    std::vector<std::string> foreign;
    try {
        ReadDefinitionScript([&](std::string& line) { return script.next(line); },
                             [&](const std::string& kind, const std::vector<std::string>& statements) {
                                 if (isPlainDefinition(kind, statements)) return;
                                 for (const std::string& statement : statements) foreign.push_back(kind + "：" + shortened(statement));
                             });
    } catch (const ForeignScriptText& e) {
        // The tool is ended with the script: nothing more of the file is wanted.
        RefuseForeignObjects(backupFile, {e.what()});
    } catch (const BackupFileError&) {
        if (const ToolResult ended = script.finish(); ended.exitCode != 0)
            throw BackupFileError(backupFile + "不能完整读出：" + toolFailureText("pg_restore", ended));
        throw;
    }
    if (const ToolResult ended = script.finish(); ended.exitCode != 0)
        throw BackupFileError(backupFile + "不能完整读出：" + toolFailureText("pg_restore", ended));
    RefuseForeignObjects(backupFile, foreign);
}

// The rows' text of the backup, read as data by ReadRestoreScript with the steps given; a file the
// tool cannot read to its end is told by the tool's words.
void readBackupData(const std::string& backupFile, const BackupPlan& plan, const WaitHook& wait, const ScriptSteps& steps) {
    const EntryList list(plan.data);
    ToolLines script("pg_restore", {"--data-only", list.argument(), "--file=-", fs::absolute(backupFile).string()}, "", wait);
    try {
        ReadRestoreScript([&](std::string& line) { return script.next(line); }, steps);
    } catch (const ForeignScriptText& e) {
        // The tool is ended with the script: nothing more of the file is wanted.
        RefuseForeignObjects(backupFile, {e.what()});
    } catch (const std::exception&) {
        if (const ToolResult ended = script.finish(); ended.exitCode != 0)
            throw BackupFileError(backupFile + "不能完整读出：" + toolFailureText("pg_restore", ended));
        throw;
    }
    if (const ToolResult ended = script.finish(); ended.exitCode != 0)
        throw BackupFileError(backupFile + "不能完整读出：" + toolFailureText("pg_restore", ended));
}

// The tables whose rows are the system's own bookkeeping: made again by the restore, not taken.
bool isBookkeeping(const std::string& table) {
    const auto& names = schema::bookkeepingTableNames();
    return std::find(names.begin(), names.end(), table) != names.end();
}

// The product's version the backup records (its row of sm_product_version), "" for none: read
// from that table's rows alone.
std::string productVersionOf(const std::string& backupFile, const BackupPlan& plan, const WaitHook& wait) {
    BackupPlan versionOnly;
    for (const TocEntry& entry : plan.data)
        if (entry.kind == "TABLE DATA" && entry.tag == "sm_product_version") versionOnly.data.push_back(entry);
    if (versionOnly.data.empty()) return {};
    std::string version;
    ScriptSteps steps;
    steps.copy = [&](const ScriptCopy& copy, const ScriptLines& rows) {
        if (copy.table != "sm_product_version") return;
        RequireSystemColumns(backupFile, copy.table, copy.columns);
        const auto id = std::find(copy.columns.begin(), copy.columns.end(), "id") - copy.columns.begin();
        const auto text = std::find(copy.columns.begin(), copy.columns.end(), "version") - copy.columns.begin();
        for (std::string row; rows(row);) {
            std::vector<std::string> fields;
            std::istringstream split(row);
            for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
            if (static_cast<std::size_t>(std::max(id, text)) < fields.size() && fields[id] == "1") version = fields[text];
        }
    };
    readBackupData(backupFile, versionOnly, wait, steps);
    return version;
}

// Reads the whole backup once before anything changes: every line of its rows' text is of a
// kind the restore takes, and every table and column is the system's. Counts the tables' rows it
// will copy.
void checkBackupData(const std::string& backupFile, BackupPlan& plan, const WaitHook& wait) {
    ScriptSteps steps;
    steps.copy = [&](const ScriptCopy& copy, const ScriptLines&) {
        RequireSystemColumns(backupFile, copy.table, copy.columns);
        if (!isBookkeeping(copy.table)) ++plan.copies;
    };
    steps.sequence = [&](const ScriptSequenceValue& value) {
        const std::string& name = value.sequence;
        if (!name.ends_with("_rid_seq") || !schema::systemObjects().columns.contains(name.substr(0, name.size() - 8)))
            RefuseForeignObjects(backupFile, {"SEQUENCE SET public." + name});
    };
    readBackupData(backupFile, plan, wait, steps);
}

// The lock a restore holds on the database for its whole transaction: one restore at a time per
// database, whichever desk or program runs it. The database lets it go however the restore ends.
constexpr const char* kRestoreLock = "select pg_try_advisory_xact_lock(hashtext('orvex restore'))";

// The system's tables the restore drops and makes again: every one but the count of session
// endings (which must only grow) and the product's version (the installation's, not the backup's).
std::vector<std::string> tablesMadeAgain() {
    std::vector<std::string> tables = schema::systemTableNames();
    tables.push_back(schema::kSchemaVersionTable);
    return tables;
}

std::string textArray(const std::vector<std::string>& names) {
    std::string array = "array[";
    for (std::size_t i = 0; i < names.size(); ++i) array += (i == 0 ? "'" : ",'") + names[i] + "'";
    return array + "]::text[]";
}

// Refuses the restore, before anything changes, while objects another hand made stand on the
// system's tables (a view over sm_opr, a table with a key referring to one): dropping the tables
// would fail on them, and taking them along would lose someone's work. What stands on a table
// itself (its keys, indexes, triggers, rules) goes with it and is none of these.
void requireNothingOnTheTables(ado::Connection& database, const std::string& name) {
    const auto rows = database.queryRaw(
        "with t as (select c.oid, c.reltype from pg_class c where c.relnamespace = 'public'::regnamespace and "
        "c.relkind = 'r' and c.relname = any(" + textArray(tablesMadeAgain()) + ")), d as (select distinct d.classid, "
        "d.objid from pg_depend d where d.deptype = 'n' and ((d.refclassid = 'pg_class'::regclass and d.refobjid in "
        "(select oid from t)) or (d.refclassid = 'pg_type'::regclass and d.refobjid in (select reltype from t)))) "
        "select distinct case when d.classid = 'pg_rewrite'::regclass then (select '视图 ' || r.ev_class::regclass::text "
        "from pg_rewrite r where r.oid = d.objid) else pg_describe_object(d.classid, d.objid, 0) end as object from d "
        "where not (d.classid = 'pg_class'::regclass and d.objid in (select oid from t)) and not (d.classid = "
        "'pg_constraint'::regclass and exists (select 1 from pg_constraint c where c.oid = d.objid and c.conrelid in "
        "(select oid from t))) and not (d.classid = 'pg_trigger'::regclass and exists (select 1 from pg_trigger g where "
        "g.oid = d.objid and g.tgrelid in (select oid from t))) and not (d.classid = 'pg_rewrite'::regclass and exists "
        "(select 1 from pg_rewrite r where r.oid = d.objid and r.ev_class in (select oid from t))) order by 1");
    std::string named;
    for (rows->first(); !rows->eof(); rows->next()) named += (named.empty() ? "" : "、") + rows->value(std::size_t{0}).toText();
    if (named.empty()) return;
    throw DatabaseAdminError("数据库" + name + "中有依赖本系统数据表的其他对象：" + named +
                             "。还原要删除本系统的数据表再重新建立，这些对象使还原不能进行，数据库没有改动。请由建立它们的"
                             "数据库管理员先保存它们的定义并删除它们（例如 DROP VIEW 视图名），还原之后需要时再重新建立。");
}

// Ends every other session of the database, so that nothing holds a table the restore drops. A
// running host keeps idle sessions of the clients' reader in its pool: the owner may end them as
// a member of that role, which it is made here should the database predate that.
void endOtherSessions(ado::Connection& database, const ado::ConnectionString& parsed, const std::string& name) {
    try {
        ado::ConnectionString maintenance = parsed;
        maintenance.setValue("Initial Catalog", "postgres");
        maintenance.remove("Database");
        schema::prepareReaderRole(maintenance.toString());
        // The sessions of clients whose role the user acts for (its own, its reader's seats and
        // administrator's): a superuser's session and the server's own workers (autovacuum, which
        // gives way to the restore's locks by itself) are not the user's to end.
        database.queryRaw("select count(pg_terminate_backend(pid)) from pg_stat_activity where datname = "
                          "current_database() and pid <> pg_backend_pid() and backend_type = 'client backend' and "
                          "usesysid is not null and pg_has_role(current_user, usesysid, 'usage') and not exists "
                          "(select 1 from pg_roles r where r.oid = usesysid and r.rolsuper)");
    } catch (const std::exception& e) {
        throw DatabaseAdminError("无法断开其他程序与数据库" + name +
                                 "的连接，数据库没有改动。请确认PostgreSQL服务器正在运行，且数据库用户" + parsed.user() +
                                 "有结束这些连接的权限。\n\n详细信息: " + e.what());
    }
    // Our own idle sessions were among them.
    ado::ConnectionPool::instance().clear();
}

// A name as a statement writes it.
std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// This version's structure in place of the system's tables, in the caller's transaction: the
// tables dropped, made again by the schema's own scripts with the rights the installation gives,
// and left empty for the backup's rows.
void makeStructure(ado::Connection& database) {
    for (const std::string& table : tablesMadeAgain()) database.executeRaw("drop table if exists public." + quotedName(table));
    schema::upgradeInTransaction(database);
    for (const std::string& table : schema::systemTableNames()) database.executeRaw("delete from public." + quotedName(table));
}

// The backup's rows into the tables just made, through COPY: the rows are the server's to parse
// as data, and the tables and columns are named by this program, as checked before.
void loadRows(ado::Connection& database, const std::string& backupFile, const BackupPlan& plan, const WaitHook& wait,
              const CopyProgress& progress) {
    long long copied = 0;
    std::set<std::string> sequenceSet;
    ScriptSteps steps;
    steps.copy = [&](const ScriptCopy& copy, const ScriptLines& rows) {
        if (isBookkeeping(copy.table)) return;
        std::string columns;
        for (const std::string& column : copy.columns) columns += (columns.empty() ? "" : ", ") + quotedName(column);
        // Rows are handed to the database in chunks of about this size.
        constexpr std::size_t kChunkBytes = 256 * 1024;
        std::string row;
        bool ended = false;
        database.copyIn("copy public." + quotedName(copy.table) + " (" + columns + ") from stdin", [&](std::string& chunk) {
            chunk.clear();
            while (!ended && chunk.size() < kChunkBytes) {
                if (!rows(row)) {
                    ended = true;
                    break;
                }
                chunk += row;
                chunk += '\n';
            }
            return !chunk.empty();
        });
        if (progress) progress(++copied, static_cast<long long>(plan.copies) + 1);
    };
    steps.sequence = [&](const ScriptSequenceValue& value) {
        const std::string table = value.sequence.substr(0, value.sequence.size() - 8);
        if (isBookkeeping(table)) return;
        database.queryRaw("select setval(pg_get_serial_sequence('public." + quotedName(table) + "', 'rid'), " +
                          std::to_string(value.value) + ", " + (value.called ? "true" : "false") + ")");
        sequenceSet.insert(table);
    };
    readBackupData(backupFile, plan, wait, steps);
    // A file without a table's sequence value: the next rid follows the rows it holds.
    for (const std::string& table : schema::systemTableNames())
        if (!sequenceSet.contains(table))
            database.queryRaw("select setval(pg_get_serial_sequence('public." + quotedName(table) + "', 'rid'), max(rid)) from public." +
                              quotedName(table) + " having max(rid) is not null");
}

}  // namespace

void CheckPostgresBackup(const std::string& backupFile, const WaitHook& wait) {
    BackupPlan plan = contentsOfBackup(backupFile, wait);
    checkDefinitions(backupFile, plan, wait);
    checkBackupData(backupFile, plan, wait);
}

void RestorePostgresDatabase(const std::string& connectionString, const std::string& backupFile, const WaitHook& wait,
                             const CopyProgress& progress) {
    // The whole file is judged first: nothing of it is run, and a file carrying more than the
    // system's rows changes nothing.
    BackupPlan plan = contentsOfBackup(backupFile, wait);
    checkDefinitions(backupFile, plan, wait);
    checkBackupData(backupFile, plan, wait);
    const ado::ConnectionString parsed = ado::ConnectionString::parse(connectionString);
    const std::string name = ado::postgresLogin(parsed).database;
    const long long steps = static_cast<long long>(plan.copies) + 1;
    ado::ConnectionPool::instance().clear();
    // One transaction on one session of our own: the structure made again, the backup's rows and
    // the product's lists stand or fall together. Should this program die on the way, the server
    // rolls it all back as the session ends, and the database is as it was.
    ado::Connection database(connectionString);
    struct Discard {
        ado::Connection& database;
        ~Discard() {
            database.close();
            ado::ConnectionPool::instance().clear();
        }
    } discard{database};
    bool locked = false;
    try {
        database.open();
        database.beginTrans();
        locked = database.queryRaw(kRestoreLock)->value(std::size_t{0}).toBool();
    } catch (const ado::AdoError& e) {
        throw DatabaseAdminError("无法连接数据库" + name + "，数据库没有改动。\n\n详细信息: " + e.what());
    }
    // Before any other session is ended: the restore under way keeps its own.
    if (!locked)
        throw RestoreUnderWayError("数据库" + name + "正在由另一个数据还原使用。这次还原没有进行，数据库没有改动；"
                                   "请等那个还原结束后，再看是否还需要还原。");
    try {
        requireNothingOnTheTables(database, name);
    } catch (const ado::AdoError& e) {
        throw DatabaseAdminError("无法读出数据库" + name + "中的对象，数据库没有改动。\n\n详细信息: " + e.what());
    }
    endOtherSessions(database, parsed, name);
    if (progress) progress(0, steps);
    try {
        makeStructure(database);
    } catch (const std::exception& e) {
        throw DatabaseAdminError("无法在数据库" + name + "中重新建立本系统的数据表，数据库保持还原前的内容。\n\n详细信息: " +
                                 std::string(e.what()));
    }
    try {
        loadRows(database, backupFile, plan, wait, progress);
        schema::installFixedLists(database);
    } catch (const BackupFileError&) {
        throw;
    } catch (const std::exception& e) {
        throw DatabaseAdminError("PostgreSQL没有接受备份中的数据，数据库保持还原前的内容。\n\n详细信息: " + std::string(e.what()));
    }
    if (progress) progress(steps, steps);
    try {
        database.commitTrans();
    } catch (const ado::AdoError& e) {
        // The commit was sent: whether the database took it is not known here.
        throw DatabaseAdminError("还原的最后一步（提交）没有得到数据库的确认：数据库可能已是备份的内容，也可能保持还原前的内容。"
                                 "请重新登录查看数据，必要时再还原一次。\n\n详细信息: " + std::string(e.what()));
    }
}

}  // namespace orvex::client
