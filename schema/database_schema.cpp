#include "schema/database_schema.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <regex>
#include <thread>

#include "platform/ado/ado_error.h"
#include "platform/ado/client_query.h"
#include "platform/ado/database_notices.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/reader_seats.h"
#include "platform/codepage.h"
#include "schema/database_file.h"
#include "schema/fixed_lists.h"
#include "schema/schema_scripts.h"

namespace orvex::schema {
namespace {

void createSqliteFile(const std::string& path) {
    if (path.empty()) throw SchemaError("连接串中没有给出数据库文件(Data Source)。");
    // Judged before anything is written, so a file refused stays byte for byte as it was: another
    // program's file, a broken copy, a database already made are the file's problem, not a
    // database service's, said as such with what the user can do.
    if (const std::string problem = newDatabaseFileProblem(path); !problem.empty()) throw SchemaError(problem);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string message = rc == SQLITE_OK ? "" : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw SchemaError("无法建立数据库文件" + path + "(" + message + ")。请确认它所在的文件夹存在, 并且当前用户可以写入。");
}

// The text between two quote marks, a quote mark inside it doubled.
std::string quoted(const std::string& text, char mark) {
    std::string out(1, mark);
    for (char c : text) {
        out += c;
        if (c == mark) out += mark;
    }
    return out + mark;
}

std::string quotedIdentifier(const std::string& name) { return quoted(name, '"'); }
std::string quotedLiteral(const std::string& text) { return quoted(text, '\''); }

// Opens the PostgreSQL database, creating it first when the server says it does not exist.
void openPostgres(ado::Connection& connection, const ado::ConnectionString& parsed) {
    try {
        connection.open();
        return;
    } catch (const ado::AdoError& e) {
        if (std::string(e.what()).find("does not exist") == std::string::npos) throw;
    }
    ado::ConnectionString maintenance = parsed;
    maintenance.setValue("Initial Catalog", "postgres");
    {
        ado::Connection server(maintenance.toString());
        server.open();
        server.executeRaw("create database " + quotedIdentifier(parsed.value("Initial Catalog")) +
                          " encoding 'UTF8' template template0");
    }
    connection.open();
}

// The login the super user's own commands run as (Dbaccess): it logs in with the user's password,
// is a member of no role (so there is no role it could switch to), may make neither roles nor
// databases, keeps no setting of its own in any database (whatever it set for itself is reset),
// and the user is a
// member of it, which lets the user end its sessions. What it may do
// in the database is granted by grantClientAdmin.
std::string adminRoleStatement(ado::Connection& connection, const ado::ConnectionString& parsed) {
    const std::string name = ado::clientAdminName(parsed.user());
    const std::string password =
        parsed.password().empty() ? "null" : quotedLiteral(connection.passwordVerifier(name, parsed.password()));
    const std::string settings = " login noinherit nocreaterole nocreatedb connection limit -1 password " + password;
    return "do $orvex$ declare held record; begin if not exists (select 1 from pg_roles where rolname = " +
           quotedLiteral(name) + ") then create role " + quotedIdentifier(name) + settings + "; else alter role " +
           quotedIdentifier(name) + settings + "; end if; for held in select m.roleid::regrole::text as role from "
           "pg_auth_members m where m.member = " + quotedLiteral(name) + "::regrole loop execute format('revoke %s "
           "from %I', held.role, " + quotedLiteral(name) + "); end loop; execute format('alter role %I reset all', " + quotedLiteral(name) +
           "); for held in select d.datname from pg_db_role_setting s join pg_database d on d.oid = s.setdatabase "
           "where s.setrole = " + quotedLiteral(name) + "::regrole loop execute format('alter role %I in database %I "
           "reset all', " + quotedLiteral(name) + ", held.datname); end loop; if not pg_has_role(" +
           quotedLiteral(parsed.user()) + ", " + quotedLiteral(name) + ", 'member') then grant " +
           quotedIdentifier(name) + " to " + quotedIdentifier(parsed.user()) + "; end if; if exists (select 1 from "
           "pg_roles where rolname = " + quotedLiteral(name) + " and (rolsuper or rolreplication or rolbypassrls)) "
           "then raise exception 'the role % holds rights of the database server', " + quotedLiteral(name) +
           " using errcode = '42501'; end if; end $orvex$";
}

// The columns of sm_opr but its password hashes, as a column list of a grant.
std::string operatorColumnsButPassword(ado::Connection& connection) {
    return connection
        .queryRaw("select string_agg(quote_ident(column_name), ',' order by ordinal_position) as list from "
                  "information_schema.columns where table_schema = current_schema() and table_name = 'sm_opr' and "
                  "column_name <> 'passwd'")
        ->value(std::size_t{0})
        .toText();
}

// The role clients' own queries run as: it reads every table of the database but the sessions
// and the operators' password hashes. It logs in no more itself: its seats do, each a login role
// of its own with one session at most, so that no client's statement can stop or watch another's
// (see ado::ReaderSeats). Roles belong to the whole server, so they are made (or given the user's
// password again) in a step of its own that commits before the database's transaction begins: a
// database made at the same moment by the same user may be making them too, and the grants below
// must find them committed whatever happens to that other transaction.
// The user becomes a member of the reader and of every seat, which lets it end their sessions (a
// restore must, while a host keeps them open) and gives it no right it lacks: it owns every table.
// Each statement of a client's own text (a query through a seat, an administrator's command) holds
// at most ClientQueryBounds' temporary files at once: a sort past its memory writes them, and one
// unbounded sort can fill the database server's disk. The bound is the role's own setting, which
// only a superuser, or a role granted the right to set the parameter, may set or reset: none of the
// client's roles can. An owner without that right is told what the database's administrator must
// grant, through the warnings of the database layer; the installation goes on without the bound.
void boundClientTempFiles(ado::Connection& connection, const ado::ConnectionString& parsed) {
    const std::string reader = ado::clientReaderName(parsed.user());
    const std::string limit = std::to_string(ado::ClientQueryBounds{}.maxTempBytes >> 10) + "kB";
    const std::string subject = "temp_file_limit " + parsed.value("Data Source") + "/" + parsed.value("Initial Catalog");
    try {
        connection.executeRaw("do $orvex$ begin execute format('alter role %I set temp_file_limit = %L', " +
                              quotedLiteral(ado::clientAdminName(parsed.user())) + ", " + quotedLiteral(limit) +
                              "); for i in 1.." + std::to_string(ado::kReaderSeats) +
                              " loop execute format('alter role %I set temp_file_limit = %L', " +
                              quotedLiteral(reader + "_") + " || i, " + quotedLiteral(limit) + "); end loop; end $orvex$");
        ado::passWarning(subject, true, {});
    } catch (const ado::AdoError& e) {
        if (e.state() != "42501") throw;
        ado::passWarning(subject, false,
                         "数据库服务器没有限制客户查询和命令的临时文件：安装用户 " + parsed.user() +
                             " 无权设置 temp_file_limit，一条查询的排序可能写满数据库服务器的磁盘。请由数据库的超级用户执行 "
                             "GRANT SET ON PARAMETER temp_file_limit TO " + quotedIdentifier(parsed.user()) +
                             "，然后重新运行 orvex-install --database");
    }
}

void ensureClientReader(ado::Connection& connection, const ado::ConnectionString& parsed) {
    const std::string name = ado::clientReaderName(parsed.user());
    // The password made once into the form the server keeps, rather than hashed by the server for
    // each seat (milliseconds each); a form that depends on the role's name (md5) is made for each.
    std::string verifiers;
    if (!parsed.password().empty()) {
        const std::string first = connection.passwordVerifier(ado::readerSeatName(name, 1), parsed.password());
        const bool perSeat = !first.starts_with("SCRAM-");
        for (unsigned seat = 1; seat <= (perSeat ? ado::kReaderSeats : 1); ++seat)
            verifiers += (seat > 1 ? "," : "") +
                         quotedLiteral(seat == 1 ? first : connection.passwordVerifier(ado::readerSeatName(name, seat),
                                                                                       parsed.password()));
    }
    const std::string password = verifiers.empty() ? "null" : "v[least(i, cardinality(v))]";
    const std::string make =
        "do $orvex$ declare v text[] := array[" + (verifiers.empty() ? "null" : verifiers) +
        "]::text[]; seat text; begin if not exists (select 1 from pg_roles where rolname = " + quotedLiteral(name) +
        ") then create role " + quotedIdentifier(name) + " nologin; else alter role " + quotedIdentifier(name) +
        " nologin password null; end if; for i in 1.." + std::to_string(ado::kReaderSeats) + " loop seat := " +
        quotedLiteral(name + "_") + " || i; if not exists (select 1 from pg_roles where rolname = seat) then execute "
        "format('create role %I login inherit connection limit 1 password %L in role %I', seat, " + password + ", " +
        quotedLiteral(name) + "); else execute format('alter role %I login inherit connection limit 1 password %L', "
        "seat, " + password + "); if not pg_has_role(seat, " + quotedLiteral(name) + ", 'member') then execute "
        "format('grant %I to %I', " + quotedLiteral(name) + ", seat); end if; end if; if not pg_has_role(" +
        quotedLiteral(parsed.user()) + ", seat, 'member') then execute format('grant %I to %I', seat, " +
        quotedLiteral(parsed.user()) + "); end if; end loop; end $orvex$";
    // Granted only where missing: granting it again makes the server print a notice.
    const std::string member =
        "do $orvex$ begin if not exists (select 1 from pg_auth_members m join pg_roles r on r.oid = m.roleid "
        "join pg_roles u on u.oid = m.member where r.rolname = " + quotedLiteral(name) +
        " and u.rolname = " + quotedLiteral(parsed.user()) + ") then grant " + quotedIdentifier(name) + " to " +
        quotedIdentifier(parsed.user()) + "; end if; end $orvex$";
    const std::string admin = adminRoleStatement(connection, parsed);
    std::string lastFailure;
    for (int attempt = 0; attempt < 50; ++attempt) {
        try {
            connection.executeRaw(make);
            connection.executeRaw(member);
            connection.executeRaw(admin);
            boundClientTempFiles(connection, parsed);
            return;
        } catch (const ado::AdoError& e) {
            // Without the right to make or change roles no attempt will do.
            if (e.state() == "42501") throw SchemaError("The reader role " + name + " could not be set: " + e.what());
            // Another creator got there first (duplicate name, tuple concurrently updated): the
            // role is there once that creator commits, and the next attempt sets it again.
            lastFailure = e.what();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw SchemaError("The reader role " + name + " could not be made: " + lastFailure);
}

// Exactly the rights decided here, whatever the role held before: reading every table of the
// system but the sessions, and the operators without their password hashes, and asking whether
// a session it names by its token's hash is live. Nothing is granted
// in advance on what is made later (no default privileges), so a view or table the super user
// creates over the secrets stays unreadable to clients' own queries.
void grantClientReader(ado::Connection& connection, const ado::ConnectionString& parsed) {
    const std::string reader = quotedIdentifier(ado::clientReaderName(parsed.user()));
    connection.executeRaw("revoke all on all tables in schema public from " + reader +
                          "; alter default privileges in schema public revoke all on tables from " + reader +
                          "; grant usage on schema public to " + reader);
    for (const std::string& table : systemTableNames())
        if (table != "sm_session" && table != "sm_opr")
            connection.executeRaw("grant select on " + quotedIdentifier(table) + " to " + reader);
    connection.executeRaw("grant select (" + operatorColumnsButPassword(connection) + ") on sm_opr to " + reader);
    // How a session check fails inside the database when the call names no live session, so
    // that nothing sent after the check runs: with the system's own refusal and a code of its
    // own, which the database's log shows as what happened. Called only then (a check's CASE
    // runs it for a count of 0), and never folded ahead of time (volatile).
    connection.executeRaw(
        "create or replace function public.sm_session_refused() returns bigint language plpgsql volatile "
        "set search_path = pg_catalog, public, pg_temp as $orvex$ begin raise exception using errcode = '" +
        std::string(kSessionRefusedState) +
        "', message = '会话无效或已过期，请重新登录', detail = 'The call names no session used within the idle "
        "limit (ended, expired or unknown); it is refused and the statements sent after this check do not "
        "run.'; end $orvex$");
    connection.executeRaw("revoke all on function public.sm_session_refused() from public");
    // The session check a call sends ahead of a client's query on the reader's own connection,
    // which cannot read the sessions: it answers what the server's check answers (the operator,
    // the last use and the operator's type of a session used at or after the oldest time) and
    // fails as above when there is none. The reader must bring the token's hash,
    // which it has only from the token itself, so it learns nothing it could not ask as that
    // session anyway; it can never list the sessions. Run with the owner's rights, so its search
    // path is fixed and only the reader may run it.
    connection.executeRaw(
        "create or replace function public.sm_session_check(wanted_hash bpchar, oldest_use bigint) returns "
        "table(opr integer, last_used bigint, oprtype text, live bigint) language plpgsql stable security definer "
        "set search_path = pg_catalog, public, pg_temp as $orvex$ begin return query select min(s.opr), "
        "min(s.last_used), min(o.oprtype)::text, case when count(*) = 0 then public.sm_session_refused() else 1 end "
        "from public.sm_session s inner join public.sm_opr o on "
        "o.rid=s.opr where s.token_hash=wanted_hash and s.last_used>=oldest_use; end $orvex$");
    connection.executeRaw("revoke all on function public.sm_session_check(bpchar, bigint) from public; "
                          "grant execute on function public.sm_session_check(bpchar, bigint) to " + reader);
    // The count of committed changes that could end a session: a session deleted or made older or
    // given another token or operator, an operator deleted or given another rid or type, either
    // table emptied. A server keeps a session it confirmed together with the count it read in the
    // same snapshot; while a call's own snapshot reads the same count, nothing that could end the
    // session has committed since, and the session's lookup is not run (see the servers' session
    // check). The count moves at the commit (deferred triggers), so its row is locked only for
    // the commit's last moment. It starts, and starts again after a restore (which may bring an
    // older count back), from the clock in microseconds: more than any count handed out before.
    connection.executeRaw(
        "create table if not exists public.sm_session_epoch (id integer primary key check (id = 1), epoch bigint not "
        "null); insert into public.sm_session_epoch values (1, 0) on conflict (id) do nothing; "
        "update public.sm_session_epoch set epoch = greatest(epoch, (extract(epoch from clock_timestamp()) * "
        "1000000)::bigint) + 1; "
        "grant select on public.sm_session_epoch to " + reader);
    // Run with the owner's rights: an operator deleted or retyped by the super user's own command
    // moves the count too, without that command's login holding any right on it.
    connection.executeRaw(
        "create or replace function public.sm_session_ending() returns trigger language plpgsql security definer "
        "set search_path = pg_catalog, public, pg_temp as $orvex$ begin update public.sm_session_epoch set epoch = "
        "epoch + 1; return null; end $orvex$; revoke all on function public.sm_session_ending() from public");
    connection.executeRaw(
        "drop trigger if exists sm_session_ended on sm_session; drop trigger if exists sm_session_aged on sm_session; "
        "drop trigger if exists sm_opr_ended on sm_opr; drop trigger if exists sm_opr_changed on sm_opr; "
        "create constraint trigger sm_session_ended after delete on sm_session deferrable initially deferred for each "
        "row execute function public.sm_session_ending(); "
        "create constraint trigger sm_session_aged after update on sm_session deferrable initially deferred for each "
        "row when (new.last_used < old.last_used or new.opr <> old.opr or new.token_hash <> old.token_hash) execute "
        "function public.sm_session_ending(); "
        "create constraint trigger sm_opr_ended after delete on sm_opr deferrable initially deferred for each row "
        "execute function public.sm_session_ending(); "
        "create constraint trigger sm_opr_changed after update on sm_opr deferrable initially deferred for each row "
        "when (new.rid <> old.rid or new.oprtype is distinct from old.oprtype) execute function "
        "public.sm_session_ending(); "
        "create or replace trigger sm_session_emptied after truncate on sm_session for each statement execute "
        "function public.sm_session_ending(); "
        "create or replace trigger sm_opr_emptied after truncate on sm_opr for each statement execute function "
        "public.sm_session_ending()");
}

// Exactly the rights decided here for the super user's own commands, whatever the role held
// before: reading and writing the rows of the system's tables, the operators without their
// password hashes and the sessions not at all, and nothing else. It owns nothing, holds no
// TRIGGER, REFERENCES or TRUNCATE right, and may create nothing, not even a temporary object:
// so it has no function, trigger, rule or view of its own, and no text it sends can run later,
// at its commit or on the system's own writes, out of sight of what checks the text. The
// database's settings and rights are its owner's. Whatever it was given or made before (its
// default privileges, rights on other objects, large objects) goes first.
void grantClientAdmin(ado::Connection& connection, const ado::ConnectionString& parsed) {
    const std::string name = ado::clientAdminName(parsed.user());
    const std::string admin = quotedIdentifier(name);
    connection.executeRaw("drop owned by " + admin);
    // Everyone may make temporary objects in a new database; the administrator's role must not.
    // It still connects where only the roles granted it may.
    connection.executeRaw("do $orvex$ begin if has_database_privilege(" + quotedLiteral(name) +
                          ", current_database(), 'temporary') then execute format('revoke temporary on database %I "
                          "from public', current_database()); end if; if not has_database_privilege(" +
                          quotedLiteral(name) + ", current_database(), 'connect') then execute format('grant connect "
                          "on database %I to %I', current_database(), " + quotedLiteral(name) + "); end if; end $orvex$");
    connection.executeRaw("revoke all on all tables in schema public from " + admin +
                          "; revoke all on all sequences in schema public from " + admin +
                          "; revoke all on all functions in schema public from " + admin +
                          "; alter default privileges in schema public revoke all on tables from " + admin +
                          "; alter default privileges in schema public revoke all on sequences from " + admin +
                          "; alter default privileges in schema public revoke all on functions from " + admin +
                          "; revoke all on schema public from " + admin + "; grant usage on schema public to " + admin);
    // A database first made by an older server may let everyone create in the schema.
    connection.executeRaw("do $orvex$ begin if has_schema_privilege(" + quotedLiteral(name) +
                          ", 'public', 'create') then revoke create on schema public from public; end if; end $orvex$");
    for (const std::string& table : systemTableNames())
        if (table != "sm_session" && table != "sm_opr")
            connection.executeRaw("grant select, insert, update, delete on " + quotedIdentifier(table) + " to " + admin);
    const std::string list = operatorColumnsButPassword(connection);
    connection.executeRaw("grant select (" + list + "), insert (" + list + "), update (" + list +
                          "), delete on sm_opr to " + admin);
    // The role must hold no more than that, whatever granted it: refused rather than left open.
    auto extra = connection.queryRaw(
        "select (select count(*) from pg_class c where c.relowner = r.oid and c.relpersistence <> 't') + (select "
        "count(*) from pg_largeobject_metadata l where l.lomowner = r.oid) + (select "
        "count(*) from pg_proc p where p.proowner = r.oid and p.pronamespace::regnamespace::text not like "
        "'pg\\_temp\\_%') + (select count(*) from pg_namespace n where n.nspowner = r.oid) + (select count(*) from "
        "pg_database d where d.datdba = r.oid) + (select count(*) from pg_namespace n where has_schema_privilege("
        "r.oid, n.oid, 'create')) + (select count(*) from pg_default_acl a where a.defaclrole = r.oid) + case when "
        "has_database_privilege(r.oid, current_database(), 'create, temporary') then 1 else 0 end + case when "
        "has_table_privilege(r.oid, 'public.sm_session', 'select, insert, update, delete, "
        "truncate, references, trigger') then 1 else 0 end + case when has_column_privilege(r.oid, 'public.sm_opr', "
        "'passwd', 'select, insert, update, references') then 1 else 0 end as n from pg_roles r where r.rolname = " +
        quotedLiteral(name));
    if (extra->recordCount() != 1 || extra->value(std::size_t{0}).toInt64() != 0)
        throw SchemaError("The role " + name + " holds rights beyond the data of the system's tables "
                          "(it owns objects, may create objects or temporary tables, or may read the secrets); its "
                          "rights could not be set. The database's owner must run this, so that it can take "
                          "TEMPORARY on the database from PUBLIC.");
}


// The statements of a script, its comments left out.
std::vector<std::string> scriptStatements(const std::string& sql) {
    std::vector<std::string> statements;
    std::string current;
    bool inQuote = false;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (!inQuote && c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n') ++i;
            current += '\n';
            continue;
        }
        if (c == '\'') inQuote = !inQuote;
        if (!inQuote && c == ';') {
            statements.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    statements.push_back(current);
    std::vector<std::string> kept;
    for (std::string& statement : statements) {
        const auto first = statement.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) continue;
        kept.push_back(statement.substr(first, statement.find_last_not_of(" \t\r\n") - first + 1));
    }
    return kept;
}

// The items of a table's definition between its outer brackets, split at the commas that stand
// outside brackets and quotes.
std::vector<std::string> definitionItems(const std::string& body) {
    std::vector<std::string> items;
    std::string current;
    int depth = 0;
    bool inQuote = false;
    for (char c : body) {
        if (c == '\'') inQuote = !inQuote;
        if (!inQuote && c == '(') ++depth;
        if (!inQuote && c == ')') --depth;
        if (!inQuote && depth == 0 && c == ',') {
            items.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    items.push_back(current);
    for (std::string& item : items) {
        const auto first = item.find_first_not_of(" \t\r\n");
        item = first == std::string::npos ? "" : item.substr(first, item.find_last_not_of(" \t\r\n") - first + 1);
    }
    return items;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

long long countOf(ado::Connection& connection, const std::string& sql) {
    return connection.queryRaw(sql)->value(std::size_t{0}).toInt64();
}

// What the database holds, asked by name (lower case; the scripts' names are plain and unquoted,
// so PostgreSQL keeps them in lower case).
struct Catalog {
    ado::Connection& connection;
    bool sqlite;

    bool hasTable(const std::string& table) {
        return countOf(connection, sqlite ? "select count(*) from sqlite_master where type='table' and lower(name)=" +
                                                quotedLiteral(table)
                                          : "select count(*) from information_schema.tables where table_schema="
                                            "current_schema() and table_name=" + quotedLiteral(table)) != 0;
    }
    bool hasColumn(const std::string& table, const std::string& column) {
        return countOf(connection, sqlite ? "select count(*) from pragma_table_info(" + quotedLiteral(table) +
                                                ") where lower(name)=" + quotedLiteral(column)
                                          : "select count(*) from information_schema.columns where table_schema="
                                            "current_schema() and table_name=" + quotedLiteral(table) +
                                            " and column_name=" + quotedLiteral(column)) != 0;
    }
    bool hasIndex(const std::string& index) {
        return countOf(connection, sqlite ? "select count(*) from sqlite_master where type='index' and lower(name)=" +
                                                quotedLiteral(index)
                                          : "select count(*) from pg_indexes where schemaname=current_schema() and "
                                            "indexname=" + quotedLiteral(index)) != 0;
    }
};

// The key an older database's rows may break: one dossier type stored in two letter cases. Such a
// database keeps both rows (the dossier window shows and deletes them as one type) and gets the
// key from the first upgrade after they are one.
const char* const kKeyWhereRowsAllow = "sm_datadic_desc_type_ak";

// Adds what one statement of the scripts declares and the database lacks; what was added goes
// to added, a key its rows break to leftOut with why. Only the kinds of statement the scripts
// hold are known: any other is refused, so that a script never holds something an upgrade would
// pass over.
void addMissing(Catalog& catalog, const std::string& statement, std::vector<std::string>& added,
                std::vector<std::string>& leftOut) {
    static const std::regex table(R"(^create\s+table\s+(\w+)\s*\(([\s\S]*)\)$)", std::regex::icase);
    static const std::regex index(R"(^create\s+(unique\s+)?index\s+(\w+)\s+on\s)", std::regex::icase);
    static const std::regex function(R"(^create\s+function\s)", std::regex::icase);
    static const std::regex op(R"(^create\s+operator\s+(\S+)\s*\(\s*leftarg\s*=\s*(\w+)\s*,\s*rightarg\s*=\s*(\w+))",
                               std::regex::icase);
    static const std::regex constraint(R"(^(constraint|primary|unique|check|foreign)\b)", std::regex::icase);
    std::smatch m;
    if (std::regex_search(statement, m, table)) {
        const std::string name = lowerCase(m[1]);
        if (!catalog.hasTable(name)) {
            catalog.connection.executeRaw(statement);
            added.push_back("新增数据表 " + name);
            return;
        }
        for (const std::string& item : definitionItems(m[2])) {
            if (item.empty() || std::regex_search(item, constraint)) continue;
            const std::string column = lowerCase(item.substr(0, item.find_first_of(" \t\r\n")));
            if (catalog.hasColumn(name, column)) continue;
            catalog.connection.executeRaw("alter table " + name + " add column " + item);
            added.push_back("新增字段 " + name + "." + column);
        }
    } else if (std::regex_search(statement, m, index)) {
        const std::string name = lowerCase(m[2]);
        if (catalog.hasIndex(name)) return;
        if (name == kKeyWhereRowsAllow) {
            // Tried apart, so that rows breaking it leave the rest of the upgrade standing.
            catalog.connection.executeRaw("savepoint orvex_key");
            try {
                catalog.connection.executeRaw(statement);
            } catch (const ado::AdoError& e) {
                catalog.connection.executeRaw("rollback to savepoint orvex_key");
                catalog.connection.executeRaw("release savepoint orvex_key");
                const std::string twins = dossierTypeTwins(catalog.connection);
                leftOut.push_back("没有加上数据表sm_datadic_desc的键" + name + ": " + (twins.empty() ? e.what() : twins));
                return;
            }
            catalog.connection.executeRaw("release savepoint orvex_key");
        } else {
            catalog.connection.executeRaw(statement);
        }
        added.push_back("新增索引 " + name);
    } else if (std::regex_search(statement, m, function)) {
        // Made again each time, the same text: there is no data in it to keep.
        catalog.connection.executeRaw("create or replace function " + statement.substr(m.length()));
    } else if (std::regex_search(statement, m, op)) {
        if (countOf(catalog.connection, "select count(*) from pg_operator where oprname=" + quotedLiteral(m[1]) +
                                            " and oprleft=" + quotedLiteral(m[2]) + "::regtype and oprright=" +
                                            quotedLiteral(m[3]) + "::regtype") != 0)
            return;
        catalog.connection.executeRaw(statement);
        added.push_back("新增运算符 " + std::string(m[1]));
    } else {
        throw SchemaError("The schema's statement \"" + statement.substr(0, statement.find('\n')) +
                          "\" is of a kind an upgrade cannot add; write it as create table, create index, create "
                          "function or create operator.");
    }
}

// Records the schema's version in the database, the row written only when it differs.
void recordVersion(ado::Connection& connection) {
    connection.executeRaw("create table if not exists sm_schema_version (id integer primary key, version varchar(40) "
                          "not null default '')");
    if (countOf(connection, "select count(*) from sm_schema_version where id=1 and version=" +
                                quotedLiteral(schemaVersion())) != 0)
        return;
    connection.executeRaw("delete from sm_schema_version");
    connection.executeRaw("insert into sm_schema_version (id, version) values (1, " + quotedLiteral(schemaVersion()) +
                          ")");
}

// Runs work, then on PostgreSQL the reader's and the admin's grants, in one transaction of the
// connection: whatever work makes gets its rights in the same step, and a failure leaves nothing.
template <typename Work>
void withGrantsInOneTransaction(ado::Connection& connection, const ado::ConnectionString& parsed, bool postgres,
                                Work work) {
    connection.beginTrans();
    try {
        work();
        if (postgres) {
            grantClientReader(connection, parsed);
            grantClientAdmin(connection, parsed);
        }
        connection.commitTrans();
    } catch (...) {
        connection.rollbackTrans();
        throw;
    }
}

}  // namespace

std::string schemaVersion() {
    // FNV-1a over every script of both databases, so both record the same version.
    std::uint64_t hash = 14695981039346656037ull;
    for (const SchemaScript& script : schemaScripts())
        for (const std::string* text : {&script.dialect, &script.part, &script.sql})
            for (unsigned char c : *text + '\0') hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string dossierTypeTwins(ado::Connection& connection) {
    const auto rows =
        connection.queryRaw("select name from sm_datadic_desc where datadictype = '案卷分类' order by name");
    // The key's own rule: A to Z folded, every other character as it stands.
    std::map<std::string, std::vector<std::string>> spellings;
    for (rows->first(); !rows->eof(); rows->next()) {
        const std::string name = rows->value(std::size_t{0}).toText();
        spellings[codepage::asciiLower(name)].push_back(name);
    }
    std::string twins;
    for (const auto& [key, names] : spellings) {
        if (names.size() < 2) continue;
        std::string line;
        for (const std::string& name : names) line += (line.empty() ? "[" : "和[") + name + "]";
        twins += (twins.empty() ? "" : "; ") + line;
    }
    if (twins.empty()) return {};
    return "数据表sm_datadic_desc(数据字典说明)的\"案卷分类\"中有只是字母大小写不同的名字: " + twins +
           "。它们是同一个分类, 只能有一种写法。请打开\"档案\", 在左边的案卷分类中右击这个分类, 选\"删除分类\""
           "(它的各种写法一起删除, 用这些分类的案卷不用改, 仍在同一个分类下), 再选中它的上一级(\"所有\"或上级分类), "
           "按\"分类\"用一种写法重新输入这个分类, 然后再升级数据库。";
}

namespace {

bool sqliteProvider(const ado::ConnectionString& parsed) {
    const std::string provider = parsed.value("Provider");
    const bool sqlite = codepage::equalsIgnoreCase(provider, "SQLite");
    if (!sqlite && !codepage::equalsIgnoreCase(provider, "PostgreSQL"))
        throw SchemaError("Unknown database provider \"" + provider + "\": use SQLite or PostgreSQL.");
    return sqlite;
}

// The additions of an upgrade, in the connection's open transaction: what the scripts declare and
// the database lacks, the fixed lists, and the version when nothing was left out.
void addWhatIsMissing(ado::Connection& connection, bool sqlite, std::vector<std::string>& added,
                      std::vector<std::string>& missing) {
    Catalog catalog{connection, sqlite};
    for (const SchemaScript& script : schemaScripts())
        if (script.dialect == (sqlite ? "sqlite" : "postgresql"))
            for (const std::string& statement : scriptStatements(script.sql)) addMissing(catalog, statement, added, missing);
    // The product's lists as it declares them, over whatever the installation made of them.
    for (std::string& change : installFixedLists(connection)) added.push_back(std::move(change));
    if (missing.empty()) recordVersion(connection);
}

}  // namespace

std::vector<std::string> upgradeDatabase(const std::string& connectionString, std::vector<std::string>* leftOut) {
    ado::ConnectionString parsed = ado::ConnectionString::parse(connectionString);
    const bool sqlite = sqliteProvider(parsed);
    ado::Connection connection(connectionString);
    connection.open();
    if (!sqlite) ensureClientReader(connection, parsed);
    std::vector<std::string> added;
    std::vector<std::string> missing;
    withGrantsInOneTransaction(connection, parsed, !sqlite, [&] { addWhatIsMissing(connection, sqlite, added, missing); });
    if (leftOut) *leftOut = std::move(missing);
    return added;
}

std::vector<std::string> upgradeInTransaction(ado::Connection& connection, std::vector<std::string>* leftOut) {
    ado::ConnectionString parsed = ado::ConnectionString::parse(connection.connectionString());
    const bool sqlite = sqliteProvider(parsed);
    std::vector<std::string> added;
    std::vector<std::string> missing;
    addWhatIsMissing(connection, sqlite, added, missing);
    if (!sqlite) {
        grantClientReader(connection, parsed);
        grantClientAdmin(connection, parsed);
    }
    if (leftOut) *leftOut = std::move(missing);
    return added;
}

const std::vector<std::string>& systemTableNames() {
    // Read back from a database made in memory by the scripts themselves, so the list can never
    // fall behind them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        sqlite3* db = nullptr;
        if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
            sqlite3_close(db);
            throw SchemaError("An in-memory database cannot be opened.");
        }
        for (const SchemaScript& script : schemaScripts())
            if (script.dialect == "sqlite" && sqlite3_exec(db, script.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                std::string message = sqlite3_errmsg(db);
                sqlite3_close(db);
                throw SchemaError("The schema script " + script.part + " fails: " + message);
            }
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "select lower(name) from sqlite_master where type='table' and name not like 'sqlite_%' order by rowid",
                           -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            list.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return list;
    }();
    return names;
}

namespace {

// Every table, column ("table.column") and index the scripts of the dialect declare, lower case,
// with the words a user reads them by.
std::vector<std::pair<std::string, std::string>> declaredStructure(bool sqlite) {
    static const std::regex table(R"(^create\s+table\s+(\w+)\s*\(([\s\S]*)\)$)", std::regex::icase);
    static const std::regex index(R"(^create\s+(unique\s+)?index\s+(\w+)\s+on\s)", std::regex::icase);
    static const std::regex constraint(R"(^(constraint|primary|unique|check|foreign)\b)", std::regex::icase);
    std::vector<std::pair<std::string, std::string>> items;
    for (const SchemaScript& script : schemaScripts()) {
        if (script.dialect != (sqlite ? "sqlite" : "postgresql")) continue;
        for (const std::string& statement : scriptStatements(script.sql)) {
            std::smatch m;
            if (std::regex_search(statement, m, table)) {
                const std::string name = lowerCase(m[1]);
                items.emplace_back(name, "数据表" + name);
                for (const std::string& item : definitionItems(m[2])) {
                    if (item.empty() || std::regex_search(item, constraint)) continue;
                    const std::string column = lowerCase(item.substr(0, item.find_first_of(" \t\r\n")));
                    items.emplace_back(name + "." + column, "字段" + name + "." + column);
                }
            } else if (std::regex_search(statement, m, index)) {
                items.emplace_back("index " + lowerCase(m[2]), "索引" + lowerCase(m[2]));
            }
        }
    }
    return items;
}

// The database's own structure in the same words as declaredStructure's keys, and the version it
// records ("" for none).
struct HeldStructure {
    std::set<std::string> items;
    std::string version;
};

std::vector<std::string> sqliteColumn(sqlite3* db, const char* sql) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw ado::AdoError(sqlite3_errmsg(db));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) throw ado::AdoError(sqlite3_errmsg(db));
    return values;
}

HeldStructure sqliteStructure(const std::string& file) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto closing = [&] { sqlite3_close_v2(db); };
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        closing();
        throw ado::AdoError(message);
    }
    HeldStructure held;
    try {
        const char* const queries[] = {
            "select lower(name) from sqlite_master where type='table'",
            "select lower(m.name) || '.' || lower(p.name) from sqlite_master m join pragma_table_info(m.name) p "
            "where m.type='table'",
            "select 'index ' || lower(name) from sqlite_master where type='index'"};
        for (const char* sql : queries)
            for (std::string& item : sqliteColumn(db, sql)) held.items.insert(std::move(item));
        if (held.items.contains(kSchemaVersionTable))
            for (std::string& version : sqliteColumn(db, "select version from sm_schema_version where id=1"))
                held.version = std::move(version);
    } catch (...) {
        closing();
        throw;
    }
    closing();
    return held;
}

HeldStructure postgresStructure(const std::string& connectionString) {
    ado::Connection connection(connectionString);
    connection.open();
    HeldStructure held;
    const auto rows = connection.queryRaw(
        "select table_name::text from information_schema.tables where table_schema = current_schema() union all "
        "select table_name || '.' || column_name from information_schema.columns where table_schema = current_schema() "
        "union all select 'index ' || indexname from pg_indexes where schemaname = current_schema()");
    for (rows->first(); !rows->eof(); rows->next()) held.items.insert(rows->value(std::size_t{0}).toText());
    if (held.items.contains(kSchemaVersionTable)) {
        const auto version = connection.queryRaw("select version from sm_schema_version where id=1");
        if (version->recordCount() == 1) held.version = version->value(std::size_t{0}).toText();
    }
    return held;
}

}  // namespace

std::string structureProblem(const std::string& connectionString) {
    const ado::ConnectionString parsed = ado::ConnectionString::parse(connectionString);
    const bool sqlite = sqliteProvider(parsed);
    const HeldStructure held =
        sqlite ? sqliteStructure(parsed.value("Data Source")) : postgresStructure(connectionString);
    if (held.version != schemaVersion()) return {};
    std::string missing;
    for (const auto& [key, words] : declaredStructure(sqlite))
        if (!held.items.contains(key)) missing += (missing.empty() ? "" : "、") + words;
    if (missing.empty()) return {};
    const std::string name = sqlite ? parsed.value("Data Source") : parsed.value("Initial Catalog");
    return "数据库" + name + "的结构与它记录的版本不符: 它记录的是这个版本(" + held.version + ")的结构, 却没有" + missing +
           "。数据库被一次没有完成的还原或升级改动过, 其中的数据可能不全。请用最近的备份还原数据库(管理 → 数据备份与还原), "
           "然后再使用系统。";
}

const std::vector<std::string>& bookkeepingTableNames() {
    static const std::vector<std::string> names{kSchemaVersionTable, "sm_session_epoch", kProductVersionTable};
    return names;
}

const SystemObjects& systemObjects() {
    static const SystemObjects objects = [] {
        SystemObjects made;
        // The PostgreSQL scripts: the same tables, columns and indexes as SQLite's, and the
        // functions and operators only PostgreSQL needs.
        for (const auto& [key, words] : declaredStructure(false)) {
            if (key.starts_with("index ")) made.indexes.insert(key.substr(6));
            else if (const auto dot = key.find('.'); dot != std::string::npos) made.columns[key.substr(0, dot)].insert(key.substr(dot + 1));
            else made.columns[key];
        }
        // The bookkeeping tables, as recordVersion, grantClientReader and the installer make them.
        made.columns[kSchemaVersionTable] = {"id", "version"};
        made.columns["sm_session_epoch"] = {"id", "epoch"};
        made.columns[kProductVersionTable] = {"id", "version"};
        static const std::regex function(R"(^create\s+function\s+(\w+))", std::regex::icase);
        static const std::regex op(R"(^create\s+operator\s+(\S+))", std::regex::icase);
        for (const SchemaScript& script : schemaScripts()) {
            if (script.dialect != "postgresql") continue;
            for (const std::string& statement : scriptStatements(script.sql)) {
                std::smatch m;
                if (std::regex_search(statement, m, function)) made.functions.insert(lowerCase(m[1]));
                else if (std::regex_search(statement, m, op)) made.operators.insert(m[1]);
            }
        }
        // The session checks' own (grantClientReader).
        made.functions.insert({"sm_session_refused", "sm_session_check", "sm_session_ending"});
        made.triggers = {"sm_session_ended", "sm_session_aged", "sm_opr_ended", "sm_opr_changed", "sm_session_emptied",
                         "sm_opr_emptied"};
        return made;
    }();
    return objects;
}

void createProductVersionTable(ado::Connection& connection) {
    connection.executeRaw(std::string("create table if not exists ") + kProductVersionTable +
                          " (id integer primary key, version varchar(40) not null)");
}

const std::vector<VersionTable>& tablesOfThisVersion() {
    static const std::vector<VersionTable> tables = [] {
        std::vector<VersionTable> list;
        for (const std::string& table : systemTableNames()) list.push_back({table, true});
        list.push_back({kProductVersionTable, true});
        list.push_back({kSchemaVersionTable, false});
        list.push_back({"sm_session_epoch", false});
        return list;
    }();
    return tables;
}

const std::vector<std::string>& tablesOfEveryVersion() {
    // The first version that wrote backups had all of these; keep the list as it is when the
    // scripts gain a table.
    static const std::vector<std::string> names{
        "do_dossier_catalog", "do_interior_catalog", "do_interior_his", "sm_events_publish", "sm_events_notify",
        "sm_vpd_list",        "sm_events",           "sm_voucher_def",  "sm_voucher_ref",    "sm_segment",
        "sm_segment_desc",    "sm_opr",              "sm_session",      "sm_pgm",            "sm_subsystem",
        "sm_subsystem_pgm",   "sm_opr_desktop",      "sm_opr_tools",    "sm_opr_subsystem",  "sm_parameter",
        "sm_partaker",        "sm_datadic",          "sm_glossary",     "sm_glossary_desc",  "sm_sysctrl",
        "sm_sysctrl_desc",    "sm_document",         "sm_seqno",        "sm_datadic_desc"};
    return names;
}

void createDatabase(const std::string& connectionString) {
    ado::ConnectionString parsed = ado::ConnectionString::parse(connectionString);
    std::string provider = parsed.value("Provider");
    std::string dialect;
    ado::Connection connection(connectionString);
    std::string countTables;
    if (codepage::equalsIgnoreCase(provider, "SQLite")) {
        dialect = "sqlite";
        createSqliteFile(parsed.value("Data Source"));
        connection.open();
        countTables = "select count(*) from sqlite_master where type='table' and name not like 'sqlite_%'";
    } else if (codepage::equalsIgnoreCase(provider, "PostgreSQL")) {
        dialect = "postgresql";
        openPostgres(connection, parsed);
        countTables = "select count(*) from information_schema.tables where table_schema=current_schema()";
    } else {
        throw SchemaError("不认识的数据库类型\"" + provider + "\": 请用 SQLite 或 PostgreSQL。");
    }
    if (connection.queryRaw(countTables)->value(std::size_t{0}).toInt64() != 0)
        throw SchemaError("数据库" + parsed.value("Initial Catalog") + "中已经有数据表, 新的数据库必须是空的。请给出一个空的数据库, "
                          "或者一个还不存在的数据库的名字。");
    if (dialect == "postgresql") ensureClientReader(connection, parsed);
    withGrantsInOneTransaction(connection, parsed, dialect == "postgresql", [&] {
        for (const SchemaScript& script : schemaScripts())
            if (script.dialect == dialect) connection.executeRaw(script.sql);
        recordVersion(connection);
    });
}

void prepareReaderRole(const std::string& connectionString) {
    ado::ConnectionString parsed = ado::ConnectionString::parse(connectionString);
    if (!codepage::equalsIgnoreCase(parsed.value("Provider"), "PostgreSQL")) return;
    ado::Connection connection(connectionString);
    connection.open();
    ensureClientReader(connection, parsed);
}

void grantReaderRights(const std::string& connectionString) {
    ado::ConnectionString parsed = ado::ConnectionString::parse(connectionString);
    if (!codepage::equalsIgnoreCase(parsed.value("Provider"), "PostgreSQL")) return;
    ado::Connection connection(connectionString);
    connection.open();
    // The servers log the reader's seats in with the owner's password, so they take the password
    // the connection string holds now, whatever they were given when the database was made; a
    // database made before the reader logged in through seats gets them, and its reader logs in
    // itself no more.
    ensureClientReader(connection, parsed);
    withGrantsInOneTransaction(connection, parsed, true, [] {});
}

}  // namespace orvex::schema
