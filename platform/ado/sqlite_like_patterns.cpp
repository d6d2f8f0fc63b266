#include "platform/ado/sqlite_like_patterns.h"

#include <sqlite3.h>

#include <charconv>
#include <string>
#include <vector>

namespace orvex::ado {
namespace {

struct Token {
    enum Kind { Word, Text, Parameter, Other } kind;
    std::string_view text;  // a Text's without its quotes (doubled quotes still doubled)
};

bool wordCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80;
}

// Skips a quoted run that ends with `close` (doubled, it stands for itself); false when it never ends.
bool skipQuoted(std::string_view sql, std::size_t& at, char close) {
    for (++at; at < sql.size(); ++at) {
        if (sql[at] != close) continue;
        if (at + 1 < sql.size() && sql[at + 1] == close && close != ']') {
            ++at;
            continue;
        }
        ++at;
        return true;
    }
    return false;
}

// The text's tokens as SQLite's tokenizer cuts them, blanks and comments left out; false for a
// text it would not read (an unended quote or comment).
bool tokens(std::string_view sql, std::vector<Token>& out) {
    for (std::size_t at = 0; at < sql.size();) {
        const auto c = static_cast<unsigned char>(sql[at]);
        const std::size_t start = at;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            ++at;
        } else if (sql.substr(at, 2) == "--") {
            at = sql.find('\n', at);
            if (at == std::string_view::npos) at = sql.size();
        } else if (sql.substr(at, 2) == "/*") {
            at = sql.find("*/", at + 2);
            if (at == std::string_view::npos) return true;  // SQLite ends the text there
            at += 2;
        } else if (c == '\'') {
            if (!skipQuoted(sql, at, '\'')) return false;
            out.push_back({Token::Text, sql.substr(start + 1, at - start - 2)});
        } else if (c == '"' || c == '`' || c == '[') {
            if (!skipQuoted(sql, at, c == '[' ? ']' : static_cast<char>(c))) return false;
            out.push_back({Token::Other, sql.substr(start, at - start)});
        } else if ((c == 'x' || c == 'X') && at + 1 < sql.size() && sql[at + 1] == '\'') {
            ++at;
            if (!skipQuoted(sql, at, '\'')) return false;
            out.push_back({Token::Other, sql.substr(start, at - start)});
        } else if (c == '?' || c == ':' || c == '@' || c == '$' || c == '#') {
            for (++at; at < sql.size() && wordCharacter(static_cast<unsigned char>(sql[at])); ++at) {
            }
            out.push_back({Token::Parameter, sql.substr(start, at - start)});
        } else if (wordCharacter(c)) {
            for (++at; at < sql.size() && wordCharacter(static_cast<unsigned char>(sql[at])); ++at) {
            }
            out.push_back({Token::Word, sql.substr(start, at - start)});
        } else {
            ++at;
            out.push_back({Token::Other, sql.substr(start, 1)});
        }
    }
    return true;
}

bool is(const Token& token, const char* word) {
    return token.kind == Token::Word && token.text.size() == std::char_traits<char>::length(word) &&
           sqlite3_strnicmp(token.text.data(), word, static_cast<int>(token.text.size())) == 0;
}

// Whether the token ends the operand before it: what may follow a LIKE's pattern without making
// it part of a longer expression (an operator, COLLATE, a call).
bool endsOperand(const std::vector<Token>& all, std::size_t at) {
    if (at >= all.size()) return true;
    const Token& token = all[at];
    if (token.kind == Token::Other) return token.text == ")" || token.text == "," || token.text == ";";
    for (const char* word : {"and", "or", "then", "when", "else", "end", "order", "group", "having", "limit", "union",
                             "except", "intersect", "window", "where", "as", "join", "left", "right", "full", "inner",
                             "cross", "natural", "returning", "from"})
        if (is(token, word)) return true;
    return false;
}

// The pattern's text as SQLite reads a literal (a doubled quote stands for one).
std::string literalText(std::string_view quoted) {
    std::string text;
    text.reserve(quoted.size());
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        text += quoted[i];
        if (quoted[i] == '\'') ++i;
    }
    return text;
}

// Whether a pattern's only '%'s stand at its end (with '_'s among them), its escape aside.
bool prefixPattern(std::string_view pattern, int escape) {
    bool any = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        if (escape >= 0 && c == escape) {
            if (any) return false;
            ++i;
        } else if (c == '%') {
            any = true;
        } else if (any && c != '_') {
            return false;
        }
    }
    return true;
}

// The pattern's text where the token gives it before the statement runs.
std::optional<std::string> patternOf(const Token& token, const BoundParameter& parameter) {
    if (token.kind == Token::Text) return literalText(token.text);
    if (token.kind != Token::Parameter || token.text.size() < 2 || token.text[0] != '?') return std::nullopt;
    int index = 0;
    const auto [end, error] = std::from_chars(token.text.data() + 1, token.text.data() + token.text.size(), index);
    if (error != std::errc() || end != token.text.data() + token.text.size()) return std::nullopt;
    const Variant* value = parameter ? parameter(index) : nullptr;
    if (value == nullptr) return std::nullopt;
    if (value->isNull() || value->isEmpty()) return std::string();  // NULL matches nothing, at once
    if (!value->isText()) return std::nullopt;
    return value->text();
}

}  // namespace

std::optional<int> likesOfBoundedWork(std::string_view sql, const BoundParameter& parameter) {
    std::vector<Token> all;
    if (!tokens(sql, all)) return std::nullopt;
    int likes = 0;
    for (std::size_t at = 0; at < all.size(); ++at) {
        if (!is(all[at], "like")) continue;
        if (at + 1 >= all.size()) return std::nullopt;
        const std::optional<std::string> pattern = patternOf(all[at + 1], parameter);
        if (!pattern) return std::nullopt;
        std::size_t after = at + 2;
        int escape = -1;
        if (after < all.size() && is(all[after], "escape")) {
            if (after + 1 >= all.size() || all[after + 1].kind != Token::Text) return std::nullopt;
            const std::string escapeText = literalText(all[after + 1].text);
            if (escapeText.size() != 1 || escapeText == "%" || escapeText == "_") return std::nullopt;
            escape = static_cast<unsigned char>(escapeText[0]);
            after += 2;
        }
        if (!endsOperand(all, after) || !prefixPattern(*pattern, escape)) return std::nullopt;
        ++likes;
    }
    return likes;
}

}  // namespace orvex::ado
