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
    EXPECT_EQ(ConnectionString::parse("Provider=SQLite").value("Missing"), "");
}

TEST(ConnectionString, RefusesMalformedTexts) {
    for (const char* text : {"Provider", "Password=\"open", "Password='a'b;X=1"})
        EXPECT_THROW(ConnectionString::parse(text), AdoError) << text;
}

TEST(ConnectionString, BuildsATextThatParsesBackToTheSameFields) {
    ConnectionString built;
    built.setValue("Provider", "PostgreSQL");
    built.setValue("Password", "a;\"b'");
    built.setValue("User ID", " spaced ");
    built.setValue("provider", "SQLite");  // replaces in place
    EXPECT_EQ(built.fields().size(), 3u);
    ConnectionString again = ConnectionString::parse(built.toString());
    EXPECT_EQ(again.fields(), built.fields());
    built.remove("PASSWORD");
    EXPECT_FALSE(built.contains("Password"));
}

TEST(ConnectionString, MaskPasswordHidesEveryPasswordField) {
    EXPECT_EQ(maskPassword("Provider=PostgreSQL;User ID=u;Password=secret"), "Provider=PostgreSQL;User ID=u;Password=***");
    EXPECT_EQ(maskPassword("pwd=\"x;y\";Data Source=h"), "pwd=***;Data Source=h");
    EXPECT_EQ(maskPassword("Password=\"unterminated"), "***");
}

TEST(SqlParameters, NamedMarkersBecomePositionsOutsideQuotesCommentsAndCasts) {
    struct Case {
        const char* sql;
        const char* sqlite;
        std::vector<std::string> names;
    };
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
    EXPECT_EQ(toPositional("a=:p and b=:q", MarkerStyle::DollarNumber).text, "a=$1 and b=$2");
}
