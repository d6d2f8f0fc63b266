#include "platform/ado/sqlite_printf.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orvex::ado {
namespace {

// Whether the widths or precisions of the format (numbers written in it, or arguments that a '*'
// takes), the largest of each conversion added up, ask for more than `longest` characters, reading
// the format as SQLite does: each '*' and each conversion but "%%" and "%n" takes the next
// argument, and an unknown conversion ends it. A precision of a text's conversion only cuts the
// text, which is within the length already; every other asks for that many characters. Added up,
// as conversions each within the length may still repeat a "%c" far past it together.
// A width or precision a '*' takes, as SQLite reads its argument: the low 32 bits of its number as a
// signed int, a negative one counting by its size (the least int counts for none).
std::int64_t magnitude(sqlite3_value* value) {
    const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(sqlite3_value_int64(value))));
    return n == INT32_MIN ? 0 : std::abs(static_cast<std::int64_t>(n));
}

bool isTextConversion(char conversion) { return std::strchr("sqQwz", conversion) != nullptr; }

bool asksPast(const char* format, int argc, sqlite3_value** argv, std::int64_t longest) {
    int next = 1;  // argv[0] is the format
    std::int64_t total = 0;
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') continue;
        std::int64_t number = 0, width = 0, precision = 0;
        bool inPrecision = false;
        for (++at; *at != '\0' && std::strchr("-+ #!0123456789,.*l", *at) != nullptr; ++at) {
            if (*at >= '0' && *at <= '9') number = std::min<std::int64_t>(number * 10 + (*at - '0'), longest + 1);
            else if (*at == '*' && next < argc) number = std::min(magnitude(argv[next++]), longest + 1);
            else number = 0;
            if (*at == '.') inPrecision = true;
            (inPrecision ? precision : width) = std::max(inPrecision ? precision : width, number);
        }
        total += isTextConversion(*at) ? width : std::max(width, precision);
        if (total > longest) return true;
        if (*at == '\0') break;
        if (*at == '%' || *at == 'n') continue;
        if (std::strchr("dsgzqQwcouxXifeEGpr", *at) == nullptr) break;
        ++next;
    }
    return false;
}

}  // namespace

SqlitePrintf::SqlitePrintf(sqlite3* db) : db_(db) {
    for (const char* name : {"printf", "format"})
        sqlite3_create_function(db_, name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this, &SqlitePrintf::call, nullptr,
                                nullptr);
}

SqlitePrintf::~SqlitePrintf() {
    for (auto& [argc, stmt] : calls_) sqlite3_finalize(stmt);
    sqlite3_close_v2(own_);
}

sqlite3_stmt* SqlitePrintf::builtin(int argc) {
    if (own_ == nullptr) {
        if (sqlite3_open_v2(":memory:", &own_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            sqlite3_create_function(own_, "hand_over", 1, SQLITE_UTF8, this, &SqlitePrintf::handOver, nullptr, nullptr) !=
                SQLITE_OK)
            return nullptr;
    }
    sqlite3_stmt*& stmt = calls_[argc];
    if (stmt == nullptr) {
        // The value is handed over where printf() made it: as a column of the answer SQLite would
        // hold a second copy of it.
        std::string sql = "select hand_over(printf(?1";
        for (int i = 2; i <= argc; ++i) sql += ", ?" + std::to_string(i);
        sql += "))";
        if (sqlite3_prepare_v3(own_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) return nullptr;
    }
    sqlite3_limit(own_, SQLITE_LIMIT_LENGTH, sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1));
    return stmt;
}

void SqlitePrintf::handOver(sqlite3_context* context, int, sqlite3_value** argv) {
    auto& self = *static_cast<SqlitePrintf*>(sqlite3_user_data(context));
    self.handedNull_ = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    if (self.caller_ != nullptr && !self.handedNull_) sqlite3_result_value(self.caller_, argv[0]);
}

bool SqlitePrintf::runBuiltin(sqlite3_stmt* stmt, int argc, sqlite3_value** argv, const std::string* format) {
    for (int i = 0; i < argc; ++i) sqlite3_bind_value(stmt, i + 1, argv[i]);
    if (format != nullptr) sqlite3_bind_text(stmt, 1, format->data(), static_cast<int>(format->size()), SQLITE_STATIC);
    const bool done = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return done;
}

void SqlitePrintf::call(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto& self = *static_cast<SqlitePrintf*>(sqlite3_user_data(context));
    if (argc == 0 || sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    const char* format = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (format == nullptr) return sqlite3_result_error_nomem(context);
    if (asksPast(format, argc, argv, sqlite3_limit(self.db_, SQLITE_LIMIT_LENGTH, -1)))
        return sqlite3_result_error_toobig(context);
    sqlite3_stmt* stmt = self.builtin(argc);
    if (stmt == nullptr) return sqlite3_result_error(context, self.own_ ? sqlite3_errmsg(self.own_) : "out of memory", -1);
    self.caller_ = context;
    const bool done = self.runBuiltin(stmt, argc, argv, nullptr);
    self.caller_ = nullptr;
    if (!done) {
        if (sqlite3_errcode(self.own_) == SQLITE_TOOBIG) return sqlite3_result_error_toobig(context);
        return sqlite3_result_error(context, sqlite3_errmsg(self.own_), -1);
    }
    if (!self.handedNull_) return;
    // SQLite answers NULL both for a text it gave up building past the length and for an empty
    // one (a format of nothing, or one an unknown conversion ends at once). The same format after
    // one character tells them apart: past the length still, or that one character.
    const std::string marked = std::string("x") + format;
    if (!self.runBuiltin(stmt, argc, argv, &marked) || self.handedNull_) sqlite3_result_error_toobig(context);
    else sqlite3_result_null(context);
}

}  // namespace orvex::ado
