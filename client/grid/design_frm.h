#pragma once

#include <vector>

#include <QDialog>
#include <QString>

class QListWidget;

// The small modal dialog "列显示特性设计": a check list whose entries each carry a value chosen by
// the caller (the grid puts column indexes there). It knows nothing of grids. Main thread only;
// owned by its parent.
class TDesign_frm : public QDialog {
    Q_OBJECT
public:
    explicit TDesign_frm(QWidget* parent = nullptr);

    // Entries in the list; setting reserves room for that many (the dialog holds at most that many).
    int ItemsCount() const;
    void SetItemsCount(int count);
    // Appends an entry; ignored once the reserved room is full.
    void AddItem(const QString& caption, int value, bool checked);
    // Whether entry `index` is checked / the value given with it; false / 0 for an index outside.
    bool IsChecked(int index) const;
    int ItemValue(int index) const;

    QListWidget* List() const { return list_; }

private:
    QListWidget* list_;
    std::vector<std::pair<int, int>> values_;  // (entry index, value)
    int room_ = 0;
};
