#include "platform/ado/sqlite_bounded_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ado/sqlite_bounded_json.h"

namespace orvex::ado {
namespace {

using Bytes = const unsigned char*;

SqliteBoundedFunctions& self(sqlite3_context* context) {
    return *static_cast<SqliteBoundedFunctions*>(sqlite3_user_data(context));
}

bool continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The work a call has done, in comparisons; every kStride of them it asks whether to go on.
class Work {
public:
    explicit Work(sqlite3_context* context) : context_(context) {}
    // False, with the call's result set to the interruption, once the statement is to stop.
    bool add(std::uint64_t units) {
        done_ += units;
        if (done_ < next_) return !stopped_;
        next_ = done_ + kStride;
        if (stopped_ || !self(context_).stopped()) return !stopped_;
        stopped_ = true;
        sqlite3_result_error(context_, "interrupted", -1);
        sqlite3_result_error_code(context_, SQLITE_INTERRUPT);
        return false;
    }
    bool stopped() const { return stopped_; }

private:
    bool stopped_ = false;
    static constexpr std::uint64_t kStride = 1 << 16;
    sqlite3_context* context_;
    std::uint64_t done_ = 0, next_ = kStride;
};

// A character as SQLite reads one from a text that ends with a NUL (sqlite3Utf8Read): a lead byte
// takes every continuation byte after it, and what is no character is U+FFFD.
std::uint32_t readCharacter(Bytes& at) {
    std::uint32_t c = *at++;
    if (c < 0xc0) return c;
    const std::uint32_t lead = c - 0xc0;
    c = lead < 32 ? lead : lead < 48 ? lead - 32 : lead < 56 ? lead - 48 : lead < 60 ? lead - 56 : lead < 62 ? lead - 60 : 0;
    while (continuation(*at)) c = (c << 6) + (0x3f & *at++);
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
    return c;
}

// instr(X, Y): the place of the first Y in X, counted in characters (bytes when both are blobs),
// 1 for an empty Y, 0 when there is none; NULL when either is NULL.
void instr(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
    const bool blobs = sqlite3_value_type(argv[0]) == SQLITE_BLOB && sqlite3_value_type(argv[1]) == SQLITE_BLOB;
    const void* haystack = blobs ? sqlite3_value_blob(argv[0]) : sqlite3_value_text(argv[0]);
    const auto haystackBytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    const void* needle = blobs ? sqlite3_value_blob(argv[1]) : sqlite3_value_text(argv[1]);
    const auto needleBytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[1]));
    if (needleBytes == 0) return sqlite3_result_int(context, 1);
    if (needle == nullptr || (haystackBytes > 0 && haystack == nullptr)) return sqlite3_result_error_nomem(context);
    const auto* h = static_cast<Bytes>(haystack);
    const auto* n = static_cast<Bytes>(needle);
    if (needleBytes > haystackBytes) return sqlite3_result_int(context, 0);
    // A text is looked at only where a character begins: one beginning with a continuation byte can
    // stand only at the start.
    if (!blobs && continuation(n[0]))
        return sqlite3_result_int(context, std::memcmp(h, n, needleBytes) == 0 ? 1 : 0);
    const void* found = memmem(h, haystackBytes, n, needleBytes);
    if (found == nullptr) return sqlite3_result_int(context, 0);
    const auto at = static_cast<std::size_t>(static_cast<Bytes>(found) - h);
    if (blobs) return sqlite3_result_int64(context, static_cast<sqlite3_int64>(at) + 1);
    sqlite3_int64 place = 1;
    for (std::size_t i = 1; i <= at; ++i) place += continuation(h[i]) ? 0 : 1;
    sqlite3_result_int64(context, place);
}

// replace(X, Y, Z): X with every Y, from the left and not overlapping, made Z; X itself when Y is
// empty (or begins with a NUL); NULL when any is NULL.
void replace(sqlite3_context* context, int, sqlite3_value** argv) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (text == nullptr) return;
    const auto textBytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (pattern == nullptr) return;
    if (pattern[0] == '\0') return sqlite3_result_value(context, argv[0]);
    const auto patternBytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[1]));
    const auto* with = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    if (with == nullptr) return;
    const auto withBytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[2]));
    const auto longest = static_cast<std::size_t>(sqlite3_limit(self(context).db(), SQLITE_LIMIT_LENGTH, -1));
    // A pattern of one byte, the usual, is counted first: a value past the longest is refused at once.
    if (patternBytes == 1 && withBytes > 1) {
        const auto found = static_cast<std::size_t>(std::count(text, text + textBytes, pattern[0]));
        if (textBytes + found * (withBytes - 1) > longest) return sqlite3_result_error_toobig(context);
    }
    std::string out;
    out.reserve(std::min(textBytes, longest));
    Work work(context);
    // A short pattern is found as SQLite finds it, a byte it begins with at a time and compared
    // whole there: no call per place. A long one by memmem(), whose work stays linear.
    const auto next = [&](std::size_t from) -> const char* {
        if (patternBytes > 16) return static_cast<const char*>(memmem(text + from, textBytes - from, pattern, patternBytes));
        for (std::size_t at = from; at + patternBytes <= textBytes; ++at)
            if (text[at] == pattern[0] && std::memcmp(text + at, pattern, patternBytes) == 0) return text + at;
        return nullptr;
    };
    std::size_t from = 0;
    while (const char* found = next(from)) {
        const auto at = static_cast<std::size_t>(found - text);
        if (out.size() + (at - from) + withBytes > longest) return sqlite3_result_error_toobig(context);
        if (!work.add(at - from + withBytes)) return;
        out.append(text + from, at - from).append(with, withBytes);
        from = at + patternBytes;
    }
    if (out.size() + (textBytes - from) > longest) return sqlite3_result_error_toobig(context);
    out.append(text + from, textBytes - from);
    sqlite3_result_text64(context, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The characters of trim()'s set as SQLite cuts it (a lead byte with the continuation bytes after
// it), by length: of each text of a character, its first place in the set. The one-byte characters,
// the usual set, are looked up in a table.
class CharacterSet {
public:
    explicit CharacterSet(Bytes set) {
        std::fill(std::begin(singles_), std::end(singles_), kNone);
        std::size_t index = 0;
        for (Bytes at = set; *at != '\0'; ++index) {
            const Bytes begin = at;
            if (*at++ >= 0xc0)
                while (continuation(*at)) ++at;
            const std::string_view character(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(at - begin));
            if (character.size() == 1 && singles_[*begin] == kNone) singles_[*begin] = index;
            else if (character.size() > 1) longer_[character.size()].try_emplace(character, index);
            empty_ = false;
        }
    }
    bool empty() const { return empty_; }
    // The length of the character of the set, the first in it, that `text` holds at its start (or
    // at its end when `fromEnd`); 0 when none.
    std::size_t match(const char* text, std::size_t bytes, bool fromEnd, Work& work) const {
        const auto single = static_cast<unsigned char>(fromEnd ? text[bytes - 1] : text[0]);
        std::size_t first = singles_[single], length = first == kNone ? 0 : 1;
        for (const auto& [size, characters] : longer_) {
            if (size > bytes || !work.add(size)) break;
            const auto found = characters.find(std::string_view(fromEnd ? text + bytes - size : text, size));
            if (found != characters.end() && found->second < first) {
                first = found->second;
                length = size;
            }
        }
        return length;
    }

private:
    static constexpr std::size_t kNone = SIZE_MAX;
    bool empty_ = true;
    std::size_t singles_[256];
    std::map<std::size_t, std::unordered_map<std::string_view, std::size_t>> longer_;
};

// trim(X, Y), ltrim(X, Y), rtrim(X, Y): X without the characters of Y at its start, its end or
// both; the side is the function's (1 start, 2 end, 3 both).
template <int Sides>
void trim(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (text == nullptr) return;
    auto bytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    const Bytes setText = sqlite3_value_text(argv[1]);
    if (setText == nullptr) return;
    const CharacterSet set(setText);
    Work work(context);
    if (!set.empty()) {
        for (std::size_t cut = 0; (Sides & 1) && bytes > 0 && (cut = set.match(text, bytes, false, work)) > 0;) {
            text += cut;
            bytes -= cut;
        }
        for (std::size_t cut = 0; (Sides & 2) && bytes > 0 && (cut = set.match(text, bytes, true, work)) > 0;) bytes -= cut;
        if (work.stopped()) return;
    }
    sqlite3_result_text64(context, text, bytes, SQLITE_TRANSIENT, SQLITE_UTF8);
}

// A pattern of LIKE or GLOB as pieces of single-character tokens between its runs of the
// any-text wildcard. Each piece matches a fixed number of characters, so each middle piece is
// best placed where it first matches: no placement is tried twice.
struct Pattern {
    struct Token {
        enum Kind { Literal, Any, Set, Never } kind;
        std::uint32_t character = 0;
        Bytes set = nullptr;  // a GLOB set: its text after the '['
        std::size_t work = 1;  // what comparing one character with it costs: a set's length
    };
    std::vector<std::vector<Token>> pieces{1};
    bool opensWithAny = false, endsWithAny = false;
};

struct Wildcards {
    std::uint32_t all, one, other;  // other: LIKE's escape, GLOB's '['
    bool glob;
};

// The pattern read as SQLite's patternCompare reads it.
Pattern readPattern(Bytes at, const Wildcards& w) {
    Pattern pattern;
    bool first = true;
    while (*at != '\0') {
        const std::uint32_t c = readCharacter(at);
        if (w.all != 0 && c == w.all) {
            if (first) pattern.opensWithAny = true;
            if (!pattern.pieces.back().empty()) pattern.pieces.emplace_back();
            pattern.endsWithAny = true;
            first = false;
            continue;
        }
        first = false;
        pattern.endsWithAny = false;
        Pattern::Token token{Pattern::Token::Literal, c};
        if (c == w.other && c != 0) {
            if (!w.glob) {
                token.character = *at == '\0' ? 0 : readCharacter(at);
                if (token.character == 0) token.kind = Pattern::Token::Never;
            } else {
                token.kind = Pattern::Token::Set;
                token.set = at;
                // The set ends at the first ']' that is not its first character; without one
                // nothing matches.
                std::uint32_t s = *at == '\0' ? 0 : readCharacter(at);
                if (s == '^') s = *at == '\0' ? 0 : readCharacter(at);
                if (s == ']') s = *at == '\0' ? 0 : readCharacter(at);
                while (s != 0 && s != ']') s = *at == '\0' ? 0 : readCharacter(at);
                if (s == 0) token.kind = Pattern::Token::Never;
                token.work = static_cast<std::size_t>(at - token.set) + 1;
            }
        } else if (w.one != 0 && c == w.one) {
            token.kind = Pattern::Token::Any;
        }
        pattern.pieces.back().push_back(token);
    }
    return pattern;
}

// Whether the character is in the GLOB set, read as SQLite reads it.
bool inSet(std::uint32_t c, Bytes at) {
    std::uint32_t priorC = 0;
    bool seen = false, invert = false;
    std::uint32_t c2 = readCharacter(at);
    if (c2 == '^') {
        invert = true;
        c2 = readCharacter(at);
    }
    if (c2 == ']') {
        if (c == ']') seen = true;
        c2 = readCharacter(at);
    }
    while (c2 != 0 && c2 != ']') {
        if (c2 == '-' && at[0] != ']' && at[0] != 0 && priorC > 0) {
            c2 = readCharacter(at);
            if (c >= priorC && c <= c2) seen = true;
            priorC = 0;
        } else {
            if (c == c2) seen = true;
            priorC = c2;
        }
        c2 = readCharacter(at);
    }
    return seen != invert;
}

// Whether the piece matches the text at `at`; if so `at` is moved past it.
bool matchPiece(const std::vector<Pattern::Token>& piece, Bytes& at, Work& work, bool& stop) {
    Bytes here = at;
    for (const Pattern::Token& token : piece) {
        if (!work.add(token.work)) {
            stop = true;
            return false;
        }
        if (*here == '\0' || token.kind == Pattern::Token::Never) return false;
        const std::uint32_t c = readCharacter(here);
        if (token.kind == Pattern::Token::Literal && c != token.character) return false;
        if (token.kind == Pattern::Token::Set && !inSet(c, token.set)) return false;
    }
    at = here;
    return true;
}

// 1 when the text matches the pattern, 0 when not, -1 when the statement is to stop.
int matches(const Pattern& pattern, Bytes text, Work& work) {
    bool stop = false;
    const auto& pieces = pattern.pieces;
    const std::size_t last = pieces.size() - 1;
    Bytes at = text;
    std::size_t next = 0;
    if (!pattern.opensWithAny) {
        if (!matchPiece(pieces[0], at, work, stop)) return stop ? -1 : 0;
        if (pieces.size() == 1 && !pattern.endsWithAny) return *at == '\0' ? 1 : 0;
        next = 1;
    }
    const std::size_t middleEnd = pattern.endsWithAny ? pieces.size() : last;
    for (; next < middleEnd; ++next) {
        for (Bytes start = at;; ) {
            Bytes end = start;
            if (matchPiece(pieces[next], end, work, stop)) {
                at = end;
                break;
            }
            if (stop) return -1;
            if (*start == '\0') return 0;
            readCharacter(start);
        }
    }
    if (pattern.endsWithAny || next > last) return 1;
    // The last piece ends at the text's end: it begins as many characters before it as it holds.
    const std::size_t length = pieces[last].size();
    std::vector<Bytes> starts(length + 1);
    std::size_t count = 0;
    for (Bytes scan = at;; ++count) {
        starts[count % (length + 1)] = scan;
        if (*scan == '\0') break;
        readCharacter(scan);
        if (!work.add(1)) return -1;
    }
    if (count < length) return 0;
    Bytes start = starts[(count - length) % (length + 1)];
    if (!matchPiece(pieces[last], start, work, stop)) return stop ? -1 : 0;
    return *start == '\0' ? 1 : 0;
}

// A pattern read once, over a copy of its text that it points into.
struct KeptPattern {
    std::string text;
    Wildcards wildcards;
    Pattern pattern;
    KeptPattern(Bytes from, const Wildcards& w)
        : text(reinterpret_cast<const char*>(from)), wildcards(w),
          pattern(readPattern(reinterpret_cast<Bytes>(text.c_str()), w)) {}
    KeptPattern(const KeptPattern&) = delete;
    KeptPattern& operator=(const KeptPattern&) = delete;
    bool sameWildcards(const Wildcards& w) const {
        return w.all == wildcards.all && w.one == wildcards.one && w.other == wildcards.other;
    }
};

// like(P, X[, E]) and glob(P, X): whether X matches P; NULL when any is NULL.
template <bool Glob>
void like(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // As the library was built: a blob then matches no pattern, and is no pattern.
    static const bool blobsNeverMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
    if (blobsNeverMatch && (sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB))
        return sqlite3_result_int(context, 0);
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    if (patternBytes > sqlite3_limit(self(context).db(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))
        return sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
    Wildcards w = Glob ? Wildcards{'*', '?', '[', true} : Wildcards{'%', '_', 0, false};
    if (argc == 3) {
        Bytes escape = sqlite3_value_text(argv[2]);
        if (escape == nullptr) return;
        std::size_t characters = 0;
        for (Bytes at = escape; *at != '\0'; ++characters)
            if (*at++ >= 0xc0)
                while (continuation(*at)) ++at;
        if (characters != 1) return sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
        w.other = readCharacter(escape);
        if (w.other == w.all) w.all = 0;
        if (w.other == w.one) w.one = 0;
    }
    const Bytes pattern = sqlite3_value_text(argv[0]);
    const Bytes text = sqlite3_value_text(argv[1]);
    if (pattern == nullptr || text == nullptr) return;
    // A pattern that stays the same from row to row (a literal, a parameter) is read once: SQLite
    // keeps what is set on an argument only while its value is a constant of the statement.
    const auto* kept = static_cast<const KeptPattern*>(sqlite3_get_auxdata(context, 0));
    if (kept == nullptr || !kept->sameWildcards(w)) {
        sqlite3_set_auxdata(context, 0, new KeptPattern(pattern, w), [](void* p) { delete static_cast<KeptPattern*>(p); });
        kept = static_cast<const KeptPattern*>(sqlite3_get_auxdata(context, 0));
    }
    Work work(context);
    const int result = kept != nullptr ? matches(kept->pattern, text, work) : matches(readPattern(pattern, w), text, work);
    if (result >= 0) sqlite3_result_int(context, result);
}

// The members of the objects in a JSON text, at every depth: its colons outside its strings.
std::uint64_t jsonMembers(sqlite3_value* value) {
    const auto* at = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (at == nullptr) return 0;
    std::uint64_t members = 0;
    for (bool inString = false; *at != '\0'; ++at) {
        if (inString && *at == '\\' && at[1] != '\0') ++at;
        else if (*at == '"') inString = !inString;
        else if (!inString && *at == ':') ++members;
    }
    return members;
}

// json_patch(T, P): SQLite's own merge, which looks each key of P up among the keys of T's object
// at the same place one by one, those it has added from P included: at most (T's members + P's) ×
// P's members comparisons, whatever their depth. Done by the built-in on a session of its own in
// memory when that is within kMostMergeWork (about a second), refused otherwise.
constexpr double kMostMergeWork = 2.5e8;
void jsonPatch(sqlite3_context* context, int, sqlite3_value** argv) {
    if (!jsonTextsFit(context, "json_patch()", 2, argv)) return;
    const auto target = static_cast<double>(jsonMembers(argv[0])), patch = static_cast<double>(jsonMembers(argv[1]));
    if ((target + patch) * patch > kMostMergeWork)
        return sqlite3_result_error(context, "json_patch() 的两个值太大：合并它们的工作量超过了服务器允许的限度", -1);
    sqlite3_stmt* merge = self(context).builtin("select json_patch(?1, ?2)");
    if (merge == nullptr) return sqlite3_result_error_nomem(context);
    for (int i = 0; i < 2; ++i) bindArgument(merge, i + 1, argv[i]);
    resultOfBuiltin(context, merge);
}

}  // namespace

sqlite3* SqliteBoundedFunctions::builtins() {
    if (own_ == nullptr) {
        if (sqlite3_open_v2(":memory:", &own_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(own_);
            own_ = nullptr;
            return nullptr;
        }
        registerJsonValue(own_);
    }
    sqlite3_limit(own_, SQLITE_LIMIT_LENGTH, sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1));
    return own_;
}

sqlite3_stmt* SqliteBoundedFunctions::builtin(const std::string& sql) {
    sqlite3* own = builtins();
    if (own == nullptr) return nullptr;
    // A statement per shape of call (a function, its count of arguments, which are JSON values):
    // the shapes a client's texts can make are many, so the kept ones are let go past a few
    // dozen. None is in use here: each is reset as soon as its call has its result.
    if (builtins_.size() >= kKeptBuiltins && builtins_.count(sql) == 0) {
        for (auto& [text, kept] : builtins_) sqlite3_finalize(kept);
        builtins_.clear();
    }
    sqlite3_stmt*& stmt = builtins_[sql];
    if (stmt == nullptr && sqlite3_prepare_v3(own, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    return stmt;
}

SqliteBoundedFunctions::~SqliteBoundedFunctions() {
    for (auto& [sql, stmt] : builtins_) sqlite3_finalize(stmt);
    sqlite3_close_v2(own_);
}

SqliteBoundedFunctions::SqliteBoundedFunctions(sqlite3* db, Stopped stopped, void* owner)
    : db_(db), stopped_(stopped), owner_(owner) {
    const struct {
        const char* name;
        int arguments;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {
        {"instr", 2, instr},   {"replace", 3, replace}, {"trim", 2, trim<3>},         {"ltrim", 2, trim<1>},
        {"rtrim", 2, trim<2>}, {"glob", 2, like<true>}, {"json_patch", 2, jsonPatch},
    };
    for (const auto& f : functions) sqlite3_create_function(db_, f.name, f.arguments, kFlags, this, f.call, nullptr, nullptr);
    registerBoundedJson(db_, this);
    registerLike();
}

bool SqliteBoundedFunctions::registerLike() {
    for (int arguments : {2, 3})
        if (sqlite3_create_function(db_, "like", arguments, kFlags, this, like<false>, nullptr, nullptr) != SQLITE_OK)
            return false;
    return true;
}

}  // namespace orvex::ado
