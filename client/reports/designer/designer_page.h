#pragma once

#include <vector>

#include <QPoint>
#include <QRect>
#include <QWidget>

class TfrDesignerForm;

// A band or one of its views: view -1 stands for the band itself.
struct DesignerObject {
    int band = -1;
    int view = -1;
    friend bool operator==(const DesignerObject&, const DesignerObject&) = default;
};

// The page being designed: its bands as horizontal strips one under the other with their views.
// Objects are selected by clicking (Shift adds or removes), moved by dragging or the arrow keys,
// resized by the handle at a view's lower right corner (or Shift with the arrow keys), bands by
// dragging their lower edge. The insert tools place a memo, a line or a field memo where clicked;
// fields of the "DB fields" window are dropped here. Every change goes through the designer so it
// can be undone. Main thread only; owned by the designer.
class DesignerPage : public QWidget {
    Q_OBJECT
public:
    enum class Tool { Select, Memo, Line, DBField };

    explicit DesignerPage(TfrDesignerForm* designer);

    // Zoom as a factor (1 = 96 dots per inch) and the grid objects snap to, in document pixels.
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    void setGrid(int size, bool snap);
    int gridSize() const { return grid_; }
    bool snapToGrid() const { return snap_; }

    void setTool(Tool tool) { tool_ = tool; }
    Tool tool() const { return tool_; }

    const std::vector<DesignerObject>& selection() const { return selection_; }
    void setSelection(std::vector<DesignerObject> selection);

    // Where a band and a view are drawn, in widget coordinates.
    QRect bandRect(int band) const;
    QRect viewRect(int band, int view) const;
    // Where a band's caption is drawn: in the strip left of the paper, level with the band.
    QRect captionRect(int band) const;
    // The band under a widget point, or -1; with the point in the band's own document pixels.
    int bandAt(QPoint point, QPoint* local = nullptr) const;
    // A document coordinate on the grid when snapping is on.
    int snap(int value) const;

    void relayout();

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Drag { None, Move, ResizeView, ResizeBand };
    struct Original { DesignerObject object; QRect rect; };

    int originX() const;
    int bandTop(int band) const;  // document pixels from the page's top edge
    void measureBands();
    // The first band whose strip reaches down to the widget's y (the band count when none does).
    int firstBandBelow(int y) const;
    QRect handleRect(int band, int view) const;
    void nudge(int dx, int dy, bool resize);

    TfrDesignerForm* designer_;
    double zoom_ = 1.0;
    int grid_ = 4;
    bool snap_ = true;
    Tool tool_ = Tool::Select;
    std::vector<DesignerObject> selection_;
    Drag drag_ = Drag::None;
    bool dragChanged_ = false;
    QPoint pressPos_;
    std::vector<Original> originals_;
    // The bands' tops and the last one's bottom in document pixels, as of the last layout or paint.
    std::vector<double> tops_;
    // How far the views stand out below and above their bands at most, in document pixels.
    double reachBelow_ = 0, reachAbove_ = 0;
};
