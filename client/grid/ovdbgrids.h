#pragma once

#include "client/grid/dbgrideh.h"

// The data grid the windows place: everything is TDBGridEh's; this class only publishes it.
class TOVDBGrids : public TDBGridEh {
    Q_OBJECT
public:
    explicit TOVDBGrids(QWidget* parent = nullptr) : TDBGridEh(parent) {}
};
