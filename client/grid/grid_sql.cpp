#include "client/grid/grid_sql.h"

#include <cmath>

namespace {

const TColumnEh* fallbackExpressionColumn(const GridColumns& columns) {
    for (const auto& c : columns)
        if (!c->Field.isEmpty() && c->DataType == 3) return c.get();
    return columns.empty() ? nullptr : columns.back().get();
}

bool isNumberType(std::uint8_t code) { return code == 2 || code == 4 || code == 5 || code == 8 || code == 11; }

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
    QString literal;
    if (isNumberType(column.DataType)) {
        bool ok = value.isInteger() || value.type() == orvex::VarType::Double || value.type() == orvex::VarType::Single;
        if (ok) {
            literal = QString::fromStdString(value.toText());
        } else if (value.isText()) {
            const double number = QString::fromStdString(value.text()).trimmed().toDouble(&ok);
            ok = ok && std::isfinite(number);
            literal = QString::fromStdString(value.text()).trimmed();
        }
        if (!ok) {
            throw ColumnParamError(QStringLiteral("列 %1 的查询条件只接受数字，\"%2\" 不是数字")
                                       .arg(column.FieldName, QString::fromStdString(value.isText() ? value.text() : orvex::varTypeName(value.type())))
                                       .toStdString());
        }
    } else {
        literal = QString::fromStdString(value.toText()).replace("'", "''");
    }

    // A marker inside a quoted text of the template (an odd number of quotes before it) gets the
    // escaped text alone; elsewhere the text becomes a quoted literal of its own.
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = column.QueryWhere.indexOf(marker, from, Qt::CaseInsensitive);
        if (at < 0) break;
        result += column.QueryWhere.mid(from, at - from);
        const bool insideQuotes = result.count('\'') % 2 == 1;
        result += (insideQuotes || isNumberType(column.DataType)) ? literal : "'" + literal + "'";
        from = at + marker.size();
    }
    result += column.QueryWhere.mid(from);
    return result;
}
