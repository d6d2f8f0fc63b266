/*
 * Checks the connection-string parser, builder and password mask, the PostgreSQL login taken from
 * a parsed string, the quoting of typed values, and the rewriting of named SQL markers into
 * numbered ones. Most tests run a table of cases through one call and name the failing case. Round
 * trips build a string with setValue, write it with toString and parse it back. The login test
 * sets PGHOST for its cases and unsets it at its end, so later tests see no PGHOST from it.
 */
#include <gtest/gtest.h>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/sql_parameters.h"

using namespace orvex::ado;

TEST(ConnectionString, ParsesKeysWithoutRegardToCaseAndQuotedValues) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    // Keys match in any case, and blanks around keys and unquoted values are dropped. A quote is
    // doubled inside a value quoted with it, quoted blanks stay, an empty value stays empty, and
    // empty segments are skipped.
    const Case cases[] = {
        {"Provider=SQLite;Data Source=/tmp/a.db", "data source", "/tmp/a.db"},
        {"provider = PostgreSQL ; data source = host:5432 ;", "Data Source", "host:5432"},
        {"Password=\"a;b=c\";User ID=u", "password", "a;b=c"},
        {"Password='it''s';User ID=u", "Password", "it's"},
        {"Password=\"say \"\"hi\"\"\"", "Password", "say \"hi\""},
        {"Password=\"  padded  \"", "Password", "  padded  "},
        {"Data Source=", "Data Source", ""},
        {";;Provider=SQLite;;", "Provider", "SQLite"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConnectionString::parse(c.text).value(c.key), c.value) << c.text;
    // An absent key gives an empty string, not an error.
    EXPECT_EQ(ConnectionString::parse("Provider=SQLite").value("Missing"), "");
}

TEST(ConnectionString, RefusesMalformedTexts) {
    // A key without an equals sign, an unclosed double quote, and text between a closing quote and
    // the semicolon each throw AdoError.
    for (const char* text : {"Provider", "Password=\"open", "Password='a'b;X=1"})
        EXPECT_THROW(ConnectionString::parse(text), AdoError) << text;
}

TEST(ConnectionString, BuildsATextThatParsesBackToTheSameFields) {
    ConnectionString built;
    built.setValue("Provider", "PostgreSQL");
    built.setValue("Password", "a;\"b'");
    built.setValue("User ID", " spaced ");
    // Keys match in any case here too, so this replaces Provider where it stands and the fields
    // stay three.
    built.setValue("provider", "SQLite");  // replaces in place
    EXPECT_EQ(built.fields().size(), 3u);
    // toString must quote the semicolon, both quote marks and the surrounding blanks so that
    // parsing gives the same fields back.
    ConnectionString again = ConnectionString::parse(built.toString());
    EXPECT_EQ(again.fields(), built.fields());
    built.remove("PASSWORD");
    EXPECT_FALSE(built.contains("Password"));
}

TEST(ConnectionString, MaskPasswordHidesEveryPasswordField) {
    // The mask also knows the key pwd, replaces a quoted value together with its quotes, and masks
    // the whole text when it cannot be parsed.
    EXPECT_EQ(maskPassword("Provider=PostgreSQL;User ID=u;Password=secret"), "Provider=PostgreSQL;User ID=u;Password=***");
    EXPECT_EQ(maskPassword("pwd=\"x;y\";Data Source=h"), "pwd=***;Data Source=h");
    EXPECT_EQ(maskPassword("Password=\"unterminated"), "***");
}

// The login fields of the database dialogs: integrated security reaches this machine's server
// through its socket as the system user, without a password; a typed login goes to localhost.
TEST(ConnectionString, PostgresLoginOfEachKindOfString) {
    setenv("PGHOST", "/run/pg-test-socket", 1);
    const std::string me = currentSystemUser();
    ASSERT_FALSE(me.empty());
    struct Case {
        const char* behaviour;
        const char* text;
        PostgresLogin expected;
    };
    // A typed login without Data Source goes to localhost with an empty port, and db:6000 is split
    // into host and port. Integrated security takes PGHOST and the system user and drops any
    // password.
    const Case cases[] = {
        {"integrated security", "Provider=PostgreSQL;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=Orvex",
         {"/run/pg-test-socket", "", "Orvex", me, ""}},
        {"integrated security ignores a password", "Provider=PostgreSQL;Integrated Security=true;Password=x;Initial Catalog=d",
         {"/run/pg-test-socket", "", "d", me, ""}},
        {"typed login with blanks around the key", "Provider=PostgreSQL;Persist Security Info=True;User ID = u;Password=p;Initial Catalog=d",
         {"localhost", "", "d", "u", "p"}},
        {"empty password", "Provider=PostgreSQL;Persist Security Info=True;Password=\"\";Initial Catalog=d",
         {"localhost", "", "d", "", ""}},
        {"a named server", "Provider=PostgreSQL;Data Source=db:6000;Initial Catalog=d;User ID=u;Password=p",
         {"db", "6000", "d", "u", "p"}},
    };
    for (const Case& c : cases) {
        const PostgresLogin login = postgresLogin(ConnectionString::parse(c.text));
        EXPECT_EQ(login.host, c.expected.host) << c.behaviour;
        EXPECT_EQ(login.port, c.expected.port) << c.behaviour;
        EXPECT_EQ(login.database, c.expected.database) << c.behaviour;
        EXPECT_EQ(login.user, c.expected.user) << c.behaviour;
        EXPECT_EQ(login.password, c.expected.password) << c.behaviour;
    }
    // With PGHOST holding an address rather than a folder, the socket folder is
    // /var/run/postgresql.
    setenv("PGHOST", "127.0.0.1", 1);
    EXPECT_EQ(localPostgresSocketFolder(), "/var/run/postgresql");
    unsetenv("PGHOST");
}

TEST(ConnectionString, ATypedValueCannotAddAField) {
    EXPECT_EQ(connectionValue("plain"), "plain");
    // Each typed text holds a semicolon, a quote or a leading blank. Once quoted, it comes back
    // whole as the user, and the string keeps exactly its two fields.
    for (const char* typed : {"a;Data Source=evil", "\"quoted\"", " blank", "it's"}) {
        const auto parsed = ConnectionString::parse("User ID=" + connectionValue(typed) + ";Initial Catalog=d");
        EXPECT_EQ(parsed.user(), typed);
        EXPECT_EQ(parsed.fields().size(), 2u) << typed;
    }
}

// The reader seats and the administrator log in with the password as it was configured, whatever
// its ends hold.
TEST(ConnectionString, ThePasswordReachesTheReaderAndTheAdministratorAsTyped) {
    // Tabs, quotes and semicolons at a password's ends must survive the written string, both
    // strings derived from it, postgresLogin, and connectionValue.
    for (const char* password : {"\tx", "x\t", "\t", " x\t", "\t'a", "\"a\"", "'b", "a;b", "\t\"q'\t"}) {
        ConnectionString server;
        server.setValue("Provider", "PostgreSQL");
        server.setValue("User ID", "orvex");
        server.setValue("Password", password);
        const std::string written = server.toString();
        EXPECT_EQ(ConnectionString::parse(written).fields(), server.fields()) << written;
        for (const std::string& client : {clientReaderConnectionString(written), clientAdminConnectionString(written)}) {
            const ConnectionString parsed = ConnectionString::parse(client);
            EXPECT_EQ(parsed.password(), password) << client;
            EXPECT_EQ(postgresLogin(parsed).password, password) << client;
        }
        EXPECT_EQ(ConnectionString::parse("Password=" + connectionValue(password)).password(), password);
    }
}

TEST(SqlParameters, NamedMarkersBecomePositionsOutsideQuotesCommentsAndCasts) {
    struct Case {
        const char* sql;
        const char* sqlite;
        std::vector<std::string> names;
    };
    // A repeated name, even as :X, reuses its first position and is listed once. Markers in quotes
    // or comments, the :: of a cast, and :1 stay as written.
    const Case cases[] = {
        {"select * from t where a=:H_a and b=:H_b", "select * from t where a=?1 and b=?2", {"H_a", "H_b"}},
        {"update t set a=:x where b=:X or c=:x", "update t set a=?1 where b=?1 or c=?1", {"x"}},
        {"select ':no' , \":no\" from t where a=:yes", "select ':no' , \":no\" from t where a=?1", {"yes"}},
        {"select 'it''s :no' from t", "select 'it''s :no' from t", {}},
        {"select a::text from t -- :no\nwhere b=:b /* :no */", "select a::text from t -- :no\nwhere b=?1 /* :no */", {"b"}},
        {"select '12:30' , a from t where x=:1", "select '12:30' , a from t where x=:1", {}},
    };
    for (const Case& c : cases) {
        PositionalSql positional = toPositional(c.sql, MarkerStyle::QuestionNumber);
        EXPECT_EQ(positional.text, c.sqlite) << c.sql;
        EXPECT_EQ(positional.names, c.names) << c.sql;
    }
    // DollarNumber numbers the markers $1, $2 instead of ?1, ?2.
    EXPECT_EQ(toPositional("a=:p and b=:q", MarkerStyle::DollarNumber).text, "a=$1 and b=$2");
}
