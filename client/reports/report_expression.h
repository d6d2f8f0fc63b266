#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QString>

#include "client/grid/exact_units.h"
#include "platform/variant.h"

// The expressions of memo texts: "[...]" parts holding field references (Section."field" or a bare
// field of the band's data set), variables, numbers, 'texts', + - * /, comparisons, and/or/not,
// IIF, the aggregates SUM/COUNT/AVG/MIN/MAX, FormatFloat and FormatDateTime. A memo text is parsed
// once into a template; evaluation asks a context for names and aggregates. Not thread-safe: a
// parsed template caches how its names resolve for the report being prepared.

// A computed value. An amount (a currency field, a decimal field of any scale, a 64-bit integer
// field) is held as its count of billionths (kAmountPlaces places), never as a double: it is
// shown, formatted, summed and compared with every digit, and stays exact through + and - and
// through a * whose product has nine places or fewer; a double takes over only where the
// expression asks for what an amount cannot be (a quotient, a finer product, a real of more places
// beside it). A decimal value of more places than that (past zeros) is refused naming its field.
struct ReportValue {
    static constexpr int kAmountPlaces = 9;
    enum Kind { Null, Number, Text, Boolean, Date, Amount } kind = Null;
    double number = 0;  // Number, Boolean (0/1), Date (days since 1899-12-30); Amount: its nearest double
    QString text;
    ExactUnits units = 0;  // Amount: in billionths

    static ReportValue ofNumber(double v) { return {Number, v, {}, 0}; }
    static ReportValue ofText(QString v) { return {Text, 0, std::move(v), 0}; }
    static ReportValue ofBool(bool v) { return {Boolean, v ? 1.0 : 0.0, {}, 0}; }
    static ReportValue ofDate(double days) { return {Date, days, {}, 0}; }
    static ReportValue ofAmount(ExactUnits units);
    // A field value: a null is the empty text for text fields, False for Boolean fields, 0 otherwise.
    // Throws ExpressionError, its text to follow the field's name, for a decimal an amount cannot
    // hold exactly.
    static ReportValue ofVariant(const orvex::Variant& value, bool textField, bool booleanField);

    // The text a memo shows for the value without a display format.
    QString toText() const;
    double toNumber() const;  // throws ExpressionError for a text that is no number
    bool toBool() const;
    // The value in billionths when it is an amount, or a number whose shortest text has nine
    // places or fewer (a null counts 0); none otherwise.
    std::optional<ExactUnits> exactUnits() const;
};

// A failure while parsing or computing: the message says what and where.
class ExpressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Aggregate { Sum, Count, Avg, Min, Max };
// The function's name as a template writes it: "SUM", "COUNT", "AVG", "MIN", "MAX".
const char* aggregateName(Aggregate kind);

// An aggregate over the rows as they come: amounts summed, compared and averaged in billionths
// while every value is exact (an amount, or a number of nine places or fewer beside them), in
// doubles otherwise. The average of amounts is rounded to the places of the finest of them (a
// ten-thousandth at least), half away from zero.
class AggregateResult {
public:
    explicit AggregateResult(Aggregate kind) : kind_(kind) {}
    void addRow() { ++count_; }  // COUNT() without an argument
    // Throws ExpressionError for a text that is no number, or past what the exact sum holds.
    void add(const ReportValue& value);
    ReportValue result() const;
    // Whether no value or row has been added.
    bool empty() const { return count_ == 0; }

private:
    Aggregate kind_;
    std::size_t count_ = 0;
    double real_ = 0;
    ExactUnits units_ = 0;
    bool exact_ = true, anyAmount_ = false;
    int places_ = 4;  // of the finest exact value added
};

struct ExprNode;

// The terms one preparation of a report may compute, over all its records together: the terms of
// its expressions times the times each is computed. A large real report computes some millions; a
// template of long sums on a band of a hundred thousand records would compute billions, and is
// refused at the bound within a few seconds instead of holding the desktop for minutes.
inline constexpr std::uint64_t kMaxEvaluatedTerms = 50'000'000;

// What an expression asks while it is computed.
class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    // Counts one term computed; throws ExpressionError naming the bound past kMaxEvaluatedTerms.
    void countTerm() {
        if (++evaluated_ > kMaxEvaluatedTerms) refuseEvaluated();
    }
    // A name that is not a field of a named data set: a variable or a field of the band's data set.
    // The node lets the context cache how the name resolved. Throws ExpressionError when unknown.
    virtual ReportValue name(const ExprNode& node) = 0;
    // A field "Set."field"": throws ExpressionError when the set or field is unknown.
    virtual ReportValue field(const ExprNode& node) = 0;
    // An aggregate of `argument` (none for COUNT()) over the rows the footer sums.
    virtual ReportValue aggregate(Aggregate kind, const ExprNode* argument) = 0;

private:
    [[noreturn]] static void refuseEvaluated();
    std::uint64_t evaluated_ = 0;
};

// How deep expressions may nest ("(", "[", unary operators, arguments, comparisons) and how tall
// their trees may grow; deeper ones are refused with ExpressionError when parsed. Operands of one
// operator level in a row ("1+1+...+1") do not nest: they make one node of the tree.
inline constexpr int kMaxExpressionDepth = 256;

// The terms (operands, operators, calls) all the expressions of one report may make together, and
// the characters one computed text may hold. A large real report holds a few thousand terms and
// texts of a page; a template of long sums in many memos, or a sum that doubles a text at each
// step, is refused at the bound instead of building millions of nodes or gigabytes of text.
inline constexpr int kMaxReportTerms = 100000;
inline constexpr qsizetype kMaxComputedChars = 1 << 20;

// What is left of a report's terms while its expressions are parsed.
class TermBudget {
public:
    // Counts one term; throws ExpressionError naming the bound when there is none left.
    void take();

private:
    int left_ = kMaxReportTerms;
};

struct ExprNode {
    enum Op {
        Constant, Name, Field, Neg, Not, Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge, And, Or, Call, Agg,
    } op = Constant;
    ReportValue constant;
    QString name;     // Name, Field (the field), Call (the upper-case function)
    QString dataSet;  // Field
    Aggregate aggregate = Aggregate::Sum;
    // The operands; Add, Sub, Mul, Div, And and Or hold a chain of two or more, computed left to
    // right with steps[i - 1] joining args[i] (an additive chain mixes Add and Sub, a
    // multiplicative one Mul and Div).
    std::vector<std::unique_ptr<ExprNode>> args;
    std::vector<Op> steps;
    int height = 1;  // the levels of the tree from this node down
    // How Name and Field resolved, filled by the context on first use.
    mutable int resolvedKind = -1;
    mutable const void* resolvedSource = nullptr;
    mutable int resolvedIndex = -1;
    mutable bool resolvedText = false, resolvedBoolean = false;

    ReportValue evaluate(ExpressionContext& context) const;
};

// Parses one expression; throws ExpressionError naming the expression. Its terms are taken from the
// budget when one is given.
std::unique_ptr<ExprNode> parseExpression(const QString& text, TermBudget* budget = nullptr);

// A memo text cut into literal texts and expressions.
class MemoTemplate {
public:
    // Throws ExpressionError for an unclosed "[", a bad expression or a budget spent.
    explicit MemoTemplate(const QString& memoText, TermBudget* budget = nullptr);
    bool isLiteral() const { return parts_.size() == 1 && !parts_[0].expr; }
    // Whether the text is one bracket naming a field or a variable ("[name]"), nothing else.
    bool isReference() const;
    // The computed text (values as they are) and the shown text (values through displayFormat);
    // throws ExpressionError when either grows beyond kMaxComputedChars.
    void evaluate(ExpressionContext& context, const QString& displayFormat, QString& computed, QString& shown) const;

private:
    struct Part {
        QString literal;
        std::unique_ptr<ExprNode> expr;
    };
    std::vector<Part> parts_;
};

// The number through a format of "0", "#", ",", "." and literal texts ("#,##0.00", "0.0%"
// excluded); an empty format gives the general form. Rounded half up from the decimal the number
// writes: a double from its shortest text, an amount from its every digit.
QString formatFloatPattern(const QString& format, double value);
QString formatAmountPattern(const QString& format, ExactUnits units);
// A number's text through such a format: a plain decimal ("-123.45") with every digit, another
// text a double reads through the double; ok is false, and the text returned, when it is no number.
QString formatNumberText(const QString& format, const QString& text, bool& ok);
// The date-time through a format of yyyy, yy, mm, m, dd, d, hh, h, nn, ss and literal texts.
QString formatDateTimePattern(const QString& format, double days);
// The value through a memo's display format: numbers, amounts and texts of numbers as above,
// dates by formatDateTimePattern; other values as their text.
QString formatValue(const ReportValue& value, const QString& format);
