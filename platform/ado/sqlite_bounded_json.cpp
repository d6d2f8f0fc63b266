/*
 * Replaces SQLite's scalar JSON readers on a session with wrappers that refuse an oversized JSON
 * argument and otherwise run the real built-in as a one-row select on the session of built-ins
 * that SqliteBoundedFunctions keeps. registerBoundedJson registers one JsonFunction for each name
 * and argument count. Each call then goes from callJsonFunction through jsonTextsFit, the built
 * statement text, bindArgument and resultOfBuiltin, which copies the result and its JSON subtype
 * and then resets the statement. The built texts call json_value_of, which registerJsonValue
 * provides on that session of built-ins.
 */
#include "platform/ado/sqlite_bounded_json.h"

#include <string>

#include "platform/ado/sqlite_bounded_functions.h"

namespace orvex::ado {
namespace {

// The subtype SQLite's JSON functions give a value that is JSON rather than a text.
constexpr unsigned kJsonSubtype = 'J';
// What a parse holds for each byte of its text, at most (see the header).
constexpr sqlite3_int64 kParseFactor = 9;

// Shows whole mebibytes from 1 MiB up and whole kibibytes below, both truncated: 111,111,111 bytes
// (a limit of 1,000,000,000 divided by 9) shows as "105 MB", and 600,000 shows as "585 KB".
std::string sizeText(sqlite3_int64 bytes) {
    return bytes >= (1 << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes >> 10) + " KB";
}

// A scalar JSON reader: its name as SQL calls it, and where its built-in runs.
struct JsonFunction {
    std::string name;
    bool isOperator;  // -> and ->>
    // Not owned; each call dereferences it, so it must outlive the registration.
    SqliteBoundedFunctions* functions;
};

// The argument as the built-in's statement takes it: a JSON value stays one.
std::string parameter(sqlite3_value* value, int index) {
    const std::string n = "?" + std::to_string(index);
    // For a JSON-subtyped first argument this gives "json_value_of(?1)", so the built-in takes the
    // bound text as JSON rather than as a plain string.
    return sqlite3_value_subtype(value) == kJsonSubtype ? "json_value_of(" + n + ")" : n;
}

void callJsonFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const auto& f = *static_cast<const JsonFunction*>(sqlite3_user_data(context));
    // Only the first argument, the JSON document, is measured. Operators are named bare ("->") and
    // functions with parentheses ("json_set()"), and a call without arguments skips the check.
    if (argc > 0 && !jsonTextsFit(context, (f.isOperator ? f.name : f.name + "()").c_str(), 1, argv)) return;
    std::string sql = "select ";
    if (f.isOperator) {
        sql += parameter(argv[0], 1) + " " + f.name + " " + parameter(argv[1], 2);
    } else {
        sql += f.name + "(";
        // For example, json_extract with three arguments becomes "select json_extract(?1, ?2,
        // ?3)", so each argument count has its own text.
        for (int i = 0; i < argc; ++i) sql += (i > 0 ? ", " : "") + parameter(argv[i], i + 1);
        sql += ")";
    }
    sqlite3_stmt* stmt = f.functions->builtin(sql);
    // A missing statement is reported as out of memory.
    if (stmt == nullptr) return sqlite3_result_error_nomem(context);
    for (int i = 0; i < argc; ++i) bindArgument(stmt, i + 1, argv[i]);
    resultOfBuiltin(context, stmt);
}

}  // namespace

void bindArgument(sqlite3_stmt* stmt, int index, sqlite3_value* value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        sqlite3_bind_value(stmt, index, value);
        return;
    }
    // The text is asked for before its byte count, so the count is that of the UTF-8 text just
    // obtained. It is bound without a copy, which holds only because resultOfBuiltin clears the
    // bindings before the call returns.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    sqlite3_bind_text64(stmt, index, text, static_cast<sqlite3_uint64>(sqlite3_value_bytes(value)), SQLITE_STATIC,
                        SQLITE_UTF8);
}

// The result of the built-in's statement, with the JSON mark it has, as the call's own; the
// statement is reset, so its parse goes now.
void resultOfBuiltin(sqlite3_context* context, sqlite3_stmt* stmt) {
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        sqlite3_value* value = sqlite3_column_value(stmt, 0);
        sqlite3_result_value(context, value);
        if (sqlite3_value_subtype(value) == kJsonSubtype) sqlite3_result_subtype(context, kJsonSubtype);
    } else {
        sqlite3* builtins = sqlite3_db_handle(stmt);
        // Extended codes are cut to their primary code, so too-big and out-of-memory keep SQLite's
        // own error kinds. Any other failure passes on the built-ins session's message.
        const int rc = sqlite3_errcode(builtins) & 0xff;
        if (rc == SQLITE_TOOBIG) sqlite3_result_error_toobig(context);
        else if (rc == SQLITE_NOMEM) sqlite3_result_error_nomem(context);
        else sqlite3_result_error(context, sqlite3_errmsg(builtins), -1);
    }
    // Resetting frees what the built-in parsed, and clearing drops the pointer to the argument's
    // text.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

bool jsonTextsFit(sqlite3_context* context, const char* name, int count, sqlite3_value** argv) {
    // Passing -1 reads the calling session's length limit without changing it.
    const sqlite3_int64 longest = sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1) / kParseFactor;
    for (int i = 0; i < count; ++i) {
        const int type = sqlite3_value_type(argv[i]);
        // Blobs count as well as texts, while NULLs and numbers are never refused.
        if ((type == SQLITE_TEXT || type == SQLITE_BLOB) && sqlite3_value_bytes(argv[i]) > longest) {
            const std::string refusal = std::string(name) + " 的 JSON 文本太长：服务器解析的 JSON 文本至多 " +
                                        sizeText(longest) + "（解析所需的内存约为文本的九倍）";
            sqlite3_result_error(context, refusal.c_str(), -1);
            return false;
        }
    }
    return true;
}

void registerJsonValue(sqlite3* builtins) {
    sqlite3_create_function(
        builtins, "json_value_of", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* context, int, sqlite3_value** argv) {
            // The argument passes through unchanged, marked with the JSON subtype.
            sqlite3_result_value(context, argv[0]);
            sqlite3_result_subtype(context, kJsonSubtype);
        },
        nullptr, nullptr);
}

void registerBoundedJson(sqlite3* db, SqliteBoundedFunctions* functions) {
    // Each name and argument count is a separate registration, and -1 stands for any count.
    const struct {
        const char* name;
        int arguments;
    } readers[] = {{"json", 1},        {"json_array_length", 1}, {"json_array_length", 2}, {"json_extract", -1},
                   {"->", 2},          {"->>", 2},               {"json_insert", -1},      {"json_replace", -1},
                   {"json_set", -1},   {"json_remove", -1},      {"json_type", 1},         {"json_type", 2},
                   {"json_valid", 1}};
    for (const auto& reader : readers) {
        const std::string name = reader.name;
        // Operator names start with '-'. The object is freed by the destroy callback when SQLite
        // drops the registration.
        auto* f = new JsonFunction{name, name[0] == '-', functions};
        sqlite3_create_function_v2(db, reader.name, reader.arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, f,
                                   callJsonFunction, nullptr, nullptr,
                                   [](void* p) { delete static_cast<JsonFunction*>(p); });
    }
}

}  // namespace orvex::ado
