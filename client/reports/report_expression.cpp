#include "client/reports/report_expression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "client/controls/quoted_text.h"
#include "client/controls/stored_value_text.h"
#include "platform/formats.h"

namespace {

[[noreturn]] void fail(const QString& message) { throw ExpressionError(message.toStdString()); }

// An amount's units: billionths, so that a decimal of up to nine places (and every currency value
// and 64-bit integer) is held exactly, and a 96-bit decimal's whole part fits in 128 bits with them.
constexpr int kPlaces = ReportValue::kAmountPlaces;
constexpr ExactUnits kPerOne = 1'000'000'000;
// A currency value's ten-thousandths in billionths.
constexpr ExactUnits kPerCurrencyUnit = kPerOne / 10'000;

// The units as a decimal text ("-1234.5"), "." as separator, the fraction's last zeros dropped.
std::string unitsText(ExactUnits units) { return ExactUnitsText(units, kPlaces); }

// A currency value, a 64-bit integer or a decimal in an amount's units. A decimal of more places
// than an amount keeps (past zeros), or of more digits than 128 bits hold with them, is refused:
// a double would keep only some of its digits.
ExactUnits exactUnitsOf(const orvex::Variant& value) {
    if (value.type() == orvex::VarType::Currency) return static_cast<ExactUnits>(value.currency().scaled) * kPerCurrencyUnit;
    if (value.type() == orvex::VarType::UInt64) return static_cast<ExactUnits>(value.unsignedInteger()) * kPerOne;
    if (value.type() != orvex::VarType::Decimal) return static_cast<ExactUnits>(value.integer()) * kPerOne;
    const std::string text = value.decimal().toString();
    const std::size_t point = text.find('.');
    if (point != std::string::npos && text.find_first_not_of('0', point + 1 + static_cast<std::size_t>(kPlaces)) != std::string::npos)
        fail(QStringLiteral("的值 %1 超过 %2 位小数, 报表不能精确计算它").arg(QString::fromStdString(text)).arg(kPlaces));
    ExactUnits units = 0;
    int places = -1;
    for (const char c : text) {
        if (c == '.') {
            places = 0;
            continue;
        }
        if (c < '0' || c > '9' || places == kPlaces) continue;
        units = units * 10 + (c - '0');
        if (places >= 0) ++places;
        if (units > ExactUnits{1} << 120)
            fail(QStringLiteral("的值 %1 太大, 报表不能精确计算它").arg(QString::fromStdString(text)));
    }
    for (places = std::max(places, 0); places < kPlaces; ++places) units *= 10;
    return text.starts_with('-') ? -units : units;
}

// The places an amount's fraction needs (its last zeros dropped).
int placesOf(ExactUnits units) {
    int places = kPlaces;
    for (; places > 0 && units % 10 == 0; --places) units /= 10;
    return places;
}

// An expression, a name or a value inside a message: its bounded beginning.
QString bounded(const QString& text) { return orvex::client::quotedPart(text); }

bool isNameStart(QChar c) { return c.isLetter() || c == '_' || c == '#' || c.unicode() > 127; }
bool isNamePart(QChar c) { return isNameStart(c) || c.isDigit() || c == '#'; }

class Parser {
public:
    // nesting: the levels the enclosing expressions took already ("[...]" inside an expression).
    Parser(const QString& text, TermBudget* budget, int nesting = 0) : s_(text), budget_(budget), nesting_(nesting) {}

    std::unique_ptr<ExprNode> parseAll() {
        auto node = orExpr();
        skip();
        if (i_ < s_.size()) fail(QStringLiteral("表达式 \"%1\" 在位置 %2 处无法识别").arg(bounded(s_)).arg(i_ + 1));
        return node;
    }

private:
    using Node = std::unique_ptr<ExprNode>;

    void skip() {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
    }
    bool peek(const char* token) {
        skip();
        const QString t = QString::fromLatin1(token);
        return s_.mid(i_, t.size()) == t;
    }
    bool accept(const char* token) {
        if (!peek(token)) return false;
        i_ += static_cast<int>(qstrlen(token));
        return true;
    }
    // A word operator (and, or, not), matched without regard to case and not as part of a name.
    bool acceptWord(const char* word) {
        skip();
        const int n = static_cast<int>(qstrlen(word));
        if (s_.mid(i_, n).compare(QLatin1String(word), Qt::CaseInsensitive) != 0) return false;
        if (i_ + n < s_.size() && isNamePart(s_[i_ + n])) return false;
        i_ += n;
        return true;
    }
    void expect(const char* token) {
        if (!accept(token)) fail(QStringLiteral("表达式 \"%1\" 在位置 %2 处缺少 \"%3\"").arg(bounded(s_)).arg(i_ + 1).arg(token));
    }
    // Expressions nest only so deep: a template from the server must not exhaust the stack while it
    // is parsed, computed or freed.
    [[noreturn]] void tooDeep() const {
        fail(QStringLiteral("表达式 \"%1\" 嵌套太深（最多 %2 层）").arg(bounded(s_)).arg(kMaxExpressionDepth));
    }
    struct Nest {
        explicit Nest(Parser& parser) : p(parser) {
            if (++p.nesting_ > kMaxExpressionDepth) p.tooDeep();
        }
        ~Nest() { --p.nesting_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
        Parser& p;
    };
    // Gives the node its height over its arguments; a tree taller than the bound is refused (a
    // long chain "1+1+...+1" grows the tree without nesting the text).
    Node grown(Node n) const {
        int below = 0;
        for (const auto& arg : n->args) below = std::max(below, arg->height);
        n->height = below + 1;
        if (n->height > kMaxExpressionDepth) tooDeep();
        return n;
    }
    // Every node of the tree is a term taken from the report's budget.
    Node make() const {
        if (budget_) budget_->take();
        return std::make_unique<ExprNode>();
    }
    Node binary(ExprNode::Op op, Node a, Node b) const {
        auto n = make();
        n->op = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return grown(std::move(n));
    }
    // Operands of one level of precedence ("a+b-c", "a and b and c") go into one node, computed
    // left to right: a long sum nests nothing, so its tree is no taller than its deepest operand
    // and the bound counts nesting, not terms.
    class Chain {
    public:
        Chain(const Parser& parser, Node first) : parser_(parser), node_(std::move(first)) {}
        void add(ExprNode::Op op, Node operand) {
            if (!chained_) {
                auto n = parser_.make();
                n->op = op;
                n->args.push_back(std::move(node_));
                node_ = std::move(n);
                chained_ = true;
            }
            node_->steps.push_back(op);
            node_->args.push_back(std::move(operand));
        }
        Node done() { return chained_ ? parser_.grown(std::move(node_)) : std::move(node_); }

    private:
        const Parser& parser_;
        Node node_;
        bool chained_ = false;
    };

    Node orExpr() {
        const Nest nest(*this);
        Chain chain(*this, andExpr());
        while (acceptWord("or")) chain.add(ExprNode::Or, andExpr());
        return chain.done();
    }
    Node andExpr() {
        Chain chain(*this, comparison());
        while (acceptWord("and")) chain.add(ExprNode::And, comparison());
        return chain.done();
    }
    Node comparison() {
        Node left = additive();
        static const std::pair<const char*, ExprNode::Op> ops[] = {
            {"<>", ExprNode::Ne}, {"<=", ExprNode::Le}, {">=", ExprNode::Ge},
            {"=", ExprNode::Eq},  {"<", ExprNode::Lt},  {">", ExprNode::Gt}};
        for (const auto& [token, op] : ops)
            if (accept(token)) return binary(op, std::move(left), additive());
        return left;
    }
    Node additive() {
        Chain chain(*this, term());
        for (;;) {
            if (accept("+")) chain.add(ExprNode::Add, term());
            else if (accept("-")) chain.add(ExprNode::Sub, term());
            else return chain.done();
        }
    }
    Node term() {
        Chain chain(*this, unary());
        for (;;) {
            if (accept("*")) chain.add(ExprNode::Mul, unary());
            else if (accept("/")) chain.add(ExprNode::Div, unary());
            else return chain.done();
        }
    }
    Node unary() {
        if (accept("-") || acceptWord("not")) {
            const bool negate = s_[i_ - 1] == '-';
            const Nest nest(*this);
            auto n = make();
            n->op = negate ? ExprNode::Neg : ExprNode::Not;
            n->args.push_back(unary());
            return grown(std::move(n));
        }
        return primary();
    }
    QString quoted(QChar quote) {
        QString text;
        ++i_;
        for (;;) {
            if (i_ >= s_.size()) fail(QStringLiteral("表达式 \"%1\" 中的文字没有结束").arg(bounded(s_)));
            if (s_[i_] == quote) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == quote) {
                    text += quote;
                    i_ += 2;
                    continue;
                }
                ++i_;
                return text;
            }
            text += s_[i_++];
        }
    }
    Node primary() {
        skip();
        if (i_ >= s_.size()) fail(QStringLiteral("表达式 \"%1\" 不完整").arg(bounded(s_)));
        const QChar c = s_[i_];
        if (c == '(') {
            ++i_;
            Node inner = orExpr();
            expect(")");
            return inner;
        }
        if (c == '[') {  // a nested "[...]" reads as its content
            int depth = 0, start = i_ + 1;
            for (; i_ < s_.size(); ++i_) {
                if (s_[i_] == '[') ++depth;
                else if (s_[i_] == ']' && --depth == 0) break;
            }
            if (i_ >= s_.size()) fail(QStringLiteral("表达式 \"%1\" 中的 \"[\" 没有结束").arg(bounded(s_)));
            const QString inner = s_.mid(start, i_ - start);
            ++i_;
            return parseBracket(inner, budget_, nesting_);
        }
        auto n = make();
        if (c == '\'') {
            n->constant = ReportValue::ofText(quoted('\''));
            return n;
        }
        if (c == '"') {
            n->op = ExprNode::Field;
            n->name = quoted('"');
            return n;
        }
        if (c.isDigit() || (c == '.' && i_ + 1 < s_.size() && s_[i_ + 1].isDigit())) {
            const int start = i_;
            while (i_ < s_.size() && (s_[i_].isDigit() || s_[i_] == '.')) ++i_;
            bool ok = false;
            const double v = s_.mid(start, i_ - start).toDouble(&ok);
            if (!ok) fail(QStringLiteral("表达式 \"%1\" 中的数字 \"%2\" 无效").arg(bounded(s_), bounded(s_.mid(start, i_ - start))));
            n->constant = ReportValue::ofNumber(v);
            return n;
        }
        if (!isNameStart(c)) fail(QStringLiteral("表达式 \"%1\" 在位置 %2 处无法识别").arg(bounded(s_)).arg(i_ + 1));
        const int start = i_;
        while (i_ < s_.size() && isNamePart(s_[i_])) ++i_;
        const QString word = s_.mid(start, i_ - start);
        if (i_ < s_.size() && s_[i_] == '.' && i_ + 1 < s_.size() && (s_[i_ + 1] == '"' || isNameStart(s_[i_ + 1]))) {
            ++i_;
            n->op = ExprNode::Field;
            n->dataSet = word;
            if (s_[i_] == '"') {
                n->name = quoted('"');
            } else {
                const int fieldStart = i_;
                while (i_ < s_.size() && isNamePart(s_[i_])) ++i_;
                n->name = s_.mid(fieldStart, i_ - fieldStart);
            }
            return n;
        }
        if (peek("(")) {
            accept("(");
            const QString function = word.toUpper();
            n->op = ExprNode::Call;
            for (const Aggregate kind : {Aggregate::Sum, Aggregate::Count, Aggregate::Avg, Aggregate::Min, Aggregate::Max})
                if (function == QLatin1String(aggregateName(kind))) {
                    n->op = ExprNode::Agg;
                    n->aggregate = kind;
                }
            n->name = function;
            if (!accept(")")) {
                do n->args.push_back(orExpr());
                while (accept(","));
                expect(")");
            }
            checkCall(*n);
            return grown(std::move(n));
        }
        n->op = ExprNode::Name;
        n->name = word;
        return n;
    }
    void checkCall(const ExprNode& n) {
        const std::size_t count = n.args.size();
        bool ok = false;
        if (n.op == ExprNode::Agg) ok = n.aggregate == Aggregate::Count ? count <= 1 : count == 1;
        else if (n.name == "IIF") ok = count == 3;
        else if (n.name == "FORMATFLOAT" || n.name == "FORMATDATETIME") ok = count == 2;
        else if (n.name == "TRIM" || n.name == "UPPERCASE" || n.name == "LOWERCASE" || n.name == "STR") ok = count == 1;
        else fail(QStringLiteral("表达式 \"%1\" 中的函数 %2 不存在").arg(bounded(s_), bounded(n.name)));
        if (!ok) fail(QStringLiteral("表达式 \"%1\" 中的函数 %2 的参数个数不对").arg(bounded(s_), bounded(n.name)));
    }

    const QString& s_;
    TermBudget* budget_;
    int i_ = 0;
    int nesting_ = 0;

public:
    // A bracket's content: a name standing alone (system variables such as "行 through#" hold
    // spaces) or an expression.
    static Node parseBracket(const QString& content, TermBudget* budget, int nesting = 0) {
        const QString trimmed = content.trimmed();
        bool plainName = !trimmed.isEmpty() && !trimmed.contains('"') && !trimmed.contains('\'');
        for (QChar c : trimmed)
            if (!(isNamePart(c) || c == ' ')) plainName = false;
        if (plainName && trimmed.contains(' ')) {
            if (budget) budget->take();
            auto n = std::make_unique<ExprNode>();
            n->op = ExprNode::Name;
            n->name = trimmed;
            return n;
        }
        return Parser(content, budget, nesting).parseAll();
    }
};

double asNumber(const ReportValue& v) { return v.toNumber(); }

int compare(const ReportValue& a, const ReportValue& b) {
    if (a.kind == ReportValue::Amount || b.kind == ReportValue::Amount) {
        const auto x = a.exactUnits(), y = b.exactUnits();
        if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
    }
    const bool aText = a.kind == ReportValue::Text, bText = b.kind == ReportValue::Text;
    if (aText && bText) return QString::compare(a.text, b.text);
    if (aText || bText) {
        bool ok = false;
        const double other = (aText ? a.text : b.text).toDouble(&ok);
        if (!ok) return QString::compare(a.toText(), b.toText());
        const double x = aText ? other : a.number, y = bText ? other : b.number;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

}  // namespace

ReportValue ReportValue::ofAmount(ExactUnits units) {
    const std::string text = unitsText(units);
    double nearest = 0;
    std::from_chars(text.data(), text.data() + text.size(), nearest);
    return {Amount, nearest, {}, units};
}

ReportValue ReportValue::ofVariant(const orvex::Variant& value, bool textField, bool booleanField) {
    using orvex::VarType;
    if (value.isNull() || value.isEmpty()) return textField ? ofText({}) : booleanField ? ofBool(false) : ofNumber(0);
    if (const std::string* t = value.textIf()) return ofText(QString::fromStdString(*t));
    // A currency value, a decimal and a 64-bit integer (which a double would round past 2^53) keep
    // every digit they have.
    if (value.type() == VarType::Currency || value.type() == VarType::Decimal || value.type() == VarType::Int64 ||
        value.type() == VarType::UInt64)
        return ofAmount(exactUnitsOf(value));
    switch (value.type()) {
        case VarType::Boolean: return ofBool(value.boolean());
        case VarType::Date: return ofDate(value.dateTime().days);
        // A byte array (SQLite keeps one in any column) prints as the windows name it.
        case VarType::ByteArray: return ofText(QString::fromStdString(orvex::client::StoredValueText(value)));
        case VarType::Dispatch: return ofText({});
        default:
            try {
                return ofNumber(value.toDouble());
            } catch (const orvex::VariantError&) {
                return ofText(QString::fromStdString(value.toText()));
            }
    }
}

QString ReportValue::toText() const {
    switch (kind) {
        case Null: return {};
        case Text: return text;
        case Boolean: return number != 0 ? QStringLiteral("True") : QStringLiteral("False");
        case Date: {
            const orvex::DateTime d{number};
            return QString::fromStdString(number == std::floor(number) ? orvex::formats::formatDate(d)
                                                                        : orvex::formats::formatDateTime(d));
        }
        case Amount: return QString::fromStdString(unitsText(units));
        case Number:
            if (std::fabs(number) < 1e15 && number == std::floor(number)) return QString::number(static_cast<long long>(number));
            return QString::fromStdString(orvex::formats::formatFloat(number));
    }
    return {};
}

double ReportValue::toNumber() const {
    if (kind != Text) return number;
    if (text.trimmed().isEmpty()) return 0;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) fail(QStringLiteral("\"%1\" 不是数字").arg(bounded(text)));
    return v;
}

bool ReportValue::toBool() const {
    if (kind == Text) return !text.isEmpty() && text.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    if (kind == Amount) return units != 0;
    return number != 0;
}

namespace {

// A real as the decimal its shortest text writes, in an amount's units: 0.1 is 100000000 units;
// 0.0000000001, and a real too large for any amount, are none.
std::optional<ExactUnits> unitsOfReal(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e28 || (value != 0 && std::fabs(value) < 1e-9)) return std::nullopt;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    if (written.ec != std::errc()) return std::nullopt;
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t dot = text.find('.');
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (fraction.size() > static_cast<std::size_t>(kPlaces)) return std::nullopt;
    ExactUnits units = 0;
    for (const char c : text.substr(0, dot)) units = units * 10 + (c - '0');
    for (std::size_t i = 0; i < static_cast<std::size_t>(kPlaces); ++i) units = units * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    return value < 0 ? -units : units;
}

[[noreturn]] void amountOutOfRange() { fail(QStringLiteral("金额的计算超出范围")); }

ExactUnits negated(ExactUnits units) {
    ExactUnits result = 0;
    if (__builtin_sub_overflow(ExactUnits{0}, units, &result)) amountOutOfRange();
    return result;
}

}  // namespace

std::optional<ExactUnits> ReportValue::exactUnits() const {
    switch (kind) {
        case Amount: return units;
        case Null: return 0;
        case Number: return unitsOfReal(number);
        default: return std::nullopt;
    }
}

const char* aggregateName(Aggregate kind) {
    switch (kind) {
        case Aggregate::Sum: return "SUM";
        case Aggregate::Count: return "COUNT";
        case Aggregate::Avg: return "AVG";
        case Aggregate::Min: return "MIN";
        case Aggregate::Max: return "MAX";
    }
    return "";
}

void AggregateResult::add(const ReportValue& value) {
    const double real = value.toNumber();
    const std::optional<ExactUnits> units = exact_ ? value.exactUnits() : std::nullopt;
    anyAmount_ = anyAmount_ || value.kind == ReportValue::Amount;
    exact_ = exact_ && units.has_value();
    if (exact_) places_ = std::max(places_, placesOf(*units));
    if (count_ == 0) {
        real_ = real;
        if (exact_) units_ = *units;
    } else if (kind_ == Aggregate::Min || kind_ == Aggregate::Max) {
        const bool less = kind_ == Aggregate::Min;
        real_ = less ? std::min(real_, real) : std::max(real_, real);
        if (exact_) units_ = less ? std::min(units_, *units) : std::max(units_, *units);
    } else {
        real_ += real;
        if (exact_ && __builtin_add_overflow(units_, *units, &units_)) amountOutOfRange();
    }
    ++count_;
}

ReportValue AggregateResult::result() const {
    if (kind_ == Aggregate::Count) return ReportValue::ofNumber(static_cast<double>(count_));
    if (!exact_ || !anyAmount_) {
        if (kind_ == Aggregate::Avg) return ReportValue::ofNumber(count_ ? real_ / static_cast<double>(count_) : 0);
        return ReportValue::ofNumber(real_);
    }
    if (kind_ != Aggregate::Avg) return ReportValue::ofAmount(units_);
    // To the places of its finest value (a ten-thousandth at least), half away from zero, as an
    // amount is rounded everywhere in the system.
    ExactUnits step = 1;
    for (int p = places_; p < kPlaces; ++p) step *= 10;
    const ExactUnits divisor = static_cast<ExactUnits>(count_) * step;
    const ExactUnits magnitude = units_ < 0 ? -units_ : units_;
    const ExactUnits average = (magnitude + divisor / 2) / divisor * step;
    return ReportValue::ofAmount(units_ < 0 ? -average : average);
}

namespace {

[[noreturn]] void tooLong() {
    fail(QStringLiteral("表达式的结果过长：一个值最多 %1 个字符").arg(kMaxComputedChars));
}

// An amount with an amount or an exact number: + and - in the amount's units, * when the product
// has nine places or fewer; none otherwise (a quotient, a finer product, an operand of more
// places), which is computed in doubles.
std::optional<ReportValue> exactArithmetic(ExprNode::Op op, const ReportValue& a, const ReportValue& b) {
    if ((a.kind != ReportValue::Amount && b.kind != ReportValue::Amount) || op == ExprNode::Div) return std::nullopt;
    const std::optional<ExactUnits> x = a.exactUnits(), y = b.exactUnits();
    if (!x || !y) return std::nullopt;
    ExactUnits result = 0;
    if (op == ExprNode::Mul) {
        // x * y / kPerOne as x * (y's whole units) + x * (y's fraction) / kPerOne, so that the
        // product of two amounts needs no more than 128 bits beside its result.
        ExactUnits whole = 0, fraction = 0;
        if (__builtin_mul_overflow(*x, *y / kPerOne, &whole) || __builtin_mul_overflow(*x, *y % kPerOne, &fraction))
            amountOutOfRange();
        if (fraction % kPerOne != 0) return std::nullopt;
        result = whole;
        if (__builtin_add_overflow(result, fraction / kPerOne, &result)) amountOutOfRange();
        return ReportValue::ofAmount(result);
    }
    if (op == ExprNode::Add ? __builtin_add_overflow(*x, *y, &result) : __builtin_sub_overflow(*x, *y, &result))
        amountOutOfRange();
    return ReportValue::ofAmount(result);
}

// One step of an arithmetic chain: the value so far with the next operand.
ReportValue arithmetic(ExprNode::Op op, const ReportValue& a, const ReportValue& b) {
    if (op == ExprNode::Add && (a.kind == ReportValue::Text || b.kind == ReportValue::Text)) return ReportValue::ofText(a.toText() + b.toText());
    if (op == ExprNode::Add && a.kind == ReportValue::Date) return ReportValue::ofDate(a.number + b.number);
    if (std::optional<ReportValue> exact = exactArithmetic(op, a, b)) return *std::move(exact);
    switch (op) {
        case ExprNode::Add: return ReportValue::ofNumber(a.number + b.number);
        case ExprNode::Sub: return ReportValue::ofNumber(asNumber(a) - asNumber(b));
        case ExprNode::Mul: return ReportValue::ofNumber(asNumber(a) * asNumber(b));
        default: {
            const double divisor = asNumber(b);
            if (divisor == 0) fail(QStringLiteral("除数为零"));
            return ReportValue::ofNumber(asNumber(a) / divisor);
        }
    }
}

// FORMATFLOAT's number: an amount and a number's text with every digit.
QString formatNumber(const QString& format, const ReportValue& value) {
    if (value.kind == ReportValue::Amount) return formatAmountPattern(format, value.units);
    if (value.kind != ReportValue::Text || value.text.trimmed().isEmpty()) return formatFloatPattern(format, value.toNumber());
    bool ok = false;
    const QString shown = formatNumberText(format, value.text, ok);
    if (!ok) fail(QStringLiteral("\"%1\" 不是数字").arg(bounded(value.text)));
    return shown;
}

}  // namespace

void ExpressionContext::refuseEvaluated() {
    throw ExpressionError(QStringLiteral("报表的计算过多：一次准备最多计算 %1 项(表达式的项数乘以计算的次数)")
                              .arg(kMaxEvaluatedTerms)
                              .toStdString());
}

ReportValue ExprNode::evaluate(ExpressionContext& context) const {
    context.countTerm();
    switch (op) {
        case Constant: return constant;
        case Name: return context.name(*this);
        case Field: return context.field(*this);
        case Neg: {
            const ReportValue value = args[0]->evaluate(context);
            if (value.kind == ReportValue::Amount) return ReportValue::ofAmount(negated(value.units));
            return ReportValue::ofNumber(-asNumber(value));
        }
        case Not: return ReportValue::ofBool(!args[0]->evaluate(context).toBool());
        // A chain of "and" stops at its first false operand, one of "or" at its first true one.
        case And:
            for (const auto& arg : args)
                if (!arg->evaluate(context).toBool()) return ReportValue::ofBool(false);
            return ReportValue::ofBool(true);
        case Or:
            for (const auto& arg : args)
                if (arg->evaluate(context).toBool()) return ReportValue::ofBool(true);
            return ReportValue::ofBool(false);
        case Add: case Sub: case Mul: case Div: {
            // Left to right, as the operators are written; each operand is computed in its turn.
            ReportValue value = args[0]->evaluate(context);
            for (std::size_t i = 1; i < args.size(); ++i) {
                const ReportValue operand = args[i]->evaluate(context);
                if (steps[i - 1] == Add && (value.kind == ReportValue::Text || operand.kind == ReportValue::Text)) {
                    // Texts joined in place, so a long chain of them costs its length, not its square.
                    if (value.kind != ReportValue::Text) value = ReportValue::ofText(value.toText());
                    const QString more = operand.toText();
                    if (value.text.size() + more.size() > kMaxComputedChars) tooLong();
                    value.text += more;
                    continue;
                }
                value = arithmetic(steps[i - 1], value, operand);
            }
            return value;
        }
        case Eq: case Ne: case Lt: case Gt: case Le: case Ge: {
            const int c = compare(args[0]->evaluate(context), args[1]->evaluate(context));
            const bool r = op == Eq ? c == 0 : op == Ne ? c != 0 : op == Lt ? c < 0 : op == Gt ? c > 0 : op == Le ? c <= 0 : c >= 0;
            return ReportValue::ofBool(r);
        }
        case Agg: return context.aggregate(aggregate, args.empty() ? nullptr : args[0].get());
        case Call: {
            if (name == "IIF") return args[0]->evaluate(context).toBool() ? args[1]->evaluate(context) : args[2]->evaluate(context);
            const ReportValue a = args[0]->evaluate(context);
            if (name == "FORMATFLOAT") return ReportValue::ofText(formatNumber(a.toText(), args[1]->evaluate(context)));
            if (name == "FORMATDATETIME") {
                const ReportValue date = args[1]->evaluate(context);
                double days = date.number;
                if (date.kind == ReportValue::Text) {
                    orvex::DateTime parsed;
                    if (!orvex::formats::parseDateTime(date.text.toStdString(), parsed)) fail(QStringLiteral("\"%1\" 不是日期").arg(bounded(date.text)));
                    days = parsed.days;
                }
                return ReportValue::ofText(formatDateTimePattern(a.toText(), days));
            }
            if (name == "TRIM") return ReportValue::ofText(a.toText().trimmed());
            if (name == "UPPERCASE") return ReportValue::ofText(a.toText().toUpper());
            if (name == "LOWERCASE") return ReportValue::ofText(a.toText().toLower());
            return ReportValue::ofText(a.toText());  // STR
        }
    }
    return {};
}

void TermBudget::take() {
    if (--left_ < 0) fail(QStringLiteral("报表的表达式过长：一个报表的表达式最多共 %1 项").arg(kMaxReportTerms));
}

std::unique_ptr<ExprNode> parseExpression(const QString& text, TermBudget* budget) { return Parser(text, budget).parseAll(); }

MemoTemplate::MemoTemplate(const QString& memoText, TermBudget* budget) {
    QString literal;
    for (int i = 0; i < memoText.size();) {
        if (memoText[i] != '[') {
            literal += memoText[i++];
            continue;
        }
        int depth = 0, j = i;
        for (; j < memoText.size(); ++j) {
            if (memoText[j] == '[') ++depth;
            else if (memoText[j] == ']' && --depth == 0) break;
        }
        if (j >= memoText.size()) fail(QStringLiteral("文本 \"%1\" 中的 \"[\" 没有结束").arg(bounded(memoText)));
        if (!literal.isEmpty()) parts_.push_back({std::move(literal), nullptr});
        literal.clear();
        const QString source = memoText.mid(i + 1, j - i - 1);
        parts_.push_back({{}, Parser::parseBracket(source, budget)});
        i = j + 1;
    }
    if (!literal.isEmpty() || parts_.empty()) parts_.push_back({std::move(literal), nullptr});
}

bool MemoTemplate::isReference() const {
    return parts_.size() == 1 && parts_[0].literal.isEmpty() && parts_[0].expr &&
           (parts_[0].expr->op == ExprNode::Name || parts_[0].expr->op == ExprNode::Field);
}

void MemoTemplate::evaluate(ExpressionContext& context, const QString& displayFormat, QString& computed, QString& shown) const {
    computed.clear();
    shown.clear();
    for (const Part& part : parts_) {
        if (!part.expr) {
            computed += part.literal;
            shown += part.literal;
            continue;
        }
        const ReportValue value = part.expr->evaluate(context);
        const QString text = value.toText();
        computed += text;
        shown += displayFormat.isEmpty() ? text : formatValue(value, displayFormat);
        if (computed.size() > kMaxComputedChars || shown.size() > kMaxComputedChars) tooLong();
    }
}

namespace {

// A number format cut into its parts once: the literal texts around the section of digits, and
// what that section asks for.
struct FloatPattern {
    bool digits = false;  // false: the format holds no 0 or #, and is shown as it is
    QString prefix, suffix;
    bool grouped = false;
    int minDecimals = 0, maxDecimals = 0, minInteger = 0;
};

FloatPattern parseFloatPattern(const QString& format) {
    FloatPattern p;
    // The section of digits: from the first 0/# to the last 0/#, with "," and "." inside it.
    int first = -1, last = -1;
    for (int i = 0; i < format.size(); ++i)
        if (format[i] == '0' || format[i] == '#') {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return p;
    while (first > 0 && format[first - 1] == ',') --first;  // ",#0.00" groups thousands too
    const QString pattern = format.mid(first, last - first + 1);
    const int point = pattern.indexOf('.');
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    const QString fraction = point < 0 ? QString() : pattern.mid(point + 1);
    p.digits = true;
    p.prefix = format.left(first);
    p.suffix = format.mid(last + 1);
    p.grouped = integerPart.contains(',');
    p.minDecimals = static_cast<int>(fraction.count('0'));
    p.maxDecimals = p.minDecimals + static_cast<int>(fraction.count('#'));
    p.minInteger = static_cast<int>(integerPart.count('0'));
    return p;
}

// A magnitude's decimal text (digits with at most one point) with exactly the count of decimals,
// rounded half up from the first digit dropped. A real's text is its shortest one that reads back
// as the same double, so 1.005, held as 1.00499999999999989…, gives "1.01"; an amount's is every
// digit it has.
QString roundedDecimals(std::string_view text, int decimals) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));  // inf, nan
    const std::size_t dot = text.find('.');
    std::string digits(text.substr(0, dot));
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    const std::size_t kept = std::min(fraction.size(), static_cast<std::size_t>(decimals));
    digits += fraction.substr(0, kept);
    digits.append(static_cast<std::size_t>(decimals) - kept, '0');
    // The first digit dropped decides: 5 or more is at least half a unit of the last one kept.
    if (fraction.size() > kept && fraction[kept] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) digits.insert(digits.begin(), '1');
        else ++digits[i - 1];
    }
    const std::size_t whole = digits.size() - static_cast<std::size_t>(decimals);
    QString out = QString::fromLatin1(digits.data(), static_cast<qsizetype>(whole));
    if (decimals > 0) out += QLatin1Char('.') + QString::fromLatin1(digits.data() + whole, decimals);
    return out;
}

// The number, given as its sign and its magnitude's decimal text, through the format.
QString formatDecimal(const QString& format, bool negativeSign, std::string_view magnitude) {
    // A report formats every row of a column with one format: it is cut into parts once.
    thread_local QString lastFormat;
    thread_local FloatPattern pattern;
    if (format != lastFormat) {
        pattern = parseFloatPattern(format);
        lastFormat = format;
    }
    if (!pattern.digits) return format;
    const QString digits = roundedDecimals(magnitude, pattern.maxDecimals);
    qsizetype end = digits.size();
    const qsizetype dot = digits.indexOf('.');
    if (pattern.maxDecimals > pattern.minDecimals && dot >= 0) {
        while (end > dot + 1 + pattern.minDecimals && digits[end - 1] == '0') --end;
        if (end == dot + 1) end = dot;
    }
    const qsizetype wholeSize = dot < 0 ? end : dot;
    const QStringView decimals = QStringView(digits).mid(wholeSize, end - wholeSize);
    QStringView whole = QStringView(digits).left(wholeSize);
    if (whole == u"0" && pattern.minInteger == 0) whole = {};
    bool nonZero = false;
    for (QChar c : QStringView(digits).left(end)) nonZero = nonZero || (c >= '1' && c <= '9');
    const bool negative = negativeSign && nonZero;
    const qsizetype padding = std::max<qsizetype>(0, pattern.minInteger - whole.size());
    const qsizetype integerDigits = whole.size() + padding;

    QString out;
    out.reserve(pattern.prefix.size() + 1 + integerDigits * 4 / 3 + decimals.size() + pattern.suffix.size());
    out += pattern.prefix;
    if (negative) out += QLatin1Char('-');
    for (qsizetype i = 0; i < integerDigits; ++i) {
        // A comma before every group of three counted from the right, never in front.
        if (pattern.grouped && i > 0 && (integerDigits - i) % 3 == 0) out += QLatin1Char(',');
        out += i < padding ? QChar('0') : whole[i - padding];
    }
    out += decimals;
    out += pattern.suffix;
    return out;
}

}  // namespace

QString formatFloatPattern(const QString& format, double value) {
    if (format.isEmpty()) return ReportValue::ofNumber(value).toText();
    // Every finite double's shortest fixed text fits: at most 309 whole digits, or 324 decimals.
    char buffer[512];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    return formatDecimal(format, value < 0, std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)));
}

QString formatAmountPattern(const QString& format, ExactUnits units) {
    if (format.isEmpty()) return ReportValue::ofAmount(units).toText();
    const std::string text = unitsText(units);
    return formatDecimal(format, units < 0, std::string_view(text).substr(units < 0 ? 1 : 0));
}

QString formatNumberText(const QString& format, const QString& text, bool& ok) {
    const QString trimmed = text.trimmed();
    // A plain decimal: its digits as they are, the whole part without its leading zeros.
    std::string whole, fraction;
    bool point = false, plain = !trimmed.isEmpty();
    const qsizetype signs = !trimmed.isEmpty() && (trimmed[0] == '-' || trimmed[0] == '+') ? 1 : 0;
    for (qsizetype i = signs; plain && i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c == '.' && !point) point = true;
        else if (c >= '0' && c <= '9') (point ? fraction : whole) += static_cast<char>(c.unicode());
        else plain = false;
    }
    plain = plain && (!whole.empty() || !fraction.empty());
    if (!plain) {
        const double value = trimmed.toDouble(&ok);
        return ok ? formatFloatPattern(format, value) : text;
    }
    ok = true;
    if (format.isEmpty()) return text;
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole.push_back('0');
    if (!fraction.empty()) whole.append(1, '.').append(fraction);
    return formatDecimal(format, signs && trimmed[0] == '-', whole);
}

QString formatDateTimePattern(const QString& format, double days) {
    const orvex::formats::Date d = orvex::formats::decodeDate(orvex::DateTime{days});
    const orvex::formats::Time t = orvex::formats::decodeTime(orvex::DateTime{days});
    QString out;
    const QString lower = format.toLower();
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        // The letters of a run, counted no further than the widest the letter takes: a long run
        // is written two letters at a time, so counting all of it each time would cost the square
        // of its length.
        auto run = [&](QChar c, int widest = 2) {
            int n = 0;
            while (n < widest && i + n < lower.size() && lower[i + n] == c) ++n;
            return n;
        };
        const QChar c = lower[i];
        auto pad = [](int v, int width) { return QString::number(v).rightJustified(width, '0'); };
        if (c == 'y') {
            const int n = run('y', std::numeric_limits<int>::max());
            out += n <= 2 ? pad(d.year % 100, 2) : pad(d.year, 4);
            i += n;
        } else if (c == 'm') {
            const int n = run('m');
            out += pad(afterHour ? t.minute : d.month, n);
            afterHour = false;
            i += n;
        } else if (c == 'd') {
            const int n = run('d');
            out += pad(d.day, n);
            i += n;
        } else if (c == 'h') {
            const int n = run('h');
            out += pad(t.hour, n);
            afterHour = true;
            i += n;
        } else if (c == 'n') {
            const int n = run('n');
            out += pad(t.minute, n);
            i += n;
        } else if (c == 's') {
            const int n = run('s');
            out += pad(t.second, n);
            i += n;
        } else {
            out += format[i++];
        }
    }
    return out;
}

QString formatValue(const ReportValue& value, const QString& format) {
    if (value.kind == ReportValue::Number) return formatFloatPattern(format, value.number);
    if (value.kind == ReportValue::Amount) return formatAmountPattern(format, value.units);
    if (value.kind == ReportValue::Date) return formatDateTimePattern(format, value.number);
    if (value.kind == ReportValue::Text && (format.contains('0') || format.contains('#'))) {
        bool ok = false;
        const QString shown = formatNumberText(format, value.text, ok);
        if (ok) return shown;
    }
    return value.toText();
}
