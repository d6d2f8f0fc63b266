#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class TOvReport;

// The section dialog "SecMtn": "[无]", "虚拟数据集" and the report's data sources (its sections),
// sorted. Delete on a data source removes the report's section of that name (without regard to
// case) at once; OK then lets the designer refresh, Cancel undoes nothing. Main thread only.
class TSecMtn : public QDialog {
    Q_OBJECT
public:
    explicit TSecMtn(TOvReport* report, QWidget* parent = nullptr);
    QListWidget* list() const { return lbsource; }
    // Sections removed while the dialog was open.
    int removedCount() const { return removed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void deleteSelected();

    TOvReport* report_;
    int removed_ = 0;
    QGroupBox* RadioGroup1;
    QListWidget* lbsource;
    QLabel* Image1;
    QPushButton *Button1, *Button2;
};
