#include "platform/ado/client_statements.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/codepage.h"

namespace orvex::ado {
namespace {

// A token of the text as it is written: a word (a quoted name too, without its quotes), a quoted
// text (between its quotes, doubled marks and escapes as written), or one mark.
struct Token {
    enum class Kind { Word, Text, Mark } kind;
    std::string_view raw;
    char mark = 0;         // a quoted text's quote mark, which doubled stands for itself
    bool escapes = false;  // a text written E'...': a backslash takes the next character
};

bool startsWord(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool insideWord(unsigned char c) { return startsWord(c) || (c >= '0' && c <= '9') || c == '$'; }

// Whether the token is the word, written in any case.
bool isWord(const Token& token, std::string_view lower) {
    return token.kind == Token::Kind::Word && codepage::equalsIgnoreCase(token.raw, lower);
}

// A quoted text's value: a doubled mark stands for one; with escapes, a backslash takes the next
// character.
std::string textValue(const Token& token) {
    std::string value;
    for (std::size_t j = 0; j < token.raw.size(); ++j) {
        if (token.escapes && token.raw[j] == '\\' && j + 1 < token.raw.size()) ++j;
        else if (token.mark != 0 && token.raw[j] == token.mark && j + 1 < token.raw.size() && token.raw[j + 1] == token.mark) ++j;
        value += token.raw[j];
    }
    return value;
}

// Reads the text a token at a time, as PostgreSQL cuts it (comments and blanks left out), and
// hands each to `token`; at each statement's end (a semicolon, the text's end) `statement` gets
// that statement's text without its semicolon. Nothing of the text is copied: a statement of
// millions of tokens costs no more than one of a few.
template <typename OnToken, typename OnStatement>
void readStatements(std::string_view sql, OnToken token, OnStatement statement) {
    std::size_t statementStart = 0;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    // The position after a text between quote marks from `at` (the opening mark).
    const auto quotedEnd = [&](std::size_t at, char mark, bool escapes) {
        for (std::size_t j = at + 1; j < n;) {
            if (escapes && sql[j] == '\\' && j + 1 < n) j += 2;
            else if (sql[j] == mark && j + 1 < n && sql[j + 1] == mark) j += 2;
            else if (sql[j] == mark) return j + 1;
            else ++j;
        }
        return n;
    };
    const auto inner = [&](std::size_t open, std::size_t end) {
        const std::size_t close = end > open + 1 && end <= n && sql[end - 1] == sql[open] ? end - 1 : end;
        return sql.substr(open + 1, close - open - 1);
    };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            while (i < n && sql[i] != '\n') ++i;
        } else if (sql.substr(i, 2) == "/*") {
            int depth = 0;
            while (i < n) {
                if (sql.substr(i, 2) == "/*") ++depth, i += 2;
                else if (sql.substr(i, 2) == "*/") {
                    i += 2;
                    if (--depth == 0) break;
                } else ++i;
            }
        } else if (c == '\'' || c == '"') {
            const std::size_t end = quotedEnd(i, static_cast<char>(c), false);
            token(Token{c == '"' ? Token::Kind::Word : Token::Kind::Text, inner(i, end), static_cast<char>(c)});
            i = end;
        } else if (c == '$') {
            // A dollar-quoted body: $tag$ ... $tag$ (a $ and digits is a parameter).
            std::size_t j = i + 1;
            if (j < n && startsWord(static_cast<unsigned char>(sql[j])))
                while (j < n && insideWord(static_cast<unsigned char>(sql[j])) && sql[j] != '$') ++j;
            if (j < n && sql[j] == '$') {
                const std::string_view tag = sql.substr(i, j - i + 1);
                const std::size_t close = sql.find(tag, j + 1);
                const std::size_t end = close == std::string_view::npos ? n : close;
                token(Token{Token::Kind::Text, sql.substr(j + 1, end - j - 1)});
                i = close == std::string_view::npos ? n : close + tag.size();
            } else {
                token(Token{Token::Kind::Mark, sql.substr(i, 1)});
                ++i;
                while (i < n && sql[i] >= '0' && sql[i] <= '9') ++i;
            }
        } else if (startsWord(c)) {
            std::size_t j = i;
            while (j < n && insideWord(static_cast<unsigned char>(sql[j]))) ++j;
            // E'...' (and U&'...', whose escapes need no special reading here) is one text.
            if (j < n && sql[j] == '\'' && j == i + 1 && (c == 'e' || c == 'E')) {
                const std::size_t end = quotedEnd(j, '\'', true);
                token(Token{Token::Kind::Text, inner(j, end), '\'', true});
                i = end;
            } else {
                token(Token{Token::Kind::Word, sql.substr(i, j - i)});
                i = j;
            }
        } else if (c >= '0' && c <= '9') {
            std::size_t j = i;
            while (j < n && (insideWord(static_cast<unsigned char>(sql[j])) || sql[j] == '.')) ++j;
            token(Token{Token::Kind::Mark, sql.substr(i, j - i)});
            i = j;
        } else if (c == ';') {
            statement(sql.substr(statementStart, i - statementStart));
            statementStart = ++i;
        } else {
            token(Token{Token::Kind::Mark, sql.substr(i, 1)});
            ++i;
        }
    }
    statement(sql.substr(statementStart));
}

// What one statement is, read as its tokens come: whether it manages or switches a role, or ends
// the transaction. It keeps its first few words and a little state, however long the statement.
class StatementCheck {
public:
    void add(const Token& token) {
        if (tokens_ < kFirst && token.kind == Token::Kind::Word) first_[tokens_] = lower(token.raw);
        ++tokens_;
        if (isWord(token, "to")) hasTo_ = true;
        // A grant of privileges names what they are on; a grant of roles names none.
        if (!grantSettled_ && tokens_ > 1 && (isWord(token, "on") || isWord(token, "to") || isWord(token, "from"))) {
            grantSettled_ = true;
            grantOfRole_ = !isWord(token, "on");
        }
        // set_config('role', ...) or of session_authorization, anywhere in the statement.
        if (afterSetConfig_ == 2 && token.kind == Token::Kind::Text) {
            const std::string setting = codepage::asciiLower(textValue(token));
            if (setting == "role" || setting == "session_authorization") setsRole_ = true;
        }
        afterSetConfig_ = isWord(token, "set_config")                                         ? 1
                          : afterSetConfig_ == 1 && token.kind == Token::Kind::Mark && token.raw == "(" ? 2
                                                                                                     : 0;
    }
    // Throws the refusal the statement earns, if any.
    void judge() const {
        if (tokens_ == 0) return;
        const auto word = [&](std::size_t at) -> std::string_view { return at < kFirst ? first_[at] : std::string_view(); };
        const std::string_view first = word(0);
        bool role = setsRole_;
        if (first == "create" || first == "alter" || first == "drop") {
            const std::string_view what = word(1);
            role = role || what == "role" || what == "group" || (what == "user" && word(2) != "mapping");
        } else if (first == "grant" || first == "revoke") {
            role = role || !grantSettled_ || grantOfRole_;
        } else if (first == "set") {
            const std::size_t at = word(1) == "session" || word(1) == "local" ? 2 : 1;
            // SET SESSION AUTHORIZATION: "session" is the setting's own first word there.
            role = role || switchesRole(word(at), word(at + 1)) || (at == 2 && word(1) == "session" && word(2) == "authorization");
        } else if (first == "reset") {
            role = role || switchesRole(word(1), word(2));
        }
        if (role) throw AdoError::told(kClientRoleRefused);
        const bool endsTransaction = first == "begin" || first == "commit" || first == "end" || first == "abort" ||
                                     (first == "rollback" && !hasTo_) ||
                                     ((first == "start" || first == "prepare") && word(1) == "transaction");
        if (endsTransaction) throw AdoError::told(kClientTransactionRefused);
    }
    bool empty() const { return tokens_ == 0; }

private:
    static constexpr std::size_t kFirst = 4;
    // A word in lower case; one longer than any word looked for is kept cut (it matches none).
    static std::string lower(std::string_view raw) { return codepage::asciiLower(std::string(raw.substr(0, 32))); }
    static bool switchesRole(std::string_view word, std::string_view next) {
        return word == "role" || word == "session_authorization" || (word == "session" && next == "authorization");
    }
    std::string first_[kFirst];  // the statement's first tokens: the words among them, in lower case
    std::size_t tokens_ = 0;
    bool hasTo_ = false, grantSettled_ = false, grantOfRole_ = false, setsRole_ = false;
    int afterSetConfig_ = 0;  // 1 after the word set_config, 2 after its "("
};

}  // namespace

void refusePostgresClusterStatements(const std::string& sql) {
    StatementCheck check;
    readStatements(
        sql, [&](const Token& token) { check.add(token); },
        [&](std::string_view) {
            check.judge();
            check = StatementCheck();
        });
}

std::vector<std::string> postgresStatementTexts(const std::string& sql) {
    std::vector<std::string> found;
    bool any = false;
    readStatements(
        sql, [&](const Token&) { any = true; },
        [&](std::string_view text) {
            if (any) found.emplace_back(text);
            any = false;
        });
    return found;
}

}  // namespace orvex::ado
