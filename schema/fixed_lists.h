#pragma once

#include <string>
#include <vector>

#include "platform/ado/connection.h"

// The data dictionaries whose values the system itself defines: the windows offer exactly these
// values (a glossary entry's selection mark, a dictionary value's default flag) and the servers
// write them (a lending's returned and returned-late marks).
namespace orvex::schema {

struct FixedList {
    std::string dictionary;           // sm_datadic_desc.datadictype
    std::vector<std::string> values;  // in the order they are offered
};

const std::vector<FixedList>& fixedLists();

// Adds to the database every value of the fixed lists it lacks; values it holds keep their rows
// and use counts, so running it again changes nothing. Runs in the connection's transaction when
// one is open. Database failures throw ado::AdoError.
void addFixedListValues(ado::Connection& connection);

}  // namespace orvex::schema
