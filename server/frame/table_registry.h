#pragma once

#include <string>
#include <vector>

#include "server/frame/table_settings.h"

// Every table the process serves, so that a reference declared once on the referencing column
// gives the referenced table its delete checks and cascades, and the row a column names can be
// located, without the tables naming each other's files. A table registers itself in its
// settings file (ORVEX_REGISTER_TABLE); registration happens during static initialisation and
// lookups afterwards, from any thread.
namespace orvex::server {

using TableAccessor = const TableSettings& (*)();

// Adds the table to the registry (a second registration of the same accessor is ignored).
void registerTable(TableAccessor accessor);

// The registered table of that name; throws std::logic_error when no such table is registered.
const TableSettings& registeredTable(const std::string& name);

// Every registered table, in the order they registered.
std::vector<const TableSettings*> registeredTables();

// A column of another table that names rows of a table.
struct TableReference {
    const TableSettings* table;
    std::string column;
};

// The references of every registered table to the named table under the rule, ordered by their
// position (then by table name, so the order never depends on the link order).
std::vector<TableReference> referencesTo(const std::string& table, DeleteRule rule);

}  // namespace orvex::server

#define ORVEX_REGISTER_TABLE(accessor)                                                              \
    namespace {                                                                                     \
    [[maybe_unused]] const bool accessor##_registered = (::orvex::server::registerTable(&accessor), true); \
    }
