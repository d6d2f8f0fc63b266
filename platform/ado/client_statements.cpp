#include "platform/ado/client_statements.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/codepage.h"

namespace orvex::ado {
namespace {

struct Token {
    enum class Kind { Word, Text, Mark } kind;
    std::string value;  // a word (a quoted name too) in lower case; a text's value; the mark itself
};

bool startsWord(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool insideWord(unsigned char c) { return startsWord(c) || (c >= '0' && c <= '9') || c == '$'; }

// The statements of the text, each as its words, texts and marks; comments and blanks dropped.
// With `texts`, also each statement's own text, its semicolon left out.
std::vector<std::vector<Token>> statementsOf(std::string_view sql, std::vector<std::string_view>* texts = nullptr) {
    std::vector<std::vector<Token>> statements(1);
    std::size_t statementStart = 0;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    const auto add = [&](Token::Kind kind, std::string value) { statements.back().push_back({kind, std::move(value)}); };
    // A text between quote marks from `at` (the opening mark), a doubled mark standing for one;
    // with escapes, a backslash takes the next character. Returns the position after the close.
    const auto quoted = [&](std::size_t at, char mark, bool escapes, std::string& value) {
        std::size_t j = at + 1;
        while (j < n) {
            if (escapes && sql[j] == '\\' && j + 1 < n) {
                value += sql[j + 1];
                j += 2;
            } else if (sql[j] == mark) {
                if (j + 1 < n && sql[j + 1] == mark) {
                    value += mark;
                    j += 2;
                } else {
                    return j + 1;
                }
            } else {
                value += sql[j++];
            }
        }
        return n;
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
        } else if (c == '\'') {
            std::string value;
            i = quoted(i, '\'', false, value);
            add(Token::Kind::Text, std::move(value));
        } else if (c == '"') {
            std::string value;
            i = quoted(i, '"', false, value);
            add(Token::Kind::Word, codepage::asciiLower(value));
        } else if (c == '$') {
            // A dollar-quoted body: $tag$ ... $tag$ (a $ and digits is a parameter).
            std::size_t j = i + 1;
            if (j < n && startsWord(static_cast<unsigned char>(sql[j])))
                while (j < n && insideWord(static_cast<unsigned char>(sql[j])) && sql[j] != '$') ++j;
            if (j < n && sql[j] == '$') {
                const std::string_view tag = sql.substr(i, j - i + 1);
                const std::size_t close = sql.find(tag, j + 1);
                const std::size_t end = close == std::string_view::npos ? n : close;
                add(Token::Kind::Text, std::string(sql.substr(j + 1, end - j - 1)));
                i = close == std::string_view::npos ? n : close + tag.size();
            } else {
                add(Token::Kind::Mark, "$");
                ++i;
                while (i < n && sql[i] >= '0' && sql[i] <= '9') ++i;
            }
        } else if (startsWord(c)) {
            std::size_t j = i;
            while (j < n && insideWord(static_cast<unsigned char>(sql[j]))) ++j;
            std::string word = codepage::asciiLower(std::string(sql.substr(i, j - i)));
            i = j;
            // E'...' (and U&'...', whose escapes need no special reading here) is one text.
            if (i < n && sql[i] == '\'' && word == "e") {
                std::string value;
                i = quoted(i, '\'', true, value);
                add(Token::Kind::Text, std::move(value));
            } else {
                add(Token::Kind::Word, std::move(word));
            }
        } else if (c == ';') {
            if (texts) texts->push_back(sql.substr(statementStart, i - statementStart));
            statements.emplace_back();
            statementStart = ++i;
        } else {
            add(Token::Kind::Mark, std::string(1, static_cast<char>(c)));
            ++i;
        }
    }
    if (texts) texts->push_back(sql.substr(statementStart));
    return statements;
}

bool switchesRole(std::string_view word, std::string_view next) {
    return word == "role" || word == "session_authorization" || (word == "session" && next == "authorization");
}

bool names(std::string_view setting) {
    const std::string lower = codepage::asciiLower(std::string(setting));
    return lower == "role" || lower == "session_authorization";
}

}  // namespace

void refusePostgresClusterStatements(const std::string& sql) {
    for (const std::vector<Token>& statement : statementsOf(sql)) {
        if (statement.empty()) continue;
        const auto word = [&](std::size_t at) -> std::string_view {
            return at < statement.size() && statement[at].kind == Token::Kind::Word ? std::string_view(statement[at].value)
                                                                                     : std::string_view();
        };
        const auto has = [&](std::string_view wanted) {
            for (const Token& token : statement)
                if (token.kind == Token::Kind::Word && token.value == wanted) return true;
            return false;
        };
        const std::string_view first = word(0);
        bool role = false;
        if (first == "create" || first == "alter" || first == "drop") {
            const std::string_view what = word(1);
            role = what == "role" || what == "group" || (what == "user" && word(2) != "mapping");
        } else if (first == "grant" || first == "revoke") {
            // A grant of privileges names what they are on; a grant of roles names none.
            role = true;
            for (std::size_t at = 1; at < statement.size(); ++at) {
                const std::string_view w = word(at);
                if (w == "on") role = false;
                if (w == "on" || w == "to" || w == "from") break;
            }
        } else if (first == "set") {
            const std::size_t at = word(1) == "session" || word(1) == "local" ? 2 : 1;
            // SET SESSION AUTHORIZATION: "session" is the setting's own first word there.
            role = switchesRole(word(at), word(at + 1)) || (at == 2 && word(1) == "session" && word(2) == "authorization");
        } else if (first == "reset") {
            role = switchesRole(word(1), word(2));
        }
        for (std::size_t at = 0; !role && at + 2 < statement.size(); ++at)
            role = word(at) == "set_config" && statement[at + 1].value == "(" &&
                   statement[at + 2].kind == Token::Kind::Text && names(statement[at + 2].value);
        if (role) throw AdoError::told(kClientRoleRefused);

        const bool endsTransaction = first == "begin" || first == "commit" || first == "end" || first == "abort" ||
                                     (first == "rollback" && !has("to")) ||
                                     ((first == "start" || first == "prepare") && word(1) == "transaction");
        if (endsTransaction) throw AdoError::told(kClientTransactionRefused);
    }
}

std::vector<std::string> postgresStatementTexts(const std::string& sql) {
    std::vector<std::string_view> texts;
    const std::vector<std::vector<Token>> statements = statementsOf(sql, &texts);
    std::vector<std::string> found;
    for (std::size_t i = 0; i < statements.size(); ++i)
        if (!statements[i].empty()) found.emplace_back(texts[i]);
    return found;
}

}  // namespace orvex::ado
