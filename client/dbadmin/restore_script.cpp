/*
 * Reads the text pg_restore writes, one line at a time through a ScriptLines callback, and hands
 * on only the parts the restore uses. ReadRestoreScript passes each "COPY public…" line, with a
 * reader for its rows, to steps.copy, and each setval to steps.sequence. It skips blank lines,
 * comments and the preamble, and throws ForeignScriptText for any other line. ReadDefinitionScript
 * groups the definitions text by its "-- Name:" headings and feeds every other line to one
 * StatementSplitter. The splitter keeps its quote, dollar-quote and comment state from line to
 * line, so a statement may span several lines.
 */
#include "client/dbadmin/restore_script.h"

#include <cctype>
#include <charconv>
#include <regex>
#include <set>
#include <string_view>

#include "client/dbadmin/database_admin.h"

namespace orvex::client {
namespace {

// The lines pg_restore writes itself before (and between) a backup's entries, whatever the file
// holds: taken as they stand, never run.
bool isPreamble(std::string_view line) {
    // Lines are matched whole and exactly, so a variant with other spacing, another value or a
    // trailing \r is not preamble and gets refused.
    static const std::set<std::string_view> known{
        "SET statement_timeout = 0;",
        "SET lock_timeout = 0;",
        "SET idle_in_transaction_session_timeout = 0;",
        "SET transaction_timeout = 0;",
        "SET client_encoding = 'UTF8';",
        "SET standard_conforming_strings = on;",
        "SELECT pg_catalog.set_config('search_path', '', false);",
        "SET check_function_bodies = false;",
        "SET xmloption = content;",
        "SET client_min_messages = warning;",
        "SET row_security = off;",
        "SET default_tablespace = '';",
        "SET default_table_access_method = heap;",
        "SET default_with_oids = false;",
    };
    if (known.contains(line)) return true;
    // The marks pg_restore puts around its script for psql (a key of letters and digits).
    for (std::string_view mark : {"\\restrict ", "\\unrestrict "}) {
        // Only the mark the line starts with is checked: "\\restrict ab12" passes, while
        // "\\restrict " (empty key) and "\\restrict a-b" fail.
        if (!line.starts_with(mark)) continue;
        const std::string_view key = line.substr(mark.size());
        return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    }
    return false;
}

bool isBlankOrComment(std::string_view line) {
    // An empty or whitespace-only line counts as blank, and a comment may be indented.
    const auto first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line.substr(first).starts_with("--");
}

[[noreturn]] void refuse(std::string_view line) {
    // Only the first 80 bytes of the line become the message.
    throw ForeignScriptText(std::string(line.substr(0, 80)));
}

// An identifier as pg_dump writes one: plain (lower case, digits, _) or between double quotes, a
// quote inside doubled. Moves `at` past it; false when there is none.
bool readIdentifier(std::string_view text, std::size_t& at, std::string& name) {
    name.clear();
    // In the quoted form a doubled quote yields one, so "a""b" reads as a"b. With no closing
    // quote, `at` is left as it was and the result is false. An empty "" moves `at` but still
    // returns false.
    if (at < text.size() && text[at] == '"') {
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            if (text[i] != '"') {
                name += text[i];
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '"') {
                name += '"';
                ++i;
                continue;
            }
            at = i + 1;
            return !name.empty();
        }
        return false;
    }
    const std::size_t start = at;
    // The plain form starts with a lowercase letter or _, and digits may follow only after that.
    // "t1x" reads whole, "1t" reads nothing, and an uppercase letter ends it.
    while (at < text.size() && (std::islower(static_cast<unsigned char>(text[at])) || text[at] == '_' ||
                                (at > start && std::isdigit(static_cast<unsigned char>(text[at])))))
        ++at;
    name = std::string(text.substr(start, at - start));
    return !name.empty();
}

bool take(std::string_view text, std::size_t& at, std::string_view word) {
    // substr clamps at the end of the text, so a tail shorter than `word` just compares unequal.
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
}

// "COPY public.<table> (<columns>) FROM stdin;" and nothing else; false for any other text.
bool parseCopy(std::string_view line, ScriptCopy& copy) {
    std::size_t at = 0;
    std::string schema;
    // A quoted "public" also passes, since readIdentifier drops the quotes.
    if (!take(line, at, "COPY ") || !readIdentifier(line, at, schema) || schema != "public" || !take(line, at, ".") ||
        !readIdentifier(line, at, copy.table) || !take(line, at, " ("))
        return false;
    copy.columns.clear();
    for (;;) {
        std::string column;
        if (!readIdentifier(line, at, column)) return false;
        copy.columns.push_back(std::move(column));
        // Columns must be separated by exactly ", ". "(id,name)" stops after id, and the closing
        // take below then fails.
        if (take(line, at, ", ")) continue;
        break;
    }
    // The line must end right after "FROM stdin;"; any trailing text rejects it.
    return take(line, at, ") FROM stdin;") && at == line.size();
}

bool parseSequenceValue(const std::string& line, ScriptSequenceValue& value) {
    // The whole line must match. The sequence name is plain lowercase, and the value has up to 19
    // digits with an optional minus sign.
    static const std::regex setval(R"(^SELECT pg_catalog\.setval\('public\.([a-z_][a-z0-9_]*)', (-?[0-9]{1,19}), (true|false)\);$)");
    std::smatch m;
    if (!std::regex_match(line, m, setval)) return false;
    value.sequence = m[1];
    const std::string number = m[2];
    // A 19-digit value beyond the range of long long, such as 9999999999999999999, fails here, so
    // the line is refused.
    if (std::from_chars(number.data(), number.data() + number.size(), value.value).ec != std::errc()) return false;
    value.called = m[3] == "true";
    return true;
}

}  // namespace

void ReadRestoreScript(const ScriptLines& lines, const ScriptSteps& steps) {
    for (std::string line; lines(line);) {
        if (isBlankOrComment(line) || isPreamble(line)) continue;
        ScriptCopy copy;
        if (parseCopy(line, copy)) {
            bool ended = false;
            // `rows` reads up to the "\\." end mark and returns false from then on without reading
            // further. It refers to `copy` and `ended`, so it is valid only during this iteration.
            const ScriptLines rows = [&](std::string& row) {
                if (ended) return false;
                // This is a BackupFileError, not a ForeignScriptText: the script ended inside a
                // table's rows.
                if (!lines(row)) throw BackupFileError("备份文件中的数据不完整（" + copy.table + "的数据没有结束）");
                ended = row == "\\.";
                return !ended;
            };
            if (steps.copy) steps.copy(copy, rows);
            // Rows the callback left unread, or all rows when steps.copy is empty, are drained
            // here. Otherwise they would reach the outer loop and be refused as statements.
            for (std::string rest; rows(rest);) {
            }
            continue;
        }
        ScriptSequenceValue value;
        if (parseSequenceValue(line, value)) {
            if (steps.sequence) steps.sequence(value);
            continue;
        }
        // Any line that is not a COPY or setval header, such as another statement or a psql
        // command, ends the read.
        refuse(line);
    }
}

namespace {

// Splits a definitions text into statements at the semicolons outside quotes, dollar quotes and
// comments, leaving the comments out.
class StatementSplitter {
public:
    // Adds a line; completed statements go to `done`.
    void add(const std::string& line, std::vector<std::string>& done) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // The order of checks sets precedence: an open dollar quote, then block comments, then
            // ordinary quotes. Inside each, the other markers count for nothing.
            if (!dollarTag_.empty()) {
                if (line.compare(i, dollarTag_.size(), dollarTag_) == 0) {
                    current_ += dollarTag_;
                    // Combined with the loop's ++i, this moves past the whole closing tag.
                    i += dollarTag_.size() - 1;
                    dollarTag_.clear();
                    continue;
                }
                current_ += c;
                continue;
            }
            if (blockComments_ > 0) {
                if (line.compare(i, 2, "*/") == 0) --blockComments_, ++i;
                else if (line.compare(i, 2, "/*") == 0) ++blockComments_, ++i;
                continue;
            }
            if (quote_ != 0) {
                current_ += c;
                if (escapes_ && c == '\\' && i + 1 < line.size()) current_ += line[++i];
                else if (c == quote_) quote_ = 0;
                continue;
            }
            // A line comment drops the rest of the line only outside quotes and comments.
            if (line.compare(i, 2, "--") == 0) break;
            if (line.compare(i, 2, "/*") == 0) {
                ++blockComments_;
                ++i;
                continue;
            }
            if (c == '\'' || c == '"') {
                // Backslash escapes apply only to E'…' strings. In 'it''s' the first quote closes
                // the string and the next one reopens it.
                escapes_ = c == '\'' && !current_.empty() && (current_.back() == 'E' || current_.back() == 'e');
                quote_ = c;
                current_ += c;
                continue;
            }
            // A $ directly after a letter, digit or _ does not start a dollar quote. "$fn$" or
            // "$$" starts one, and everything up to the same tag, semicolons included, is kept
            // verbatim.
            if (c == '$' && (current_.empty() || !(std::isalnum(static_cast<unsigned char>(current_.back())) || current_.back() == '_'))) {
                std::size_t end = i + 1;
                while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
                if (end < line.size() && line[end] == '$') {
                    dollarTag_ = line.substr(i, end - i + 1);
                    current_ += dollarTag_;
                    i = end;
                    continue;
                }
            }
            if (c == ';') {
                finish(done);
                continue;
            }
            current_ += c;
        }
        // Line breaks are kept only inside a started statement, which also keeps multi-line
        // strings whole.
        if (!current_.empty()) current_ += '\n';
    }
    // What is left: an unfinished statement counts as one.
    void end(std::vector<std::string>& done) { finish(done); }

private:
    void finish(std::vector<std::string>& done) {
        const auto first = current_.find_first_not_of(" \t\r\n");
        // Whitespace is trimmed, so ";;" or a whitespace-only part yields no statement.
        if (first != std::string::npos) done.push_back(current_.substr(first, current_.find_last_not_of(" \t\r\n") - first + 1));
        current_.clear();
    }

    std::string current_;
    std::string dollarTag_;
    char quote_ = 0;
    bool escapes_ = false;
    int blockComments_ = 0;
};

// The kind an entry's heading names ("-- Name: x; Type: TABLE; Schema: public; Owner: o"); "" for
// any other line.
std::string headingKind(const std::string& line) {
    if (!line.starts_with("-- Name: ")) return {};
    const auto type = line.find("; Type: ");
    const auto schema = line.find("; Schema: ", type == std::string::npos ? 0 : type);
    if (type == std::string::npos || schema == std::string::npos) return {};
    // 8 is the length of "; Type: ". "-- Name: x; Type: TABLE; Schema: public; Owner: o" gives
    // "TABLE".
    return line.substr(type + 8, schema - type - 8);
}

}  // namespace

void ReadDefinitionScript(const ScriptLines& lines,
                          const std::function<void(const std::string&, const std::vector<std::string>&)>& entry) {
    std::string kind;
    StatementSplitter splitter;
    std::vector<std::string> statements;
    // Statements before the first heading throw with the first of them. An entry with no
    // statements still reaches `entry`, with an empty list.
    const auto finishEntry = [&] {
        splitter.end(statements);
        if (!kind.empty()) entry(kind, statements);
        else if (!statements.empty()) refuse(statements.front());
        statements.clear();
    };
    for (std::string line; lines(line);) {
        if (const std::string heading = headingKind(line); !heading.empty()) {
            finishEntry();
            kind = heading;
            continue;
        }
        // Preamble lines are skipped here even between entries. A heading is tested first, so one
        // never reaches the splitter.
        if (isPreamble(line)) continue;
        splitter.add(line, statements);
    }
    finishEntry();
}

}  // namespace orvex::client
