#pragma once

#include <string>
#include <vector>

#include "platform/ado/connection.h"

// The data dictionaries the product itself ships, declared here and nowhere else: each list's
// sm_datadic row with its flag (a closed list offers exactly its values; the users pick from them
// and add none) and its values. orvex-initdb installs them in a new database; orvex-install
// --database brings an existing one to them (schema::upgradeDatabase), as the desktop's upgrade to
// PostgreSQL does. The windows offer these values (a glossary entry's selection mark, a dictionary
// value's default flag) and the servers write them (a lending's returned and returned-late marks).
namespace orvex::schema {

struct FixedList {
    std::string dictionary;           // sm_datadic.name, the values' sm_datadic_desc.datadictype
    std::vector<std::string> values;  // in the order they are offered
    bool closed = true;               // sm_datadic.canNew "" (closed) or "是" (open to the users' values)
};

const std::vector<FixedList>& fixedLists();

// Brings the database to the lists: a list's sm_datadic row is made, or given the declared flag,
// and every value it lacks is added with use count 0. Values it holds keep their rows and use
// counts, and values the users added to an open list stay. Returns what it changed, in the words
// the installer shows ("新增封闭列表 楼栋", "列表 楼栋 改为封闭列表", "列表 楼栋 新增值 A座"),
// empty when nothing: running it again
// changes nothing. Runs in the connection's transaction when one is open. Database failures throw
// ado::AdoError.
std::vector<std::string> installFixedLists(ado::Connection& connection,
                                           const std::vector<FixedList>& lists = fixedLists());

}  // namespace orvex::schema
