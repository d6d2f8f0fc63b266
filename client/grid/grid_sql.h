#pragma once

#include <stdexcept>

#include <QString>

#include "client/grid/layout_reader.h"
#include "platform/variant.h"

// How a grid takes the record set it is given.
enum TInitRecordMode { irmNone, irmClone, irmCopy };

// The grid's query text: the template with "$Columns", "$Wherestr" and "$Orderby" (any letter
// case, in that order) replaced by the column list, the condition clause and the order clause.
QString buildGridSql(const QString& sqlTemplate, const GridColumns& columns, TInitRecordMode mode,
                     const QString& attachedWhere);

// A column parameter that cannot go into a query (a number column given no number).
class ColumnParamError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The column's condition with every "$Columnparam" replaced by the value as an SQL literal: a
// number for the number data types (2, 4, 5, 8, 11), refused with ColumnParamError otherwise; a
// text elsewhere, its single quotes doubled and, where the template does not already put the
// marker inside quotes, enclosed in single quotes. A text that is a LIKE pattern's reads "\" as
// an ordinary character on every database (see LikeEscape in the .cpp).
QString columnCondition(const TColumnEh& column, const orvex::Variant& value);
