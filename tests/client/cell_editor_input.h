#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

// Opens the editor of the grid's cell with F2, as the operator does, and returns it with its text
// selected; nullptr when none opened. An editor closed before is deleted first.
inline QLineEdit* openCellEditor(QAbstractItemView& grid, int row, int column) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(row, column));
    QTest::keyClick(&grid, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (auto* e : grid.viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    if (editor) editor->selectAll();
    return editor;
}
