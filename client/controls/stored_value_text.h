#pragma once

#include <string>

#include "platform/variant.h"

// A stored value as the windows name it to a user where no edit can show it (a notice, a value
// grid, a printed or exported cell): SQLite keeps a byte array in a column of any kind, and such
// a value is written as the SQL literal of its bytes, X'E58D95', as sqlite3's quote() writes it,
// so that the user can find it again with the database's own client. Plain functions; safe from
// any thread.
namespace orvex::client {

// The value's text; a byte array as its literal; "" for Unassigned and Null.
std::string StoredValueText(const orvex::Variant& stored);

}  // namespace orvex::client
