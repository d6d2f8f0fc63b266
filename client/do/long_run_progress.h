#pragma once

class QLabel;
class QProgressBar;
class QString;
class TOVDBGrids;

// The dossier window's frame around a loop over many rows: the hourglass, a status text, the grid
// disabled and still, and a progress bar laid over a status panel, with the window painted after
// each step. One bar at a time; a new one replaces the last. Main thread only; the panels belong
// to the window's status bar and outlive this.
class LongRunProgress {
public:
    // statusPanel shows the texts, barPanel holds the bar.
    LongRunProgress(QLabel* statusPanel, QLabel* barPanel);
    ~LongRunProgress();
    LongRunProgress(const LongRunProgress&) = delete;
    LongRunProgress& operator=(const LongRunProgress&) = delete;

    // The status text, painted at once.
    void SetStatus(const QString& text);
    // The whole frame: hourglass, "正在扫描案卷......", the grid disabled, a bar of total steps at 0.
    void Begin(TOVDBGrids* grid, int total);
    void Step();
    // The grid back, the hourglass and the status text gone, the bar removed.
    void End(TOVDBGrids* grid);

    // The bar alone, for a loop that keeps its own texts and grid.
    void ShowBar(int total);
    void SetBar(int value);
    void RemoveBar();

    // The number of bars shown so far, for the loops' watchers.
    int BarsShown() const { return barsShown_; }

private:
    void newBar(int total);

    QLabel* statusPanel_;
    QLabel* barPanel_;
    QProgressBar* bar_ = nullptr;
    int barsShown_ = 0;
};
