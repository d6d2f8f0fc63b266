#pragma once

#include <QWidget>

class TCustomDBGridEh;

// The rows at the grid's bottom edge, below the scrolled rows: the empty row (button face, or the
// highlight colour while it is current) above the sum row (the footer colour), one cell per
// visible column, aligned with the columns as they scroll and resize. Owned by its grid; main
// thread only.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(TCustomDBGridEh* grid);
    int rowHeight() const;
    // Where the sum row starts within the footer (0 without the empty row).
    int sumRowTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TCustomDBGridEh* grid_;
};
