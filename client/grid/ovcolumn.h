#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "client/controls/controls_common.h"

// The grid's columns with the attributes their layout carries, the cell converters that change a
// cell's text or colour by conditions, and the navigation entries of the grid's "导航" menu. Plain
// values used from the main thread; a column owns its converters.

// The kinds of column; the first six are kinds every grid knows, the rest the system's own.
enum TColumnEhType : std::uint8_t {
    ctCommon, ctPickList, ctLookupField, ctKeyPickList, ctKeyImageList, ctCheckboxes,
    ctData, ctAssembled, ctSelected, ctIndent, ctExtend, ctCalculate,
};

// A column's sort marker and order flag.
enum TSortMarkerEh : std::uint8_t { smNoneEh = 0, smDownEh = 1, smUpEh = 2 };

// What a column's footer cell shows.
enum TFooterValueType : std::uint8_t { fvtNon, fvtSum, fvtAvg, fvtCount, fvtFieldValue, fvtStaticText };

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// A column's alignment as drawn in its cells and its sum-row cell: always vertically centred.
inline Qt::Alignment cellAlignment(TAlignment alignment) {
    return Qt::AlignVCenter | (alignment == taRightJustify ? Qt::AlignRight
                               : alignment == taCenter     ? Qt::AlignHCenter
                                                           : Qt::AlignLeft);
}

// One conditional conversion: conditions "word;value" (one a line) and what applies when any holds.
class TCellConvert {
public:
    QStringList Conditions;
    int ConditionCount() const { return static_cast<int>(Conditions.size()); }
    // 1 greater than ("大于"), 2 less than ("小于"), 3 equal to ("等于"), 0 anything else or no ";".
    int ConditionCode(int i) const;
    // The text after the first ";", or the whole line when it has none.
    QString ConditionValue(int i) const;
};

class TCellDisplayConvert : public TCellConvert {
public:
    QString DisplayText;
    void Assign(const TCellDisplayConvert& other) { *this = other; }
};

class TCellColorConvert : public TCellConvert {
public:
    TColor Color = clBlack;
    void Assign(const TCellColorConvert& other) { *this = other; }
};

using TCellDisplayConverts = std::vector<TCellDisplayConvert>;
using TCellColorConverts = std::vector<TCellColorConvert>;

// A grid column: what it shows (FieldName, title, width, alignment, visibility) and the attributes
// of its layout element. Copying with Assign() takes everything but the converters.
class TColumnEh {
public:
    // Shown by the grid.
    QString FieldName;     // lower case; names a field of the grid's record set
    QString Label;         // the layout's title text, without the heads' prefix
    QString TitleCaption;  // what the title shows: the heads' prefix and the label
    bool TitleButton = false;
    int Width = 64;
    bool Visible = true;
    TAlignment Alignment = taLeftJustify;
    TSortMarkerEh SortMarker = smNoneEh;
    bool Checkboxes = false;
    TFooterValueType FooterValueType = fvtNon;
    QString FooterValue;  // what a static-text footer shows
    TColor Color = clWindow;  // the column's own colour: the filler below its rows shows it

    // From the layout.
    std::uint8_t DataType = 0;
    bool CanBeAlignment = false;
    bool CanBeSort = false;
    bool CanBeSum = false;
    bool CanBeDisplay = false;
    TSortMarkerEh OrderFlag = smNoneEh;
    TColumnEhType ColumnType = ctData;
    QString SumStr;
    QString Table;
    QString Field;  // the column's SQL expression
    QString SubQueryStr;
    QString Formula;
    QString CompandColumn;
    QString QueryWhere;
    int Length = 0;
    int Precision = 0;
    int DispPrecision = 0;
    QString Param;  // the condition built by SetColumnParam
    // Report grids only: the title's alignment and the number format of the cells (",#0.00").
    TAlignment TitleAlignment = taLeftJustify;
    QString DisplayFormat;
    TCellColorConverts ColorConverts;
    TCellDisplayConverts DisplayConverts;

    const QString& GetFieldText() const { return Field; }
    // A check column in the sense of the title click: check boxes of either kind.
    bool IsCheckColumn() const { return ColumnType == ctCheckboxes || ColumnType == ctSelected; }
    void Assign(const TColumnEh& other);
};

class TDBGridEh;

// A navigation entry: a caption, a program to open and its parameter, and the grid it belongs to.
class TOVEvent {
public:
    QString PgmLabel;
    QString PgmName;
    QString PgmParam;
    TDBGridEh* Grid = nullptr;
    void Assign(const TOVEvent& other) { *this = other; }
};

// The grid's navigation entries, created by the grid with a reference to it.
class TOVDBGEvents {
public:
    explicit TOVDBGEvents(TDBGridEh* grid) : grid_(grid) {}
    TOVEvent& Add();
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TOVEvent& operator[](int i) { return *items_[static_cast<std::size_t>(i)]; }
    const TOVEvent& operator[](int i) const { return *items_[static_cast<std::size_t>(i)]; }

private:
    TDBGridEh* grid_;
    std::vector<std::unique_ptr<TOVEvent>> items_;
};
