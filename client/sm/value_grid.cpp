/*
 * Free functions that build and drive the parts the value grid windows share, over widgets the
 * caller owns. CreateGrid needs the move buttons already made, since its popup entries are wired
 * to them. SetMoveButtonState belongs after each change of current row or row count, and
 * ExchangeRows swaps two rows in place. HandleGridKey serves the grid's event filter; its only
 * state is a dynamic property on the grid object.
 */
#include "client/sm/value_grid.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVariant>
#include <QTableWidget>

#include "client/forms/application.h"

namespace orvex::client::valuegrid {

QPushButton* AddToolButton(QWidget* bar, QHBoxLayout* layout, const char* name, const char* caption, const char* hint,
                           std::function<void()> action) {
    auto* button = new QPushButton(QString::fromUtf8(caption), bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setFixedSize(60, 30);
    button->setFocusPolicy(Qt::TabFocus);
    // The lambda owns the moved action, and the bar is the connection's context, so the action
    // lives as long as the bar.
    QObject::connect(button, &QPushButton::clicked, bar, [action = std::move(action)] { Guarded(action); });
    layout->addWidget(button);
    return button;
}

QTableWidget* CreateGrid(QWidget* parent, const char* name, QPushButton* up, QPushButton* down, QAction*& popUp,
                         QAction*& popDown) {
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->hide();
    // With this policy the grid's own actions, added below, form its right-click menu.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    popUp = new QAction(QStringLiteral("上移"), grid);
    popUp->setObjectName(QStringLiteral("pop_up"));
    popDown = new QAction(QStringLiteral("下移"), grid);
    popDown->setObjectName(QStringLiteral("pop_down"));
    // Each popup entry only clicks its button, so a move from the menu takes the same path as one
    // from the toolbar.
    QObject::connect(popUp, &QAction::triggered, up, &QPushButton::click);
    QObject::connect(popDown, &QAction::triggered, down, &QPushButton::click);
    grid->addAction(popUp);
    grid->addAction(popDown);
    return grid;
}

void SetMoveButtonState(QTableWidget* grid, QPushButton* up, QAction* popUp, QPushButton* down, QAction* popDown) {
    const int rows = grid->rowCount();
    const int row = grid->currentRow();
    bool canUp = true, canDown = true;
    // Example with four values plus the new-entry row (rows 5): row 4 turns both off, row 0 turns
    // only up off, row 3 turns only down off, and rows 1 and 2 leave both on. With rows 2 there is
    // a single value, so both are off.
    if (rows <= 2 || row == rows - 1) canUp = canDown = false;
    else if (row == 0) canUp = false;
    else if (row == rows - 2) canDown = false;
    up->setEnabled(canUp);
    popUp->setEnabled(canUp);
    down->setEnabled(canDown);
    popDown->setEnabled(canDown);
}

void ExchangeRows(QTableWidget* grid, int row, int other, int column) {
    for (int c = 0; c < grid->columnCount(); ++c) {
        // Both cells are taken before either is set, so no setItem lands on a cell that still
        // holds the other row's item.
        QTableWidgetItem* mine = grid->takeItem(row, c);
        QTableWidgetItem* theirs = grid->takeItem(other, c);
        grid->setItem(row, c, theirs);
        grid->setItem(other, c, mine);
    }
    grid->setCurrentCell(other, column);
}

bool HandleGridKey(QObject* grid, QEvent* event, const std::function<void()>& focusFirstEdit,
                   QPushButton* deleteButton, QPushButton* exitButton) {
    // Delete is one keystroke: armed by its press in the grid, acted on at its first release there.
    static const char* const kDeleteArmed = "deleteKeyArmed";
    // Only an Esc press is consumed; every other event returns false, so the grid still handles
    // its keys, Delete and Enter included.
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                exitButton->click();
                return true;
            }
            if (key->key() == Qt::Key_Delete && !key->isAutoRepeat()) grid->setProperty(kDeleteArmed, true);
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat()) break;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                focusFirstEdit();
            } else if (key->key() == Qt::Key_Delete && grid->property(kDeleteArmed).toBool()) {
                grid->setProperty(kDeleteArmed, false);
                deleteButton->click();
            }
            break;
        }
        // Losing focus disarms, so a Delete pressed before focus left clicks nothing when a later
        // release reaches the grid.
        case QEvent::FocusOut: grid->setProperty(kDeleteArmed, false); break;
        default: break;
    }
    return false;
}

}  // namespace orvex::client::valuegrid
