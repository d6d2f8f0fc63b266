#pragma once

#include <sqlite3.h>

// SQLite's parse of a JSON text holds a node of 16 bytes for as little as two bytes of the text,
// and a copy of the text: some nine times the text. The functions and tables that read a JSON
// text (json(), json_array_length(), json_extract(), ->, ->>, json_insert(), json_replace(),
// json_set(), json_remove(), json_type(), json_valid() and json_patch()) take here a text of at
// most a ninth of the session's longest value and refuse a longer one in Chinese, so that the
// parse one call holds is no larger than the longest value. Within the bound they are SQLite's
// own, run on the session of built-ins that SqliteBoundedFunctions keeps; its statements are reset
// after each call, so no parse is kept for later rows (SQLite's own would keep up to four for
// each place a function is called). The tables json_each and json_tree parse too; clients'
// statements cannot open them (no virtual table is theirs to read).
// Internal to platform/ado; used by the thread that uses the session.
namespace orvex::ado {

class SqliteBoundedFunctions;

// Takes the place of SQLite's JSON readers on the session `db`, running them on `functions`'
// session of built-ins.
void registerBoundedJson(sqlite3* db, SqliteBoundedFunctions* functions);

// Registers json_value_of(X) on a session of built-ins: X marked as JSON, as SQLite's JSON
// functions mark their results, so that a JSON value handed on to a built-in stays one.
void registerJsonValue(sqlite3* builtins);

// Whether the first `count` arguments of the call are JSON texts within the bound; if not, the
// call's result is the refusal, which names the function `name` ("json_patch()").
bool jsonTextsFit(sqlite3_context* context, const char* name, int count, sqlite3_value** argv);

// Binds a call's argument to a statement of built-ins: a text without a copy, as it stays in
// place until the call returns, and the statement is reset before then.
void bindArgument(sqlite3_stmt* stmt, int index, sqlite3_value* value);

// Steps the statement of built-ins once and makes its first column, with the JSON mark it has,
// the call's result (its failure the call's failure); then resets the statement, so that what it
// parsed goes now.
void resultOfBuiltin(sqlite3_context* context, sqlite3_stmt* stmt);

}  // namespace orvex::ado
