#pragma once

#include <QStyledItemDelegate>

class TCustomDBGridEh;

// Paints the grid's data cells and its empty row: the text, text colour and highlighted column's
// background the model gives, with what only the view knows added by the grid (row colours by
// screen row, the window's cell event, the selection colours); the style draws everything else. Owned by its grid; main thread only.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridCellDelegate(TCustomDBGridEh* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell is edited in the client's own one-line entry, so every way text gets into it (typing,
    // the paste keys, a drop, the X selection, an input method) keeps to the entries' one rule.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Stores an edited text, unless the user changed nothing; a text the field cannot hold leaves the cell as it was and is told in
    // an error box.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TCustomDBGridEh* grid_;
};
