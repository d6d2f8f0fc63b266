#pragma once

#include <QWidget>

class TCustomDBGridEh;

// The sum row at the grid's bottom edge, below the scrolled rows: one cell per visible column in
// the footer colour, aligned with the columns as they scroll and resize. Owned by its grid; main
// thread only.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(TCustomDBGridEh* grid);
    int rowHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TCustomDBGridEh* grid_;
};
