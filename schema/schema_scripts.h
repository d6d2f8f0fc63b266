#pragma once

#include <string>
#include <vector>

namespace orvex::schema {

// One subsystem's tables for one database ("sqlite" or "postgresql").
struct SchemaScript {
    std::string dialect;
    std::string part;
    std::string sql;
};

// Every script, in the order they run.
const std::vector<SchemaScript>& schemaScripts();

}  // namespace orvex::schema
