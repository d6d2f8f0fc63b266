#pragma once

#include <functional>

class QAction;
class QEvent;
class QObject;
class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QWidget;

// What the string-grid windows of values (the glossary's entries, a data dictionary's values)
// share: their tool buttons, the grid with its move popup, the move states, the exchange of two
// rows and the grid's keys. The grid's last row is always the empty new-entry row. Main thread only.
namespace orvex::client::valuegrid {

// A 60 x 30 tool button with its hint, added to the bar; a click runs the action inside the
// client's exception guard.
QPushButton* AddToolButton(QWidget* bar, QHBoxLayout* layout, const char* name, const char* caption, const char* hint,
                           std::function<void()> action);

// A row-selecting, read-only grid of 20-pixel rows without row numbers, whose popup entries
// pop_up "上移" and pop_down "下移" click the two move buttons.
QTableWidget* CreateGrid(QWidget* parent, const char* name, QPushButton* up, QPushButton* down, QAction*& popUp,
                         QAction*& popDown);

// Up and down (buttons and popup entries): both off with one value or on the new-entry row, up
// off on the first row, down off on the last value.
void SetMoveButtonState(QTableWidget* grid, QPushButton* up, QAction* popUp, QPushButton* down, QAction* popDown);

// Swaps every cell of the two rows and makes other current, at the column given.
void ExchangeRows(QTableWidget* grid, int row, int other, int column);

// The grid's keys, for the grid's event filter: Enter released focuses the first edit, Delete
// clicks delete once per keystroke (when the key pressed in the grid comes up there; repeats and
// stray releases do nothing), Esc pressed clicks exit. True when the event was Esc and is used up.
bool HandleGridKey(QObject* grid, QEvent* event, const std::function<void()>& focusFirstEdit,
                   QPushButton* deleteButton, QPushButton* exitButton);

}  // namespace orvex::client::valuegrid
