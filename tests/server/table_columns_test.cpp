// A table's columns are declared twice: in its settings, from which the servers build every
// statement, and in the schema scripts that make the database. Every registered table is held
// here against the columns a new database really has, on both databases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "schema/database_schema.h"
#include "server/frame/dpo_sm_datadic_desc.h"
#include "server/frame/dpo_sm_seqno.h"
#include "server/frame/table_registry.h"
#include "tests/server/server_fixture.h"

namespace {

using orvex::server::ColumnKind;

// Names compare without regard to case, as SQL compares unquoted names (PostgreSQL reports them
// in small letters).
std::string lowered(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// The kind the settings give a column, from the type the database reports for it.
ColumnKind kindOfType(const std::string& given) {
    std::string type = lowered(given);
    type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
    if (type == "numeric(19,4)" || type == "decimal(19,4)") return ColumnKind::Money;
    type = type.substr(0, type.find('('));
    if (type == "integer" || type == "bigint" || type == "smallint") return ColumnKind::Integer;
    if (type == "real" || type == "double" || type == "double precision" || type == "float" || type == "numeric")
        return ColumnKind::Float;
    return ColumnKind::Text;
}

const char* kindName(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Integer: return "integer";
        case ColumnKind::Float: return "float";
        case ColumnKind::Money: return "money";
        case ColumnKind::Text: break;
    }
    return "text";
}

class TableColumns : public ServerDatabaseTest {
protected:
    // "name kind" of each column of the table in the database, in the table's order.
    std::vector<std::string> databaseColumns(const std::string& table) {
        std::vector<std::string> columns;
        auto rows = onPostgres()
                        ? select("select column_name, case when data_type = 'numeric' then coalesce('numeric(' || "
                                 "numeric_precision || ',' || numeric_scale || ')', data_type) else data_type end from "
                                 "information_schema.columns where table_schema = current_schema() and table_name = '" +
                                 table + "' order by ordinal_position")
                        : select("select name, type from pragma_table_info('" + table + "') order by cid");
        for (rows->first(); !rows->eof(); rows->next()) {
            const std::string type = rows->value(std::size_t{1}).toText();
            columns.push_back(lowered(rows->value(std::size_t{0}).toText()) + " " + kindName(kindOfType(type)));
        }
        return columns;
    }
};

TEST_P(TableColumns, EveryRegisteredTableHasTheColumnsOfItsSettings) {
    // The frame's own tables register from files nothing else here names.
    ASSERT_EQ(&orvex::server::registeredTable("sm_seqno"), &orvex::server::sm_seqno_settings());
    ASSERT_EQ(&orvex::server::registeredTable("sm_datadic_desc"), &orvex::server::sm_datadic_desc_settings());
    std::set<std::string> registered;
    for (const orvex::server::TableSettings* table : orvex::server::registeredTables()) {
        SCOPED_TRACE(table->name);
        registered.insert(table->name);
        std::vector<std::string> declared;
        for (const auto& column : table->columns) declared.push_back(lowered(column.name) + " " + kindName(column.kind));
        EXPECT_EQ(databaseColumns(table->name), declared);
    }
    // And every table of the schema is served through its settings, but the sessions, which only
    // the login and the session check touch.
    for (const std::string& table : orvex::schema::systemTableNames()) {
        if (table != "sm_session") {
            EXPECT_TRUE(registered.count(table)) << table << " has no settings";
        }
    }
}

INSTANTIATE_ON_BOTH_DATABASES(TableColumns);

}  // namespace
