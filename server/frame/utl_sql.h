#pragma once

#include <string>

namespace utl_sql {

// The pass-through that every client-built query text goes through before it runs; it returns
// the text unchanged and is the one place to adapt such texts to the database.
std::string PrepareSql(const std::string& sql);

}  // namespace utl_sql
