/*
 * Returns the query text unchanged, copied into a new string.
 */
#include "server/frame/utl_sql.h"

namespace utl_sql {

std::string PrepareSql(const std::string& sql) { return sql; }

}  // namespace utl_sql
