// The super user's own commands through orvex-host: on PostgreSQL nothing they make or try locks
// the system out, even after the host starts again; on SQLite they reach no other file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ado/client_query.h"
#include "platform/ado/client_statements.h"
#include "platform/ado/reader_seats.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "schema/database_schema.h"
#include "server/frame/sessions.h"
#include "tests/com/com_environment.h"
#include "tests/server/shell_output.h"
#include "tests/shared/postgres_owner.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

struct Answer {
    std::int32_t result = -1;
    std::string rststr;
};

// A new system database with the super user admin; a live session of his.
std::string newDatabaseWithAdminSession(const std::string& connectionString) {
    schema::createDatabase(connectionString);
    ado::Connection connection(connectionString);
    connection.open();
    connection.executeRaw("insert into sm_opr(code,name,oprtype) values('admin','admin','超户')");
    return server::createSession(connection, 1, 12 * 3600);
}

// The global bag of the super user's session on a product of the installation.
Variant superUserBag(const std::string& product, const std::string& connectionString, const std::string& session) {
    auto withoutPassword = ado::ConnectionString::parse(connectionString);
    withoutPassword.remove("Password");
    TOvParameters global;
    global.SetParam("DBconnStr", Variant(withoutPassword.toString()));
    global.SetParam("Product", Variant(product));
    global.SetParam("Session", Variant(session));
    return global.GetData();
}

// The super user's command (Dbaccess) or a query of the bag's operator, through the host.
Answer sqlCall(const std::string& address, const Variant& global, const std::string& sql, bool command) {
    ComPtr<Ism_sql> server;
    EXPECT_EQ(CreateRemote(CLASS_CoTessaly, address).query(server), S_OK);
    Answer answer;
    std::int32_t rstno = 0;
    Variant rstrs;
    EXPECT_EQ(command ? server->Dbaccess(global, sql, rstno, answer.rststr, rstrs, answer.result)
                      : server->Query(global, sql, rstno, answer.rststr, rstrs, answer.result),
              S_OK);
    return answer;
}
Answer dbaccess(const std::string& address, const Variant& global, const std::string& sql) {
    return sqlCall(address, global, sql, true);
}
Answer query(const std::string& address, const Variant& global, const std::string& sql) {
    return sqlCall(address, global, sql, false);
}

// A PostgreSQL installation of the test's own: its owner's database with the super user admin, a
// product of the installation on it, his global bag, and what psql shows the owner.
struct PostgresProduct {
    PostgresProduct(const std::string& stem, const std::string& product)
        : owner(stem), connectionString(owner.connectionString()), parsed(ado::ConnectionString::parse(connectionString)) {
        registerTessalyProxies();
        ComEnvironment::instance().addProduct(product, {}, connectionString);
        global = superUserBag(product, connectionString, newDatabaseWithAdminSession(connectionString));
    }
    std::string ownerSees(const std::string& sql) const {
        return psqlAs(parsed.value("Data Source"), owner.name(), parsed.password(), owner.name(), sql);
    }
    std::string adminRole() const { return ado::clientAdminName(owner.name()); }

    PostgresOwner owner;
    const std::string connectionString;
    const ado::ConnectionString parsed;
    Variant global;
};

TEST(ComHostAdmin, AnSqliteCommandAttachesNoOtherInstallationsDatabase) {
    registerTessalyProxies();
    ComEnvironment& environment = ComEnvironment::instance();
    const std::filesystem::path other = environment.folder() / "other-installation.db";
    schema::createDatabase("Provider=SQLite;Data Source=" + other.string());
    ado::ConnectionPool::instance().clear();
    const std::string before = fileBytes(other);
    const Answer attached = dbaccess(environment.host().address(), environment.G(),
                                     "attach database '" + other.string() + "' as other; insert into other.sm_opr"
                                     "(code,name,oprtype) values('intruder','intruder','超户')");
    EXPECT_EQ(attached.result, 0);
    EXPECT_EQ(attached.rststr, ado::kClientAttachRefused);
    EXPECT_EQ(fileBytes(other), before);
}

TEST(ComHostAdmin, APostgresCommandLocksNobodyOutAfterTheHostStartsAgain) {
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    registerTessalyProxies();
    ComEnvironment& environment = ComEnvironment::instance();
    PostgresOwner owner("orvex_hostadm");
    const std::string connectionString = owner.connectionString();
    const std::string session = newDatabaseWithAdminSession(connectionString);
    environment.addProduct("OrvexPg", {}, connectionString);
    auto withoutPassword = ado::ConnectionString::parse(connectionString);
    withoutPassword.remove("Password");
    TOvParameters global;
    global.SetParam("DBconnStr", Variant(withoutPassword.toString()));
    global.SetParam("Product", Variant("OrvexPg"));
    global.SetParam("Session", Variant(session));

    const std::string& user = owner.name();
    const std::string takeOver = "alter role " + user + " password ''" + "first9Pass" + "''";
    const std::string attempts[] = {
        "create temp table t(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin "
        "execute '" + takeOver + "'; return null; end $f$; create constraint trigger c after insert on t deferrable "
        "initially deferred for each row execute function pg_temp.f(); insert into t values (1)",
        "alter database " + user + " set default_transaction_read_only = on",
        "alter database " + user + " connection limit 0",
        "revoke connect on database " + user + " from public",
    };
    {
        HostProcess host;
        for (const std::string& sql : attempts) {
            const Answer answer = dbaccess(host.address(), global.GetData(), sql);
            if (sql.starts_with("revoke")) continue;  // no grant option: the database warns and changes nothing
            EXPECT_EQ(answer.result, 0) << sql;
            EXPECT_NE(answer.rststr.find(sql.starts_with("create") ? "permission denied" : "must be owner"),
                      std::string::npos)
                << sql << ": " << answer.rststr;
        }
        const Answer done = dbaccess(host.address(), global.GetData(), "update sm_opr set name='管理员' where code='admin'");
        EXPECT_EQ(done.result, 1) << done.rststr;
        EXPECT_EQ(host.stop(), 0) << host.output();
    }

    // A host started anew logs an operator in; the owner logs in with psql.
    HostProcess again;
    ComPtr<Ism_opr> opr;
    ASSERT_EQ(CreateRemote(CLASS_CoTessaly, again.address()).query(opr), S_OK);
    std::int32_t rstno = 0, result = 0;
    std::string rststr;
    Variant rstrs;
    TOvParameters fresh;
    fresh.SetParam("DBconnStr", global.GetParam("DBconnStr"));
    fresh.SetParam("Product", Variant("OrvexPg"));
    ASSERT_EQ(opr->Login(fresh.GetData(), bag({{"loginname", Variant("admin")}, {"passwd", Variant("")}}), rstno,
                         rststr, rstrs, result),
              S_OK);
    EXPECT_EQ(result, 1) << rststr;
    EXPECT_EQ(rstrs.isRecordset() ? rstrs.recordset()->value("name").toText() : "", "管理员");
    opr.reset();
    EXPECT_EQ(again.stop(), 0) << again.output();
    const auto parsed = ado::ConnectionString::parse(connectionString);
    EXPECT_EQ(psqlAs(parsed.value("Data Source"), user, parsed.password(), user, "select current_user"), user + "\n");
}

// Nothing the administrator sends runs later as code of his own: his role may create no function,
// trigger or temporary table, so no body can change its password or login at the commit or when
// called, and a body run at once (DO) is refused by what it changed. Each form tried answers a
// refusal, and the role logs in afterwards with its password, as it did, and with no other.
TEST(ComHostAdmin, NoCodeOfTheAdministratorsChangesHisRolesPasswordOrLogin) {
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    PostgresProduct installation("orvex_hostcode", "OrvexPgCode");
    const Variant& global = installation.global;
    const ado::ConnectionString& parsed = installation.parsed;
    const std::string adminRole = installation.adminRole();
    // The role as the owner sees it, and whether it logs in with a password.
    const auto role = [&] {
        return installation.ownerSees("select rolcanlogin::text || ' ' || rolconnlimit || ' ' || coalesce(rolvaliduntil::text, '-') || ' ' "
                      "|| (select count(*) from pg_db_role_setting where setrole = r.oid) from pg_roles r where rolname = '" +
                          adminRole + "'");
    };
    const auto logsInWith = [&](const std::string& password) {
        return psqlAs(parsed.value("Data Source"), adminRole, password, installation.owner.name(),
                      "select current_user") == adminRole + "\n";
    };
    ASSERT_TRUE(logsInWith(parsed.password()));
    const std::string before = role();

    const std::string alter = "alter role current_user password ''stolen1''";
    struct Form {
        const char* what;
        std::string sql;
    };
    const Form forms[] = {
        {"a deferred trigger on a temporary table",
         "create temp table t(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin execute '" +
             alter + "'; return null; end $f$; create constraint trigger c after insert on t deferrable initially "
             "deferred for each row execute function pg_temp.f(); insert into t values (1)"},
        {"the same trigger taking the password away",
         "create temp table t(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin execute "
         "'alter role current_user password null'; return null; end $f$; create constraint trigger c after insert on t "
         "deferrable initially deferred for each row execute function pg_temp.f(); insert into t values (1)"},
        {"a plain trigger on a temporary table",
         "create temp table t(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin execute '" +
             alter + "'; return null; end $f$; create trigger c after insert on t for each row execute function "
             "pg_temp.f(); insert into t values (1)"},
        {"an SQL function called in the command",
         "create function pg_temp.g() returns void language sql as $f$ " + std::string("alter role current_user valid "
         "until '2000-01-01' $f$; select pg_temp.g()")},
        {"a cursor kept past the commit, which runs its query then",
         "create function pg_temp.g() returns int language plpgsql as $f$ begin execute '" + alter +
             "'; return 1; end $f$; declare c cursor with hold for select pg_temp.g()"},
        {"a function of the schema", "create function public.g() returns int language sql as $f$ select 1 $f$"},
        {"an anonymous block that alters the role at once", "do $d$ begin execute '" + alter + "'; end $d$"},
    };
    HostProcess host;
    for (const Form& form : forms) {
        const Answer answer = dbaccess(host.address(), global, form.sql);
        EXPECT_EQ(answer.result, 0) << form.what << ": " << answer.rststr;
        EXPECT_NE(answer.rststr, "") << form.what;
        EXPECT_EQ(role(), before) << form.what;
        EXPECT_TRUE(logsInWith(parsed.password())) << form.what;
    }
    EXPECT_FALSE(logsInWith("stolen1"));
    const Answer done = dbaccess(host.address(), global, "update sm_opr set name='管理员' where code='admin'");
    EXPECT_EQ(done.result, 1) << done.rststr;
    EXPECT_EQ(host.stop(), 0) << host.output();
}

// The administrator's login keeps no setting, no default privilege and no large object, whatever
// a command does: one that makes any of them, at once or through an anonymous block, fails and is
// rolled back; orvex-install's grants reset every setting of the role in every database and take
// its default privileges and large objects away; and a database whose role lacks its rights says
// how to grant them again.
TEST(ComHostAdmin, ThePostgresAdministratorsLoginKeepsNoSettingNorLargeObjectOfItsOwn) {
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    PostgresProduct installation("orvex_hostset", "OrvexPgSettings");
    const Variant& global = installation.global;
    const std::string& connectionString = installation.connectionString;
    const PostgresOwner& owner = installation.owner;
    const std::string adminRole = installation.adminRole();
    // What the role holds, as psql shows it to the owner: its settings in any database, its
    // large objects, its default privileges.
    const auto held = [&] {
        return installation.ownerSees("select (select count(*) from pg_db_role_setting where setrole = '" + adminRole +
                          "'::regrole) || ' ' || (select count(*) from pg_largeobject_metadata where lomowner = '" +
                          adminRole + "'::regrole) || ' ' || (select count(*) from pg_default_acl where defaclrole = '" +
                          adminRole + "'::regrole)");
    };
    const std::string write = "update sm_opr set name='管理员' where code='admin'";

    HostProcess host;
    struct Case {
        std::string sql;
        std::string refusal;  // the whole message, or empty where the database's own words say it
    };
    const Case cases[] = {
        {"select lo_create(0)", ado::kClientLargeObjectRefused},
        {"select lo_from_bytea(0, 'x')", ado::kClientLargeObjectRefused},
        {"do $d$ begin perform lo_import('/etc/hostname'); end $d$", ""},
        {"do $d$ begin execute 'alter'||' role current_user set default_transaction_read_only = on'; end $d$",
         ado::kClientRoleRefused},
        {"do $d$ begin execute 'alter role current_user in database postgres set statement_timeout = 1'; end $d$",
         ado::kClientRoleRefused},
        {"alter default privileges grant select on tables to public", ado::kClientDefaultPrivilegesRefused},
        {"alter default privileges in schema public grant all on functions to public",
         ado::kClientDefaultPrivilegesRefused},
        {"create temp table h(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin "
         "execute 'alter role current_user in database postgres set statement_timeout = 1'; return null; end $f$; "
         "create constraint trigger t after insert on h deferrable initially deferred for each row execute function "
         "pg_temp.f(); insert into h values (1)",
         ""},
    };
    for (const Case& c : cases) {
        const Answer made = dbaccess(host.address(), global, c.sql);
        EXPECT_EQ(made.result, 0) << c.sql;
        if (c.refusal.empty()) EXPECT_NE(made.rststr, "") << c.sql;
        else EXPECT_EQ(made.rststr, c.refusal) << c.sql;
        EXPECT_EQ(held(), "0 0 0\n") << c.sql;
        const Answer after = dbaccess(host.address(), global, write);
        EXPECT_EQ(after.result, 1) << c.sql << ": " << after.rststr;
    }
    EXPECT_EQ(host.stop(), 0) << host.output();

    // Left behind by an earlier version: the grants of orvex-install take them away.
    auto superuser = ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG_ADMIN"));
    superuser.setValue("Initial Catalog", owner.name());
    {
        ado::Connection connection(superuser.toString());
        connection.open();
        connection.executeRaw("alter role " + adminRole + " set default_transaction_read_only = on; alter role " +
                              adminRole + " in database " + owner.name() + " set lock_timeout = 1; alter role " +
                              adminRole + " in database postgres set lock_timeout = 1; alter default privileges for "
                              "role " + adminRole + " grant select on tables to public; select "
                              "lo_from_bytea(0, 'x'); do $d$ declare o oid; begin for o in select oid from "
                              "pg_largeobject_metadata loop execute format('alter large object %s owner to " +
                              adminRole + "', o); end loop; end $d$");
    }
    ASSERT_EQ(held(), "3 1 1\n");
    ado::ConnectionPool::instance().clear();
    schema::upgradeDatabase(connectionString);
    EXPECT_EQ(held(), "0 0 0\n");

    // A database whose administrator's login lost its rights says what to run.
    ado::Connection ownerConnection(connectionString);
    ownerConnection.open();
    ownerConnection.executeRaw("revoke all on sm_parameter from " + adminRole);
    ownerConnection.close();
    HostProcess again;
    const Answer refused = dbaccess(again.address(), global, "update sm_parameter set hvalue='x'");
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.rststr.rfind("数据库没有授予管理用户读写系统数据表的权限，命令没有执行。请在服务器上运行 "
                                   "orvex-install --database",
                                   0),
              0u)
        << refused.rststr;
    EXPECT_NE(refused.rststr.find("permission denied"), std::string::npos) << refused.rststr;
    schema::upgradeDatabase(connectionString);
    EXPECT_EQ(dbaccess(again.address(), global, "update sm_parameter set hvalue='x'").result, 1);
    EXPECT_EQ(again.stop(), 0) << again.output();
}

// What stops an operator's query or the administrator's command on PostgreSQL is said with what
// helps: the reader's sessions all in use (try later), the reader's login not as this installation
// set it (orvex-install), a right the command reached beyond (no setting helps), a statement that
// is no query.
TEST(ComHostAdmin, WhatStopsAPostgresQueryOrCommandIsSaidWithWhatHelps) {
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    PostgresProduct installation("orvex_hostsay", "OrvexPgSay");
    const Variant& global = installation.global;
    const std::string& connectionString = installation.connectionString;
    const std::string reader = ado::clientReaderName(installation.owner.name());
    const auto seats = [&](const std::string& change) {
        ado::Connection connection(connectionString);
        connection.open();
        connection.executeRaw("do $d$ begin for i in 1.." + std::to_string(ado::kReaderSeats) +
                              " loop execute format('alter role %I " + change + "', '" + reader + "_' || i); end loop; "
                              "end $d$");
    };
    // No reader's session is open yet, so each query below logs in anew.
    HostProcess host;
    const std::string count = "select count(*) as n from sm_parameter";

    struct Case {
        const char* what;
        std::function<Answer()> call;
        std::string begins;  // the message's start
        bool installs;       // whether it sends the user to orvex-install
    };
    const std::string allInUse = "查询用户" + reader + "在数据库中的连接都在使用中，已达数据库允许的上限，查询没有进行";
    const std::string notSet = "服务器不能以查询用户" + reader + "登录数据库，查询没有进行。请在服务器上运行 orvex-install --database";
    const std::string beyond = "管理用户没有执行这条命令的权限，命令没有执行";
    std::vector<Case> cases = {
        {"every seat of the reader in use", [&] { seats("connection limit 0"); return query(host.address(), global, count); },
         allInUse, false},
        {"the seats' password not the installation's",
         [&] {
             seats("connection limit 1 password ''not-the-owners''");
             return query(host.address(), global, count);
         },
         notSet, true},
    };
    for (const char* sql : {"select passwd from sm_opr", "cluster sm_datadic", "create schema elsewhere",
                            "update sm_opr set passwd = 'x'"})
        cases.push_back({sql, [&, sql] { return dbaccess(host.address(), global, sql); }, beyond, false});
    for (const char* sql : {"listen orvex_news", "declare c cursor with hold for select 1", "prepare p as select 1",
                            "do $d$ begin end $d$"})
        cases.push_back({sql, [&, sql] { return query(host.address(), global, sql); }, ado::kClientQueryNotAQuery, false});
    for (const Case& c : cases) {
        const Answer answer = c.call();
        EXPECT_EQ(answer.result, 0) << c.what;
        EXPECT_EQ(answer.rststr.rfind(c.begins, 0), 0u) << c.what << ": " << answer.rststr;
        EXPECT_EQ(answer.rststr.find("orvex-install") != std::string::npos, c.installs) << c.what << ": " << answer.rststr;
        // Each takes effect only for that call: orvex-install's grants set the seats again.
        schema::grantReaderRights(connectionString);
    }
    EXPECT_EQ(query(host.address(), global, count).result, 1);
    EXPECT_EQ(host.stop(), 0) << host.output();
}

}  // namespace
