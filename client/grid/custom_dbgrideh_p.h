#pragma once

// The grid's own state, out of its header: only the grid's implementation includes this file, so
// subclasses reach the state through the grid's accessors alone.

#include "client/grid/custom_dbgrideh.h"

class GridFooter;
class GridHeaderView;

class TCustomDBGridEhPrivate {
public:
    GridColumns columns;
    GridModel* model = nullptr;  // a child of the grid, over `columns`
    bool rowIsEmpty = false;
    bool refresh = true;
    bool useSumRow = false;
    bool useMultiTitle = false;
    bool syncing = false;  // while the program moves the current row
    TColor singleRowColor = 0xEBF2EB, doubleRowColor = clWindow, gridLineColor = 0xC0C0C0, highlightColor = 0x808080;
    bool multiColor = true;
    bool flat = false;
    int highlighted = -1;
    GridHeaderView* header = nullptr;
    GridFooter* footer = nullptr;
    bool placingFooter = false;
    int hiddenEmptyRow = -1;  // the model's empty row, drawn at the bottom edge instead
    TNotifyEvent onDataScroll;
    bool dataScrollHeld = false;  // while a HoldDataScroll guard lives
    // The current row the handler of the data-scroll event was last told of, and whether a look
    // at the row the mark stands on is due.
    std::pair<int, orvex::RecordsetView::Bookmark> told{0, 0};
    bool lookDue = false;
};
