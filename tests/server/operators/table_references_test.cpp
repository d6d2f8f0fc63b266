// References are declared once, on the referencing column; the referenced table's delete takes
// its checks and cascades, in their declared positions, from every registered table.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "server/frame/table_registry.h"

namespace {

using orvex::server::DeleteRule;
using Named = std::vector<std::pair<std::string, std::string>>;  // (table, column)

// Turns referencesTo into (table, column) pairs and keeps their returned order, so the expected
// lists also check each position.
Named namedReferencesTo(const std::string& table, DeleteRule rule) {
    Named named;
    for (const orvex::server::TableReference& reference : orvex::server::referencesTo(table, rule))
        named.emplace_back(reference.table->name, reference.column);
    return named;
}

// One expectation; behaviour is printed when it fails.
struct ReferenceCase {
    const char* behaviour;
    std::string table;
    DeleteRule rule;
    Named expected;
};

// Refuse lists the rows that block a delete, and the first of them supplies the message. Cascade
// lists the rows deleted along with it. sm_events_notify appears twice for sm_opr: sendoprid
// refuses the delete, while opr cascades.
TEST(TableReferences, TheReferencedTableDerivesItsChecksAndCascadesInTheirPositions) {
    const ReferenceCase cases[] = {
        {"an operator's delete is refused by these, the first one's message winning", "sm_opr", DeleteRule::Refuse,
         {{"sm_partaker", "creator"},
          {"sm_events_publish", "opr"},
          {"sm_events_notify", "sendoprid"},
          {"sm_vpd_list", "makopr"}}},
        {"an operator's icons, tools, rights and received notices go with him", "sm_opr", DeleteRule::Cascade,
         {{"sm_opr_desktop", "opr"}, {"sm_opr_tools", "opr"}, {"sm_opr_subsystem", "opr"}, {"sm_events_notify", "opr"}}},
        {"nothing refuses a program's delete", "sm_pgm", DeleteRule::Refuse, {}},
        {"a program's icons and bindings go with it", "sm_pgm", DeleteRule::Cascade,
         {{"sm_opr_desktop", "pgmid"}, {"sm_subsystem_pgm", "pgmid"}}},
        {"a subsystem's rights and bindings go with it", "sm_subsystem", DeleteRule::Cascade,
         {{"sm_opr_subsystem", "subsystemid"}, {"sm_subsystem_pgm", "subsystemid"}}},
        {"a table nobody names has no references", "sm_seqno", DeleteRule::Cascade, {}},
    };
    for (const ReferenceCase& c : cases) EXPECT_EQ(namedReferencesTo(c.table, c.rule), c.expected) << c.behaviour;
}

// registeredTable finds a registration by name, and an unknown name throws std::logic_error
// instead of returning an empty table.
TEST(TableReferences, EveryReferencedTableIsRegisteredAndAnUnknownOneIsAProgrammingError) {
    for (const char* table : {"sm_opr", "sm_pgm", "sm_subsystem", "sm_partaker", "sm_events_notify"})
        EXPECT_EQ(orvex::server::registeredTable(table).name, table);
    EXPECT_THROW(orvex::server::registeredTable("sm_nosuch"), std::logic_error);
}

}  // namespace
