#include "client/grid/grid_cell_delegate.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QString>

#include <exception>
#include <stdexcept>

#include "client/controls/ovcustomwincontrol.h"
#include "client/controls/quoted_text.h"
#include "client/grid/custom_dbgrideh.h"
#include "platform/ui_service.h"

namespace {
const QString kRefused = QStringLiteral("“%1”列的值“%2”无效, 未修改.");
}  // namespace

GridCellDelegate::GridCellDelegate(TCustomDBGridEh* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* GridCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* editor = new TOvCustomControl(parent);
    editor->setFrame(false);
    return editor;
}

void GridCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // A cell the user left as it was keeps its stored value exactly, even one the entry would not
    // show whole.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified()) return;
    try {
        QStyledItemDelegate::setModelData(editor, model, index);
    } catch (const std::exception& error) {
        const QString text = editor->property("text").toString();
        const QString title = grid_->Column(index.column())->TitleCaption.section(QLatin1Char('|'), -1);
        QString told = kRefused.arg(orvex::client::quotedPart(title), orvex::client::quotedPart(text));
        // A number the column's reader refuses: the words of the entry of its kind follow.
        if (dynamic_cast<const std::invalid_argument*>(&error)) told += QLatin1Char('\n') + QString::fromUtf8(error.what());
        orvex::ui::uiService()->messageBox("错误", told.toStdString(), orvex::ui::MB_ICONERROR | orvex::ui::MB_OK);
    }
}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Parity follows the screen row, so scrolling by one record swaps the two colours.
    const int firstVisible = std::max(0, grid_->rowAt(0));
    // The base took the shown text from the model; the grid adds what depends on the view.
    const GridCellLook look = grid_->cellLook(index.row(), index.column(), index.row() - firstVisible, option->text);
    option->text = look.text;
    option->font = look.font;
    option->fontMetrics = QFontMetrics(look.font);
    option->backgroundBrush = look.background;
    if (look.emptyRow) option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QColor text = look.foreground.isValid() ? look.foreground : option->palette.color(QPalette::Text);
    option->palette.setColor(QPalette::Text, text);
    if (grid_->hasFocus() || grid_->highlightsWithoutFocus()) {
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, QPalette::Highlight, toQColor(grid_->_HighlightColor()));
            option->palette.setColor(group, QPalette::HighlightedText,
                                     look.foreground.isValid() ? look.foreground : option->palette.color(QPalette::HighlightedText));
        }
    } else {
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, QPalette::Highlight, option->palette.color(QPalette::Button));
            option->palette.setColor(group, QPalette::HighlightedText,
                                     look.foreground.isValid() ? look.foreground : option->palette.color(QPalette::Dark));
        }
    }
    if (look.emptyRow || grid_->emptyRowCurrent()) option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The style's item panel draws the selection over the background brush; draw it ourselves
    // so the selection colour is exactly the grid's.
    const bool selected = cell.state & QStyle::State_Selected;
    if (selected) {
        const auto group = cell.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        cell.backgroundBrush = cell.palette.brush(group, QPalette::Highlight);
        cell.palette.setColor(group, QPalette::Text, cell.palette.color(group, QPalette::HighlightedText));
        cell.state &= ~QStyle::State_Selected;
    }
    painter->fillRect(cell.rect, cell.backgroundBrush);
    cell.backgroundBrush = Qt::NoBrush;
    const QWidget* widget = cell.widget;
    widget->style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    if (grid_->isEmptyRow(index.row())) return;
    painter->save();
    grid_->raiseDrawDataCell(*painter, cell.rect, index.column(), selected);
    painter->restore();
}
