#include "client/grid/grid_sql.h"

#include <cmath>

#include <QRegularExpression>

#include "client/controls/exact_number.h"
#include "client/controls/quoted_text.h"
#include "client/grid/column_value.h"
#include "client/grid/sheet_data.h"
#include "platform/formats.h"

namespace {

const TColumnEh* fallbackExpressionColumn(const GridColumns& columns) {
    for (const auto& c : columns)
        if (!c->Field.isEmpty() && c->DataType == 3) return c.get();
    return columns.empty() ? nullptr : columns.back().get();
}

bool isNumberType(std::uint8_t code) { return code == 2 || code == 4 || code == 5 || code == 8 || code == 11; }

// The layout's data-type code of a money column (货币).
constexpr std::uint8_t kMoneyColumn = 8;

// A condition's value quoted for its refusal: its bounded beginning, or nothing when it has no text.
QString quotedValue(const orvex::Variant& value) {
    try {
        return orvex::client::quotedPart(value.toText());
    } catch (const std::exception&) {
        return {};
    }
}

// The column as the user knows it: its title, else its field's name.
QString columnName(const TColumnEh& column) { return column.TitleCaption.isEmpty() ? column.FieldName : column.TitleCaption; }

// A condition on an amount given as a real that stands for several amounts: the column, and what
// the real shows of it (its fifteen significant digits).
constexpr const char* kRealAmountCondition =
    "列 %1 的查询条件是浮点数, 显示为%2: 浮点数只有15位有效数字, 存不准这一列金额的每一位小数; 请以文本给出条件的金额";

[[noreturn]] void refuseNoNumber(const TColumnEh& column, const orvex::Variant& value) {
    throw ColumnParamError(QStringLiteral("列 %1 的查询条件只接受数字，\"%2\" 不是数字").arg(columnName(column), quotedValue(value)).toStdString());
}

// A money column's condition compares the amount the user gave, exactly as the currency field
// keeps it (ten-thousandths): a typed text is read by the grid's money reader, never through a
// double; a value the column cannot hold is refused with the reader's reason.
QString amountLiteral(const TColumnEh& column, const orvex::Variant& value) {
    orvex::Variant read;
    try {
        read = ReadColumnValue(TColumnValueKind::Money, value);
    } catch (const std::invalid_argument& error) {
        const bool noNumber = std::string_view(error.what()) == orvex::client::kInvalidAmountText ||
                              std::string_view(error.what()) == orvex::client::kStraySeparatorText ||
                              value.type() == orvex::VarType::Boolean || value.type() == orvex::VarType::Date;
        if (noNumber) refuseNoNumber(column, value);
        // A real whose double cannot keep the amount's places: the workbook import's advice (store
        // it as text in the sheet) does not fit a condition, which can be given as text itself.
        const bool real = value.type() == orvex::VarType::Double || value.type() == orvex::VarType::Single;
        if (real && std::isfinite(value.toDouble())) {
            const std::string shown = SheetShownNumber(value.toDouble());
            if (QString::fromUtf8(column_value_text::amountDigits).arg(QString::fromStdString(shown)).toStdString() == error.what())
                throw ColumnParamError(QString::fromUtf8(kRealAmountCondition).arg(columnName(column), QString::fromStdString(shown)).toStdString());
        }
        throw ColumnParamError(QStringLiteral("列 %1 的查询条件\"%2\"不是这一列能存的金额: %3")
                                   .arg(columnName(column), quotedValue(value), QString::fromUtf8(error.what()))
                                   .toStdString());
    }
    if (read.type() != orvex::VarType::Currency) refuseNoNumber(column, value);  // blanks only
    return QString::fromStdString(orvex::formats::formatCurrency(read.currency()));
}

// The value of a number column as an SQL number, every digit of it: an amount or a decimal as its
// exact text, never through a double; ColumnParamError when it is none.
QString numberLiteral(const TColumnEh& column, const orvex::Variant& value) {
    if (value.type() == orvex::VarType::Decimal) return QString::fromStdString(value.decimal().toString());
    if (column.DataType == kMoneyColumn || value.type() == orvex::VarType::Currency) return amountLiteral(column, value);
    bool ok = value.isInteger() || value.type() == orvex::VarType::Double || value.type() == orvex::VarType::Single;
    if (ok) return QString::fromStdString(value.toText());
    QString literal;
    if (value.isText()) {
        literal = QString::fromStdString(value.text()).trimmed();
        const double number = literal.toDouble(&ok);
        ok = ok && std::isfinite(number);
    }
    if (!ok) refuseNoNumber(column, value);
    return literal;
}

// How a typed text goes into a LIKE pattern so that "\" stands for itself on every database.
// PostgreSQL reads "\" in a pattern as its escape character and SQLite reads it as a character,
// so a text holding one gets each doubled and the pattern names "\" as its escape character: one
// SQL text that both read alike. A pattern whose template names an escape character of its own
// gets that character doubled instead. Texts of other comparisons go in unchanged.
struct LikeEscape {
    QChar doubled;   // the character to double in the text; none outside a LIKE pattern
    QString clause;  // what follows the pattern's literal

    QString literal(const QString& text) const {
        if (doubled.isNull() || !text.contains(doubled)) return text;
        QString out;
        out.reserve(text.size() + 4);
        for (QChar c : text) {
            if (c == doubled) out += c;
            out += c;
        }
        return out;
    }
};

// `before` is the condition up to the literal that takes the text, `after` what follows it.
LikeEscape likeEscape(const QString& before, const QString& after, const QString& text) {
    static const QRegularExpression like(QStringLiteral("(^|[^\\w$])like\\s*$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression escape(QStringLiteral("^\\s*escape\\s*'([^'])'"), QRegularExpression::CaseInsensitiveOption);
    if (!like.match(before).hasMatch()) return {};
    if (const QRegularExpressionMatch named = escape.match(after); named.hasMatch()) return {named.captured(1).at(0), {}};
    if (!text.contains('\\')) return {};
    return {QChar('\\'), QStringLiteral(" ESCAPE '\\'")};
}

}  // namespace

QString buildGridSql(const QString& sqlTemplate, const GridColumns& columns, TInitRecordMode mode,
                     const QString& attachedWhere) {
    QString list;
    for (const auto& c : columns) {
        switch (c->ColumnType) {
            case ctCalculate:
                if (!list.isEmpty()) list += ",";
                list += c->FieldName + " = " + c->Field;
                break;
            case ctSelected:
            case ctIndent:
                if (mode == irmClone) {
                    QString expression = c->Field;
                    if (expression.isEmpty()) {
                        const TColumnEh* other = fallbackExpressionColumn(columns);
                        if (other) expression = other->Field;
                    }
                    if (!list.isEmpty()) list += ",";
                    list += " " + expression + " AS " + c->FieldName;
                }
                break;
            case ctAssembled:
            case ctExtend:
                break;
            default:  // data columns and the grid's own kinds
                if (!list.isEmpty()) list += ",";
                list += c->Field + " AS " + c->FieldName;
        }
    }

    QString where;
    for (const auto& c : columns) {
        if (c->QueryWhere.isEmpty() || c->Param.isEmpty()) continue;
        if (!where.isEmpty()) where += " AND";
        where += " " + c->Param;
    }
    if (!attachedWhere.isEmpty()) where = where.isEmpty() ? attachedWhere : where + " AND " + attachedWhere;
    if (!where.isEmpty()) where = " WHERE " + where;

    QString order;
    for (const auto& c : columns) {
        if (c->OrderFlag == smNoneEh || c->Field.isEmpty()) continue;
        if (!order.isEmpty()) order += ",";
        order += " " + c->Field + " " + (c->OrderFlag == smUpEh ? "ASC" : "DESC");
    }
    if (!order.isEmpty()) order = " ORDER BY " + order;

    QString sql = sqlTemplate;
    sql.replace("$Columns", list, Qt::CaseInsensitive);
    sql.replace("$Wherestr", where, Qt::CaseInsensitive);
    sql.replace("$Orderby", order, Qt::CaseInsensitive);
    return sql;
}

QString columnCondition(const TColumnEh& column, const orvex::Variant& value) {
    static const QString marker = QStringLiteral("$Columnparam");
    const QString& pattern = column.QueryWhere;
    if (isNumberType(column.DataType)) {
        QString result = pattern;
        return result.replace(marker, numberLiteral(column, value), Qt::CaseInsensitive);
    }
    const QString text = QString::fromStdString(value.toText()).replace("'", "''");

    // The template is read as SQL: a marker inside one of its quoted texts is replaced by the
    // escaped text alone; elsewhere the text becomes a quoted literal of its own.
    QString result;
    qsizetype at = 0;
    while (at < pattern.size()) {
        if (pattern[at] == '\'') {
            qsizetype end = at + 1;
            while (end < pattern.size() && !(pattern[end] == '\'' && (end + 1 >= pattern.size() || pattern[end + 1] != '\'')))
                end += pattern[end] == '\'' ? 2 : 1;
            const bool closed = end < pattern.size();
            const QString body = pattern.mid(at + 1, end - at - 1);
            if (!body.contains(marker, Qt::CaseInsensitive)) {
                result += pattern.mid(at, end + 1 - at);
            } else {
                const LikeEscape escape = likeEscape(result, pattern.mid(end + 1), text);
                result += "'" + QString(body).replace(marker, escape.literal(text), Qt::CaseInsensitive);
                if (closed) result += "'" + escape.clause;
            }
            at = end + 1;
        } else if (pattern.mid(at, marker.size()).compare(marker, Qt::CaseInsensitive) == 0) {
            at += marker.size();
            const LikeEscape escape = likeEscape(result, pattern.mid(at), text);
            result += "'" + escape.literal(text) + "'" + escape.clause;
        } else {
            result += pattern[at++];
        }
    }
    return result;
}
