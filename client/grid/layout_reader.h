#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "client/grid/layout_document.h"
#include "client/grid/ovcolumn.h"

// Reading a grid layout document into columns and grid settings, and writing the columns' current
// values back into it. The value words are compared without regard to case after trimming.

// What a layout says about the grid as a whole.
struct LayoutSettings {
    bool sumRowFlag = false;               // the root's usesumrow/usesumrow
    QString sqlTemplate;                   // queryview/sqlstring, untrimmed
    std::optional<bool> useSumRow;         // queryview/usesumrow when given
    bool queryAfterInit = false;
    std::optional<bool> useEmptyRow;
};

using GridColumns = std::vector<std::unique_ptr<TColumnEh>>;

// Reads the columns (in order), then queryview, queryafterinit, useemptyrow and the heads'
// prefixes (the navigation entries are the grid's BuildNavigateMenu). Throws GridLayoutDocument::Error for an integer element whose text
// is no decimal integer, or a column without a name.
void readLayout(GridLayoutDocument& document, GridColumns& columns, LayoutSettings& settings);
// Writes each column's label, width, visible, align, orderflag, sumflag and dispprecision into
// the n-th child of columns, and queryview/usesumrow.
void writeLayout(GridLayoutDocument& document, const GridColumns& columns, bool useSumRow);

// The words of the layout file.
namespace layout_words {
bool boolean(const QString& word, bool absent);  // "假" false, other non-empty true
std::uint8_t dataType(const QString& word);
TColumnEhType columnType(const QString& word);
TAlignment alignment(const QString& word);
TSortMarkerEh orderFlag(const QString& word);
TFooterValueType sumFlag(const QString& word);
TColor color(const QString& word);  // exact, case-sensitive
QString alignmentWord(TAlignment alignment);
QString orderWord(TSortMarkerEh flag);
QString sumWord(TFooterValueType type);
}  // namespace layout_words
