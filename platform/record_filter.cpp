/*
 * Parses a filter text by recursive descent into a flat vector of nodes, then tests rows against
 * it. A field's type is looked up once at parse time and fixes how each comparison reads its
 * cells. matches walks the node tree for one row. select narrows a whole ascending row list node
 * by node, using packed text or number columns when the caller hands them in. The filter keeps no
 * state between calls.
 */
#include "platform/record_filter.h"

#include <cctype>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "platform/codepage.h"

namespace orvex {

// How a comparison reads the cell: the field's type decides once, at parse time.
enum class CellClass : std::uint8_t { Text, Number, Date, Boolean };

// Nodes live in one vector and refer to their children by index. Every child is pushed before its
// parent, so the last node pushed is the root.
struct RecordFilter::Node {
    // And and Or use only left and right; IsNull and NotNull use only field; Compare uses op with
    // number or text; Like uses the pieces.
    enum class Kind : std::uint8_t { And, Or, Compare, Like, IsNull, NotNull } kind = Kind::Compare;
    enum class Op : std::uint8_t { Eq, Ne, Lt, Gt, Le, Ge } op = Op::Eq;
    CellClass cellClass = CellClass::Text;
    // Indexes into the same node vector.
    std::uint32_t left = 0, right = 0;  // And, Or
    std::size_t field = 0;
    double number = 0;                  // Number, Date and Boolean comparisons
    std::string text;                   // Text comparisons
    // LIKE: the pattern's literal pieces between wildcards, and whether it is anchored at each end.
    std::vector<std::string> pieces;
    // Both true means the pattern has no wildcard at that end, so the text must start or end with
    // the outer piece.
    bool anchoredStart = true, anchoredEnd = true;
};

namespace {

using Node = RecordFilter::Node;

// text holds the token's value stripped of its quotes, # marks or brackets, with doubled quotes
// already undone.
struct Token {
    enum class Kind { End, LParen, RParen, Op, Word, Quoted, Date, Number, Bracketed } kind = Kind::End;
    std::string text;
};

// Reads the text through one token of lookahead, appending nodes to the caller's vector. Every
// error throws from fail, so parsing either finishes or abandons the filter.
class Parser {
public:
    Parser(std::string_view text, const std::vector<FieldDef>& fields, std::vector<Node>& nodes)
        : text_(text), fields_(fields), nodes_(nodes) {}

    // Primes the first token; anything left after the outermost OR chain fails, so "a = 1 b" is
    // refused at "b".
    void parse() {
        advance();
        parseOr();
        if (token_.kind != Token::Kind::End) fail("unexpected \"" + token_.text + "\"");
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw RecordsetError("The filter \"" + std::string(text_) + "\" cannot be used: " + why);
    }

    // Bytes of 0x80 and up count as word bytes, so a name written in a multibyte encoding stays
    // one word.
    static bool isWordByte(unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '.' || c == '$' || c >= 0x80;
    }

    // Leaves an End token with empty text once only whitespace remains.
    void advance() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        token_ = Token{};
        if (pos_ >= text_.size()) return;
        const char c = text_[pos_];
        if (c == '(' || c == ')') {
            token_ = {c == '(' ? Token::Kind::LParen : Token::Kind::RParen, std::string(1, c)};
            ++pos_;
        } else if (c == '<' || c == '>' || c == '=') {
            std::string op(1, c);
            ++pos_;
            // Only "<=", ">=" and "<>" are two characters; "=" never joins, so "==" reads as two
            // "=" tokens and then fails as a missing value.
            if (pos_ < text_.size() && c != '=' && (text_[pos_] == '=' || (c == '<' && text_[pos_] == '>')))
                op += text_[pos_++];
            token_ = {Token::Kind::Op, op};
        } else if (c == '\'' || c == '#') {
            token_ = {c == '#' ? Token::Kind::Date : Token::Kind::Quoted, {}};
            ++pos_;
            for (;;) {
                if (pos_ >= text_.size()) fail("a value is not closed with " + std::string(1, c));
                if (text_[pos_] == c) {
                    // Inside single quotes a doubled quote stands for one; between # marks there
                    // is no escape.
                    if (c == '\'' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                        token_.text += '\'';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                token_.text += text_[pos_++];
            }
        } else if (c == '[') {
            // Brackets do not nest: the name is everything up to the first "]", spaces included.
            const std::size_t close = text_.find(']', pos_);
            if (close == std::string_view::npos) fail("a field name is not closed with ]");
            token_ = {Token::Kind::Bracketed, std::string(text_.substr(pos_ + 1, close - pos_ - 1))};
            pos_ = close + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' ||
                   (c == '.' && pos_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
            const std::size_t start = pos_++;
            // The token runs over letters, digits and dots, so "12abc" becomes one token that
            // numberOf later refuses.
            while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
                ++pos_;
            token_ = {Token::Kind::Number, std::string(text_.substr(start, pos_ - start))};
        } else if (isWordByte(static_cast<unsigned char>(c))) {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && isWordByte(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            token_ = {Token::Kind::Word, std::string(text_.substr(start, pos_ - start))};
        } else {
            // Any other character, such as "!" or a double quote, ends parsing.
            fail(std::string("unexpected character \"") + c + "\"");
        }
    }

    bool atKeyword(std::string_view word) const {
        // Keywords are matched without regard to case, and only as bare words; a quoted 'AND' is a
        // value.
        return token_.kind == Token::Kind::Word && codepage::equalsIgnoreCase(token_.text, word);
    }

    std::uint32_t push(Node node) {
        nodes_.push_back(std::move(node));
        return static_cast<std::uint32_t>(nodes_.size() - 1);
    }

    // OR chains are made of AND chains, which is why AND binds tighter.
    std::uint32_t parseOr() { return parseChain("OR", Node::Kind::Or, &Parser::parseAnd); }
    std::uint32_t parseAnd() { return parseChain("AND", Node::Kind::And, &Parser::parseFactor); }

    // operand {keyword operand}, joined from the left.
    std::uint32_t parseChain(const char* keyword, Node::Kind kind, std::uint32_t (Parser::*operand)()) {
        // Joined from the left: "a=1 OR b=2 OR c=3" builds Or(Or(a, b), c).
        std::uint32_t left = (this->*operand)();
        while (atKeyword(keyword)) {
            advance();
            const std::uint32_t right = (this->*operand)();
            Node node;
            node.kind = kind;
            node.left = left;
            node.right = right;
            left = push(std::move(node));
        }
        return left;
    }

    std::uint32_t parseFactor() {
        if (token_.kind == Token::Kind::LParen) {
            advance();
            // A group adds no node of its own; it yields the index of its inner root.
            const std::uint32_t inner = parseOr();
            if (token_.kind != Token::Kind::RParen) fail("a parenthesis is not closed");
            advance();
            return inner;
        }
        return parseComparison();
    }

    static CellClass classOf(AdoType type) {
        // Text types are checked first; the date kinds and Boolean come next, and every other type
        // compares as a number.
        if (isTextType(type)) return CellClass::Text;
        switch (type) {
            case AdoType::adDate: case AdoType::adDBDate: case AdoType::adDBTime: case AdoType::adDBTimeStamp:
                return CellClass::Date;
            case AdoType::adBoolean:
                return CellClass::Boolean;
            default:
                return CellClass::Number;
        }
    }

    double numberOf(const Token& value) const {
        double number = 0;
        const char* begin = value.text.data();
        const char* end = begin + value.text.size();
        // from_chars takes no leading "+", so one is skipped: "+12" reads as 12.
        if (begin != end && *begin == '+') ++begin;
        const auto [stop, error] = std::from_chars(begin, end, number);
        // A date token, an empty or bare sign, or trailing characters (as "12abc" or "-") are
        // refused.
        if (value.kind == Token::Kind::Date || begin == end || error != std::errc() || stop != end)
            fail("\"" + value.text + "\" is no number");
        return number;
    }

    std::uint32_t parseComparison() {
        if (token_.kind != Token::Kind::Word && token_.kind != Token::Kind::Bracketed)
            fail(token_.kind == Token::Kind::End ? "a comparison is missing" : "\"" + token_.text + "\" is no field name");
        // The first field whose name matches without regard to case wins.
        const int field = findField(token_.text);
        if (field < 0) fail("there is no field \"" + token_.text + "\"");
        const FieldDef& def = fields_[static_cast<std::size_t>(field)];
        // Byte arrays have no order to compare by; nor has a field whose values are of several kinds.
        if (isBinaryType(def.type) || def.type == AdoType::adVariant)
            fail("the field \"" + def.name + "\" cannot be compared");
        advance();

        Node node;
        node.field = static_cast<std::size_t>(field);
        node.cellClass = classOf(def.type);
        // LIKE arrives as a word, not an operator token; op then holds the text "LIKE".
        const bool like = atKeyword("LIKE");
        if (!like && token_.kind != Token::Kind::Op) fail("a comparison operator is missing after \"" + def.name + "\"");
        const std::string op = token_.text;
        advance();
        // The value is copied because advance overwrites token_.
        const Token value = token_;
        // atKeyword still looks at the value token here, since advance has not yet run.
        if (value.kind != Token::Kind::Quoted && value.kind != Token::Kind::Date && value.kind != Token::Kind::Number &&
            !atKeyword("NULL") && !atKeyword("TRUE") && !atKeyword("FALSE"))
            fail(value.kind == Token::Kind::End ? "a value is missing" : "\"" + value.text + "\" is no value");
        advance();

        if (value.kind == Token::Kind::Word && codepage::equalsIgnoreCase(value.text, "NULL")) {
            // Only "f = NULL" (IsNull) and "f <> NULL" (NotNull) are allowed; "f LIKE NULL" fails
            // here because op is "LIKE".
            if (op != "=" && op != "<>") fail("NULL can only be compared with = or <>");
            node.kind = op == "=" ? Node::Kind::IsNull : Node::Kind::NotNull;
            return push(std::move(node));
        }
        if (like) {
            node.kind = Node::Kind::Like;
            // A LIKE accepts any value kind as its pattern text (a number token "12" is the
            // pattern "12"), and it is not restricted by the field's type.
            compileLike(value.text, parseEscape(), node);
            return push(std::move(node));
        }
        static const std::pair<const char*, Node::Op> kOps[] = {{"=", Node::Op::Eq}, {"<>", Node::Op::Ne},
                                                                {"<", Node::Op::Lt}, {">", Node::Op::Gt},
                                                                {"<=", Node::Op::Le}, {">=", Node::Op::Ge}};
        bool known = false;
        for (const auto& [word, code] : kOps)
            if (op == word) {
                node.op = code;
                known = true;
            }
        // Nothing here ties op to a value kind, so "f < 'x'" is valid for a text field.
        if (!known) fail("\"" + op + "\" is no comparison operator");

        switch (node.cellClass) {
            case CellClass::Text:
                // A text field keeps the value as written, so "name = 12" compares with the text
                // "12".
                node.text = value.text;
                break;
            case CellClass::Number:
                node.number = numberOf(value);
                break;
            case CellClass::Boolean:
                if (codepage::equalsIgnoreCase(value.text, "true")) node.number = 1;
                else if (codepage::equalsIgnoreCase(value.text, "false")) node.number = 0;
                else node.number = numberOf(value) != 0 ? 1 : 0;
                break;
            case CellClass::Date:
                try {
                    // The date is converted once through Variant and kept as its day count, which
                    // is what leafMatches compares against.
                    node.number = Variant(value.text).toDateTime().days;
                } catch (const VariantError&) {
                    fail("\"" + value.text + "\" is no date");
                }
                break;
        }
        return push(std::move(node));
    }

    int findField(std::string_view name) const {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (codepage::equalsIgnoreCase(fields_[i].name, name)) return static_cast<int>(i);
        // -1 means no such field; parseComparison fails on it.
        return -1;
    }

    // The optional ESCAPE clause after a LIKE pattern: one character in quotes; '\0' without one.
    char parseEscape() {
        // Without ESCAPE, '\0' turns escaping off, since compileLike tests the escape character
        // only when it is not '\0'.
        if (!atKeyword("ESCAPE")) return '\0';
        advance();
        if (token_.kind != Token::Kind::Quoted || token_.text.size() != 1)
            fail("ESCAPE takes one character in quotes");
        const char escape = token_.text[0];
        advance();
        return escape;
    }

    // Splits the pattern at its wildcards; a character after the escape character is taken as it
    // stands, so a pattern can look for "%" and "*" themselves.
    void compileLike(const std::string& pattern, char escape, Node& node) const {
        // Example: "ab%cd*" gives pieces "ab" and "cd", anchored at the start only; with escape
        // '!', "100!%" gives the one piece "100%", anchored at both ends.
        std::string piece;
        bool wildcardFirst = false, wildcardLast = false;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            const char c = pattern[i];
            // The escape test comes before the wildcard test, so even "%" can be the escape
            // character, and then "%%" means a literal "%".
            if (escape != '\0' && c == escape) {
                if (++i == pattern.size()) fail("the LIKE pattern ends with its escape character");
                piece += pattern[i];
                // An escaped last character leaves the pattern anchored at its end.
                wildcardLast = false;
            } else if (c == '%' || c == '*') {
                if (i == 0) wildcardFirst = true;
                // Runs of wildcards leave no empty pieces: "a%%b" gives "a" and "b".
                if (!piece.empty()) node.pieces.push_back(std::move(piece));
                piece.clear();
                wildcardLast = true;
            } else {
                piece += c;
                wildcardLast = false;
            }
        }
        if (!piece.empty()) node.pieces.push_back(std::move(piece));
        // An empty pattern matches the empty text only.
        node.anchoredStart = !wildcardFirst;
        node.anchoredEnd = !wildcardLast;
    }

    std::string_view text_;
    const std::vector<FieldDef>& fields_;
    std::vector<Node>& nodes_;
    std::size_t pos_ = 0;
    Token token_;
};

// Where `piece` (not empty) first occurs in `text` from `from`: memchr for its first byte, then a
// compare, which is much faster than a byte-by-byte search on long texts.
std::size_t findPiece(std::string_view text, std::string_view piece, std::size_t from = 0) {
    while (from + piece.size() <= text.size()) {
        // The memchr length covers only the starts where the whole piece still fits: for text
        // "abcab", piece "ab" and from 1, it scans 3 bytes, starts 1 to 3.
        const void* hit = std::memchr(text.data() + from, piece[0], text.size() - from - piece.size() + 1);
        if (!hit) return std::string_view::npos;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (piece.size() == 1 || std::memcmp(text.data() + at + 1, piece.data() + 1, piece.size() - 1) == 0) return at;
        // After a first-byte hit that fails the compare, the search resumes one byte later.
        from = at + 1;
    }
    return std::string_view::npos;
}

bool likeMatches(const Node& node, std::string_view text) {
    const auto& pieces = node.pieces;
    // No pieces: an all-wildcard pattern matches every text, and an empty pattern matches only the
    // empty text.
    if (pieces.empty()) return !(node.anchoredStart && node.anchoredEnd) || text.empty();
    std::size_t from = 0;
    std::size_t first = 0, last = pieces.size();
    if (node.anchoredStart) {
        // The text must begin with the front piece; the search for the other pieces starts after
        // it.
        if (!text.starts_with(pieces[0])) return false;
        from = pieces[0].size();
        first = 1;
    }
    if (node.anchoredEnd && last > first) {
        // The size test keeps the front and back pieces from overlapping: "ab%ba" refuses "aba",
        // though it starts with "ab" and ends with "ba".
        if (text.size() < from + pieces.back().size() || !text.ends_with(pieces.back())) return false;
        // Cutting the back piece off makes each middle piece fit before it.
        text = text.substr(0, text.size() - pieces.back().size());
        --last;
    } else if (node.anchoredEnd && pieces.size() == 1) {
        // This is reached only when the pattern is anchored at both ends with one piece;
        // starts_with has already held, so equal length means equal text.
        return text.size() == pieces[0].size();  // no wildcard at all: the whole text
    }
    for (std::size_t i = first; i < last; ++i) {
        // Taking the leftmost place of each middle piece in turn is enough: any later place would
        // leave less room for the pieces after it.
        const std::size_t at = findPiece(text, pieces[i], from);
        if (at == std::string_view::npos) return false;
        from = at + pieces[i].size();
    }
    return true;
}

template <class T>
bool compare(Node::Op op, const T& a, const T& b) {
    switch (op) {
        case Node::Op::Eq: return a == b;
        case Node::Op::Ne: return a != b;
        case Node::Op::Lt: return a < b;
        case Node::Op::Gt: return a > b;
        case Node::Op::Le: return a <= b;
        case Node::Op::Ge: return a >= b;
    }
    return false;
}

// Whether one non-null cell passes a comparison node. A cell of a kind the comparison does not
// read (in a field made one of several kinds: a blob, a text among numbers) passes none.
bool leafMatches(const Node& node, const Variant& cell) {
    // Byte arrays pass no comparison, LIKE included.
    if (cell.isByteArray()) return false;
    try {
        if (node.kind == Node::Kind::Like)
            return likeMatches(node, cell.isText() ? std::string_view(cell.text()) : std::string_view(cell.toText()));
        switch (node.cellClass) {
            case CellClass::Text: return compare<std::string_view>(node.op, cell.text(), node.text);
            case CellClass::Date: return compare(node.op, cell.dateTime().days, node.number);
            case CellClass::Boolean: return compare(node.op, cell.boolean() ? 1.0 : 0.0, node.number);
            case CellClass::Number:
                return compare(node.op, cell.isInteger() ? static_cast<double>(cell.integer()) : cell.toDouble(),
                               node.number);
        }
    } catch (const VariantError&) {
        return false;
    }
    return false;
}

// Keeps the rows whose cell passes `test`, compacting in place.
template <class Test>
void keepRows(const Recordset& set, std::size_t field, std::vector<std::uint32_t>& rows, Test test) {
    if (rows.empty()) return;
    // Rows lie far apart in the row-major store: fetch a few ahead so the loop waits less on memory.
    constexpr std::size_t kAhead = 8;
    const std::size_t count = rows.size();
    std::size_t kept = 0;
    // Rows are compacted in place; kept never passes i, so the rows kept stay in their order.
    for (std::size_t i = 0; i < count; ++i) {
        // __builtin_prefetch is only a hint to the CPU; it changes no result.
        if (i + kAhead < count) __builtin_prefetch(&set.cell(rows[i + kAhead], field));
        const std::uint32_t row = rows[i];
        if (test(set.cell(row, field))) rows[kept++] = row;
    }
    rows.resize(kept);
}

}  // namespace

RecordFilter::RecordFilter(std::string_view text, const std::vector<FieldDef>& fields) {
    bool blank = true;
    for (char c : text) blank = blank && std::isspace(static_cast<unsigned char>(c));
    // An empty or all-whitespace text leaves nodes_ empty, which acceptsAll reports and which lets
    // every row pass.
    if (blank) return;
    Parser(text, fields, nodes_).parse();
}

// Defined here, where Node is complete, since the vector of nodes needs it to be destroyed or
// moved.
RecordFilter::~RecordFilter() = default;
RecordFilter::RecordFilter(RecordFilter&&) noexcept = default;
RecordFilter& RecordFilter::operator=(RecordFilter&&) noexcept = default;

bool RecordFilter::matches(const Recordset& set, std::size_t row) const {
    // The root is the last node pushed.
    return nodes_.empty() || evaluate(static_cast<std::uint32_t>(nodes_.size() - 1), set, row);
}

bool RecordFilter::evaluate(std::uint32_t index, const Recordset& set, std::size_t row) const {
    const Node& node = nodes_[index];
    switch (node.kind) {
        // && and || short-circuit, so the right side is not read when the left settles the row.
        case Node::Kind::And: return evaluate(node.left, set, row) && evaluate(node.right, set, row);
        case Node::Kind::Or: return evaluate(node.left, set, row) || evaluate(node.right, set, row);
        default: break;
    }
    const Variant& cell = set.cell(row, node.field);
    if (node.kind == Node::Kind::IsNull) return cell.isNull() || cell.isEmpty();
    if (node.kind == Node::Kind::NotNull) return !(cell.isNull() || cell.isEmpty());
    // Null and Empty cells fail every comparison and LIKE, <> too: "f <> 1" leaves out rows where
    // f is null.
    if (cell.isNull() || cell.isEmpty()) return false;
    return leafMatches(node, cell);
}

std::unique_ptr<RecordFilter::TextColumn> RecordFilter::TextColumn::build(const Recordset& set, std::size_t field) {
    auto column = std::make_unique<TextColumn>();
    const std::size_t rows = set.recordCount();
    // starts gets one entry per row plus a closing one, so text(row) is always bounded by the next
    // row's start.
    column->starts.reserve(rows + 1);
    column->nulls.resize(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        column->starts.push_back(static_cast<std::uint32_t>(column->bytes.size()));
        const std::string* text = set.cell(row, field).textIf();
        // A cell without text (textIf gives null) is marked in nulls and packs no bytes, giving it
        // an empty range.
        if (!text) {
            column->nulls[row] = true;
            continue;
        }
        // If the bytes would pass what 32-bit offsets hold, the whole column is refused and
        // callers read the cells instead.
        if (column->bytes.size() + text->size() > UINT32_MAX) return nullptr;
        column->bytes += *text;
    }
    column->starts.push_back(static_cast<std::uint32_t>(column->bytes.size()));
    return column;
}

std::unique_ptr<RecordFilter::NumberColumn> RecordFilter::NumberColumn::build(const Recordset& set, std::size_t field) {
    auto column = std::make_unique<NumberColumn>();
    const std::size_t rows = set.recordCount();
    column->values.resize(rows);
    column->present.resize(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        const Variant& cell = set.cell(row, field);
        // Null and Empty cells keep present at 0 and value 0.
        if (cell.isNull() || cell.isEmpty()) continue;
        // The value exactly as a comparison of the cell computes it.
        if (cell.isInteger() && cell.type() != VarType::UInt64) column->values[row] = static_cast<double>(cell.integer());
        else if (cell.type() == VarType::Double || cell.type() == VarType::Single) column->values[row] = cell.real();
        else return nullptr;
        column->present[row] = 1;
    }
    return column;
}

void RecordFilter::select(const Recordset& set, std::vector<std::uint32_t>& rows, const TextColumns& columns,
                          const NumberColumns& numbers) const {
    // An empty filter leaves rows as they are.
    if (!nodes_.empty()) narrow(static_cast<std::uint32_t>(nodes_.size() - 1), set, rows, columns, numbers);
}

void RecordFilter::narrow(std::uint32_t index, const Recordset& set, std::vector<std::uint32_t>& rows,
                          const TextColumns& columns, const NumberColumns& numbers) const {
    const Node& node = nodes_[index];
    const auto nullish = [](const Variant& c) { return c.isNull() || c.isEmpty(); };
    switch (node.kind) {
        case Node::Kind::And:
            // The right side runs only over the rows the left side kept.
            narrow(node.left, set, rows, columns, numbers);
            narrow(node.right, set, rows, columns, numbers);
            return;
        case Node::Kind::Or: {
            // Both sides start from the same rows. Their union of two ascending lists stays
            // ascending and has no repeats: {1,2,3,4} narrowed to {1,3} and {3,4} gives {1,3,4}.
            std::vector<std::uint32_t> right = rows;
            narrow(node.left, set, rows, columns, numbers);
            narrow(node.right, set, right, columns, numbers);
            std::vector<std::uint32_t> both;
            both.reserve(rows.size() + right.size());
            std::set_union(rows.begin(), rows.end(), right.begin(), right.end(), std::back_inserter(both));
            rows = std::move(both);
            return;
        }
        case Node::Kind::IsNull:
            keepRows(set, node.field, rows, nullish);
            return;
        case Node::Kind::NotNull:
            keepRows(set, node.field, rows, [&](const Variant& c) { return !nullish(c); });
            return;
        default:
            break;
    }
    // The common shapes get loops of their own: a text containing one piece, and a number compared.
    if (node.kind == Node::Kind::Like && node.pieces.size() == 1 && !node.anchoredStart && !node.anchoredEnd) {
        const std::string_view piece = node.pieces[0];
        // A packed column is used only for text fields, and only when the caller's callback gives
        // one.
        if (const TextColumn* packed = node.cellClass == CellClass::Text && columns ? columns(node.field) : nullptr) {
            // rows is ascending without repeats, so a size equal to the record count means every
            // row is present.
            if (rows.size() == set.recordCount()) {
                // Every row is in question: search the packed bytes once and map each hit to its
                // row, skipping to the next row after a hit; a hit across two texts is no hit.
                std::vector<std::uint32_t> hits;
                const std::string_view all(packed->bytes);
                const auto& starts = packed->starts;
                std::size_t row = 0;
                std::size_t at = findPiece(all, piece);
                while (at != std::string_view::npos) {
                    while (starts[row + 1] <= at) ++row;  // hits only move forward: walk, don't search
                    // A hit that runs past its row's end spans two texts: packed "ab" and "cd"
                    // give "abcd", and "bc" found at 1 passes row 0's end at 2, so the search
                    // retries from 2.
                    if (at + piece.size() <= starts[row + 1]) {
                        hits.push_back(static_cast<std::uint32_t>(row));
                        // After a hit the search jumps to the next row's start, so each row is
                        // listed once.
                        at = findPiece(all, piece, starts[row + 1]);
                    } else {
                        at = findPiece(all, piece, at + 1);
                    }
                }
                // hits come out ascending, as select promises.
                rows = std::move(hits);
                return;
            }
            std::size_t kept = 0;
            for (std::uint32_t row : rows)
                if (!packed->nulls[row] && findPiece(packed->text(row), piece) != std::string_view::npos) rows[kept++] = row;
            rows.resize(kept);
            return;
        }
        if (piece.size() == 1) {
            const char wanted = piece[0];
            keepRows(set, node.field, rows, [&](const Variant& c) {
                // Text cells take a one-byte find; other non-null cells go through leafMatches.
                if (const std::string* text = c.textIf()) return text->find(wanted) != std::string::npos;
                return !nullish(c) && leafMatches(node, c);
            });
            return;
        }
        keepRows(set, node.field, rows, [&](const Variant& c) {
            if (const std::string* text = c.textIf()) return findPiece(*text, piece) != std::string_view::npos;
            return !nullish(c) && leafMatches(node, c);
        });
        return;
    }
    if (node.kind == Node::Kind::Compare && node.cellClass == CellClass::Number && numbers) {
        if (const NumberColumn* column = numbers(node.field)) {
            const double* values = column->values.data();
            const std::uint8_t* present = column->present.data();
            std::size_t kept = 0;
            for (std::uint32_t row : rows)
                if (present[row] && compare(node.op, values[row], node.number)) rows[kept++] = row;
            rows.resize(kept);
            return;
        }
    }
    // Every other comparison reads the cells one by one through leafMatches.
    keepRows(set, node.field, rows, [&](const Variant& c) { return !nullish(c) && leafMatches(node, c); });
}

std::string RecordFilter::quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        // Each quote is doubled: "it's" becomes "'it''s'".
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

}  // namespace orvex
