// The grid's two popup menus and the operator's mouse, keys and wheel. Row commands are not carried
// out here: they are raised as events for the window, which asks the server and then changes the
// grid's rows.
#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QWheelEvent>
#include <optional>
#include <stdexcept>
#include <utility>

#include "client/controls/exact_number.h"
#include "client/grid/dbgrideh.h"
#include "client/grid/design_frm.h"
#include "client/grid/grid_footer.h"
#include "platform/ui_service.h"

namespace {

// The menus' texts, as the operator reads them.
namespace caption {
// The ampersand in each caption marks the item's keyboard accelerator, as QMenu reads it.
const QString del = QStringLiteral("删除(&D)"), copy = QStringLiteral("复制(&C)"), up = QStringLiteral("上移(&U)"),
              down = QStringLiteral("下移(&D)"), sumRow = QStringLiteral("显示合计行(&S)"),
              navigate = QStringLiteral("导航"), saveAs = QStringLiteral("另存为"),
              excel = QStringLiteral("Execl 文件(&E)");
const QString align = QStringLiteral("对齐方式"), left = QStringLiteral("左齐"), centre = QStringLiteral("居中"),
              right = QStringLiteral("右齐"), sort = QStringLiteral("排序特性"), ascending = QStringLiteral("升序"),
              descending = QStringLiteral("降序"), unsorted = QStringLiteral("不排序"), sum = QStringLiteral("统计特性"),
              sumColumn = QStringLiteral("合计列"), plainColumn = QStringLiteral("一般列"),
              sumText = QStringLiteral("'合计'显示 "), hide = QStringLiteral("列隐藏(&H)"),
              display = QStringLiteral("列显示特性(&S)"), rename = QStringLiteral("重命名(&R)"),
              precision = QStringLiteral("精度设置(&D)"), autoFit = QStringLiteral("自动调整列宽(&A)"),
              formatSave = QStringLiteral("格式保存(&S)");
}  // namespace caption

// Only these five data-type codes count as numbers. UpdateColumnMenu offers the sum footer only
// for them.
bool isNumberType(int dataType) { return dataType == 2 || dataType == 4 || dataType == 5 || dataType == 8 || dataType == 11; }

// toStdString yields UTF-8, which the ui service's prompts and boxes take as std::string.
std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

// A null member pointer gives an item that triggers nothing. The lambda holds the grid and the
// member pointer, so the method runs on this grid when the item is triggered.
QAction* TDBGridEh::addItem(QMenu* menu, const QString& text, void (TDBGridEh::*action)()) {
    QAction* item = menu->addAction(text);
    if (action) connect(item, &QAction::triggered, this, [this, action] { (this->*action)(); });
    return item;
}

void TDBGridEh::buildMenus() {
    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QStringLiteral("row_menu"));
    // The lambda keeps the event member's address, not its value, so the handler is read at click
    // time. A handler assigned after the menus are built still fires, and an unassigned one makes
    // the item do nothing.
    auto raise = [this](const TNotifyEvent* event) {
        return [this, event] { if (*event) (*event)(this); };
    };
    delItem_ = rowMenu_->addAction(caption::del, this, raise(&_OnDelRecord));
    copyItem_ = rowMenu_->addAction(caption::copy, this, raise(&_OnCopyRecord));
    rowMenu_->addSeparator();
    upItem_ = rowMenu_->addAction(caption::up, this, raise(&_OnMoveUp));
    downItem_ = rowMenu_->addAction(caption::down, this, raise(&_OnMoveDown));
    rowMenu_->addSeparator();
    // The item goes through set_UseSumRow, which also keeps this item's check mark in step.
    sumRowItem_ = rowMenu_->addAction(caption::sumRow, this, [this] { set_UseSumRow(!_UseSumRow()); });
    sumRowItem_->setCheckable(true);
    rowMenu_->addSeparator();
    navigateMenu_ = rowMenu_->addMenu(caption::navigate);
    navigateItem_ = navigateMenu_->menuAction();
    // The navigate submenu stays hidden until BuildNavigateMenu finds entries in the layout.
    navigateItem_->setVisible(false);
    rowMenu_->addSeparator();
    QMenu* saveAs = rowMenu_->addMenu(caption::saveAs);
    QAction* excel = saveAs->addAction(caption::excel, this, [this] {
        // An exception from SaveAsExcel is caught here and shown in an error box. It does not
        // leave the slot into the event loop.
        try {
            SaveAsExcel();
        } catch (const std::exception& error) {
            orvex::ui::uiService()->messageBox("错误", error.what(), orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
        }
    });
    excel->setObjectName(QStringLiteral("N_SaveAsExcel"));
    // The four row commands start disabled. Only a press on a data row in mousePressEvent enables
    // them.
    setRowItemsEnabled(false);

    columnMenu_ = new QMenu(this);
    columnMenu_->setObjectName(QStringLiteral("column_menu"));
    auto submenu = [this](const QString& title) { return columnMenu_->addMenu(title); };
    // These items are checkable but not grouped. Every action method, and UpdateColumnMenu,
    // therefore sets all three checks of its submenu itself.
    auto checkable = [this](QMenu* menu, const QString& text, std::function<void()> action) {
        QAction* item = menu->addAction(text, this, std::move(action));
        item->setCheckable(true);
        return item;
    };
    QMenu* align = submenu(caption::align);
    alignItem_ = align->menuAction();
    alignLeft_ = checkable(align, caption::left, [this] { AlignColumn(taLeftJustify); });
    alignCentre_ = checkable(align, caption::centre, [this] { AlignColumn(taCenter); });
    alignRight_ = checkable(align, caption::right, [this] { AlignColumn(taRightJustify); });
    columnMenu_->addSeparator();
    QMenu* sort = submenu(caption::sort);
    sortItem_ = sort->menuAction();
    sortUp_ = checkable(sort, caption::ascending, [this] { SortColumn(smUpEh); });
    sortDown_ = checkable(sort, caption::descending, [this] { SortColumn(smDownEh); });
    sortNone_ = checkable(sort, caption::unsorted, [this] { SortColumn(smNoneEh); });
    columnMenu_->addSeparator();
    QMenu* sum = submenu(caption::sum);
    sumItem_ = sum->menuAction();
    sumColumn_ = checkable(sum, caption::sumColumn, [this] { SetColumnFooter(fvtSum); });
    plainColumn_ = checkable(sum, caption::plainColumn, [this] { SetColumnFooter(fvtNon); });
    sumText_ = checkable(sum, caption::sumText, [this] { SetColumnFooter(fvtStaticText); });
    columnMenu_->addSeparator();
    // The hide, precision and auto-fit items are kept because their state changes per column. The
    // display and rename items are always enabled.
    hideItem_ = addItem(columnMenu_, caption::hide, &TDBGridEh::HideColumn);
    addItem(columnMenu_, caption::display, &TDBGridEh::ShowColumnDialog);
    columnMenu_->addSeparator();
    addItem(columnMenu_, caption::rename, &TDBGridEh::RenameColumn);
    precisionItem_ = addItem(columnMenu_, caption::precision, &TDBGridEh::SetColumnPrecision);
    autoFitItem_ = addItem(columnMenu_, caption::autoFit, &TDBGridEh::ToggleAutoFit);
    autoFitItem_->setCheckable(true);
    columnMenu_->addSeparator();
    columnMenu_->addAction(caption::formatSave, this, raise(&_OnFormatSave));

    // Presses on the titles take part in the mouse protocol (highlight, column menu).
    horizontalHeader()->viewport()->installEventFilter(this);
    // Visibility is applied each time the row menu opens, so flags changed after the menus were
    // built take effect.
    connect(rowMenu_, &QMenu::aboutToShow, this, [this] { applyRowItemVisibility(); });
}

bool TDBGridEh::BuildNavigateMenu() {
    // Both the event list and the menu are cleared first, so a rebuild replaces the entries rather
    // than adding to them.
    events_.Clear();
    navigateMenu_->clear();
    // Looked up as every element of the layout: a missing one is added empty and saved back so.
    const QDomElement navigate = layout_.child(layout_.root(), QStringLiteral("navigate"));
    const QDomElement list = navigate.firstChildElement();
    // The submenu shows whenever the list has any child element at all.
    _NavMuVisible = !list.firstChildElement().isNull();
    for (const QDomElement& entry : childElements(list)) {
        const QString name = entry.firstChildElement(QStringLiteral("Name")).text().trimmed();
        if (name.isEmpty()) continue;
        TOVEvent& event = events_.Add();
        event.PgmLabel = name;
        event.PgmName = entry.firstChildElement(QStringLiteral("filename")).text().trimmed();
        // An entry without a program opens nothing, so its argument is not kept either.
        if (!event.PgmName.isEmpty())
            event.PgmParam = entry.firstChildElement(QStringLiteral("argument")).text().trimmed();
        // The index of the event just added is captured by value, so each action runs its own
        // entry. Entries with an empty name were skipped before Add, which keeps actions and
        // events aligned.
        const int index = events_.Count() - 1;
        navigateMenu_->addAction(name, this, [this, index] { RunNavigateEntry(index); });
    }
    navigateItem_->setVisible(_NavMuVisible);
    // The result is true when the navigate element holds a list element, even one with no entries.
    return !list.isNull();
}

void TDBGridEh::applyRowItemVisibility() {
    delItem_->setVisible(_DelMuVisible);
    copyItem_->setVisible(_CopyMuVisible);
    upItem_->setVisible(_MoveUpMuVisible);
    downItem_->setVisible(_MoveDownMuVisible);
    navigateItem_->setVisible(_NavMuVisible);
    sumRowItem_->setChecked(_UseSumRow());
}

void TDBGridEh::setRowItemsEnabled(bool on) {
    // Only delete, copy, up and down are switched. The sum row, navigate and save-as items stay
    // enabled.
    for (QAction* item : {delItem_, copyItem_, upItem_, downItem_}) item->setEnabled(on);
}

void TDBGridEh::set_UseSumRow(bool on) {
    TCustomDBGridEh::set_UseSumRow(on);
    // The item may not exist yet when the flag is set before buildMenus has run.
    if (sumRowItem_) sumRowItem_->setChecked(on);
}

// ---- Column menu ----

void TDBGridEh::UpdateColumnMenu() {
    // With no highlighted column the method returns and the previous checks stay. A disabled
    // submenu also keeps its old checks.
    const int index = HighlightedColumn();
    if (index < 0) return;
    const TColumnEh& c = *Column(index);
    alignItem_->setEnabled(c.CanBeAlignment);
    if (c.CanBeAlignment) {
        // Any alignment other than right or centre counts as left, so a default alignment shows as
        // left.
        alignLeft_->setChecked(c.Alignment != taRightJustify && c.Alignment != taCenter);
        alignRight_->setChecked(c.Alignment == taRightJustify);
        alignCentre_->setChecked(c.Alignment == taCenter);
    }
    sortItem_->setEnabled(c.CanBeSort);
    if (c.CanBeSort) {
        sortDown_->setChecked(c.OrderFlag == smDownEh);
        sortUp_->setChecked(c.OrderFlag == smUpEh);
        sortNone_->setChecked(c.OrderFlag == smNoneEh);
    }
    sumItem_->setEnabled(c.CanBeSum);
    if (c.CanBeSum) {
        const bool number = isNumberType(c.DataType);
        sumColumn_->setEnabled(number);
        // A non-number column with a sum footer shows neither sum nor static text, so plain gets
        // the check instead.
        sumColumn_->setChecked(number && c.FooterValueType == fvtSum);
        sumText_->setChecked(c.FooterValueType == fvtStaticText);
        plainColumn_->setChecked(!sumColumn_->isChecked() && !sumText_->isChecked());
    }
    hideItem_->setEnabled(c.CanBeDisplay);
    // Precision can be set only for type codes 8 and 11, a subset of the number types.
    precisionItem_->setEnabled(c.DataType == 8 || c.DataType == 11);
}

void TDBGridEh::AlignColumn(TAlignment alignment) {
    if (HighlightedColumn() < 0) return;
    Column(HighlightedColumn())->Alignment = alignment;
    alignLeft_->setChecked(alignment == taLeftJustify);
    alignCentre_->setChecked(alignment == taCenter);
    alignRight_->setChecked(alignment == taRightJustify);
    repaintAll();
}

void TDBGridEh::SortColumn(TSortMarkerEh marker) {
    if (HighlightedColumn() < 0) return;
    TColumnEh& c = *Column(HighlightedColumn());
    // Both the order flag and the visible marker take the choice. ApplyColumnsSort then reorders
    // the rows, and only after that is _OnSortChanged told the field and marker.
    c.OrderFlag = c.SortMarker = marker;
    sortUp_->setChecked(marker == smUpEh);
    sortDown_->setChecked(marker == smDownEh);
    sortNone_->setChecked(marker == smNoneEh);
    ApplyColumnsSort();
    if (_OnSortChanged) _OnSortChanged(this, c.FieldName, marker);
}

void TDBGridEh::SetColumnFooter(TFooterValueType type) {
    if (HighlightedColumn() < 0) return;
    TColumnEh& c = *Column(HighlightedColumn());
    c.FooterValueType = type;
    // Static text takes the column's SumStr, falling back to "合计" when that is empty. The other
    // footer types leave FooterValue as it was.
    if (type == fvtStaticText) c.FooterValue = c.SumStr.isEmpty() ? QStringLiteral("合计") : c.SumStr;
    sumColumn_->setChecked(type == fvtSum);
    plainColumn_->setChecked(type == fvtNon);
    sumText_->setChecked(type == fvtStaticText);
    footer()->update();
}

void TDBGridEh::HideColumn() {
    if (HighlightedColumn() < 0) return;
    // The column's Visible flag and the view's hidden state are both set, and the footer is
    // updated to follow.
    Column(HighlightedColumn())->Visible = false;
    setColumnHidden(HighlightedColumn(), true);
    footer()->update();
}

void TDBGridEh::ShowColumnDialog() {
    TDesign_frm dialog(window());
    std::vector<int> listed;
    for (int i = 0; i < ColumnCount(); ++i)
        if (Column(i)->CanBeDisplay) listed.push_back(i);
    dialog.SetItemsCount(static_cast<int>(listed.size()));
    // Only the last '|' section of the title is shown: "A|B" lists as "B".
    for (int i : listed) dialog.AddItem(Column(i)->TitleCaption.section(QLatin1Char('|'), -1), i, Column(i)->Visible);
    if (dialog.exec() != QDialog::Accepted) return;
    for (int entry = 0; entry < dialog.ItemsCount(); ++entry) {
        const int column = dialog.ItemValue(entry);
        Column(column)->Visible = dialog.IsChecked(entry);
        setColumnHidden(column, !Column(column)->Visible);
        // A column shown again with zero width in the view gets its stored Width back.
        if (Column(column)->Visible && columnWidth(column) == 0) setColumnWidth(column, Column(column)->Width);
    }
    repaintAll();
}

void TDBGridEh::RenameColumn() {
    if (HighlightedColumn() < 0) return;
    TColumnEh& c = *Column(HighlightedColumn());
    auto ui = orvex::ui::uiService();
    std::string answer = utf8(c.TitleCaption);
    // Cancel keeps the caption as it was and ends the prompt.
    while (ui->inputQuery("重命名", "", answer) && answer.empty()) {
        ui->messageBox("错误", "列名不可以为空，请重新输入!", orvex::ui::MB_OK);
        answer = utf8(c.TitleCaption);
    }
    c.TitleCaption = QString::fromStdString(answer);
    // The new title may need a different header size, so the geometry is recalculated before the
    // repaint.
    horizontalHeader()->updateGeometry();
    updateGeometries();
    repaintAll();
}

void TDBGridEh::SetColumnPrecision() {
    if (HighlightedColumn() < 0) return;
    TColumnEh& c = *Column(HighlightedColumn());
    auto ui = orvex::ui::uiService();
    const std::string title = "精度设置，最大精度：" + std::to_string(c.Precision);
    // The prompt repeats until a valid value is accepted or the operator cancels. Each round
    // starts from the current DispPrecision.
    for (;;) {
        std::string answer = std::to_string(c.DispPrecision);
        if (!ui->inputQuery(title, "", answer)) return;  // the previous value stays
        // Read by the one integer reader, as every number column reads its cells ("１" of an input method too).
        std::optional<std::int64_t> read;
        try {
            // Text the reader cannot read throws invalid_argument, which leaves read empty and
            // counts as not a number.
            read = orvex::client::ReadExactInteger(std::string_view(answer));
        } catch (const std::invalid_argument&) {
        }
        const bool ok = read.has_value();
        const std::int64_t value = read.value_or(0);
        std::string error;
        // The accepted range is 0 to Precision. With Precision 4, "6" is refused as over the
        // maximum, and "3" sets DispPrecision to 3. Because the value never exceeds an int, the
        // cast below is exact.
        if (!ok) error = "设置值需为数字, 请重新输入!";
        else if (value < 0) error = "精度不能小于0,  请重新输入!";
        else if (value > c.Precision) error = "设置值不能超过最大值：" + std::to_string(c.Precision) + ",   请重新输入!";
        if (error.empty()) {
            c.DispPrecision = static_cast<int>(value);
            repaintAll();
            return;
        }
        ui->messageDialog(error, orvex::ui::DialogKind::mtError, orvex::ui::mbOK);
    }
}

void TDBGridEh::ToggleAutoFit() {
    autoFit_ = !autoFit_;
    autoFitItem_->setChecked(autoFit_);
    // Stretch mode spreads the columns over the view's width. Going back to Interactive restores
    // the columns' stored widths through applyColumnsToView.
    horizontalHeader()->setSectionResizeMode(autoFit_ ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!autoFit_) applyColumnsToView();
}

// ---- Check column ----

QString TDBGridEh::CheckColumnFieldName() const {
    // The first column of the selected-check type supplies the field name. An empty name means
    // there is no such column.
    for (const auto& c : Columns())
        if (c->ColumnType == ctSelected) return c->FieldName;
    return {};
}

void TDBGridEh::ToggleSelectedChecks(const QString& fieldName) {
    const int found = records().findField(fieldName.toStdString());
    if (found < 0) return;
    const auto field = static_cast<std::size_t>(found);
    const orvex::AdoType type = records().fields()[field].type;
    // Only boolean and text fields can be toggled. Any other type, or a field not found, changes
    // nothing.
    if (type != orvex::AdoType::adBoolean && !orvex::isTextType(type)) return;
    const std::vector<orvex::RecordsetView::Bookmark> marks = selectedBookmarks();
    // Refresh is off while the rows change, so the grid is not redrawn once per row.
    set_Refresh(false);
    for (auto mark : marks) {
        if (!records().gotoBookmark(mark)) continue;
        // Each row flips on its own rather than all taking one value. A checked and an unchecked
        // row become unchecked and checked. Text fields store "-1" or "0".
        const bool on = !GridModel::isChecked(records().value(field));
        records().setValue(field, type == orvex::AdoType::adBoolean ? orvex::Variant(on) : orvex::Variant(on ? "-1" : "0"));
    }
    set_Refresh(true);
}

// ---- Mouse ----

void TDBGridEh::titlePressed(int column) {
    // The empty row is left and the row commands disabled even for a press outside any title,
    // where logicalIndexAt gives -1.
    leaveEmptyRow();
    setRowItemsEnabled(false);
    if (column < 0 || column >= ColumnCount()) return;
    SetHighlightedColumn(column);
    // The next context menu will be the column menu, opened for the highlighted column.
    popup_ = columnMenu_;
    UpdateColumnMenu();
}

bool TDBGridEh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // The press is forwarded to titlePressed and then still passed to the base filter.
        titlePressed(horizontalHeader()->logicalIndexAt(press->position().toPoint()));
    }
    return TCustomDBGridEh::eventFilter(watched, event);
}

void TDBGridEh::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    // Rows at or past the record count are filler below the data.
    const bool dataRow = row >= 0 && row < static_cast<int>(records().recordCount());
    const bool right = event->button() == Qt::RightButton;
    leaveEmptyRow();
    setRowItemsEnabled(false);
    if (dataRow) {
        // A right press on a data row, or any press while a column is highlighted, makes the row
        // menu the next popup. A plain left press leaves popup_ as it was.
        if (right || HighlightedColumn() >= 0) popup_ = rowMenu_;
        if (HighlightedColumn() >= 0) {
            SetHighlightedColumn(-1);
            if (OnCellClick) OnCellClick(this);
            raiseDataScroll();
        } else if (right) {
            raiseDataScroll();
        }
    }
    if (!dataRow) {  // the filler below the rows selects nothing
        syncCurrentRow();
        repaintAll();
        event->accept();
        return;
    }
    const TColumnEh& column = *Column(index.column());
    // A plain left click on a checkbox cell inside a selection of several rows toggles every
    // selected row. The base press is skipped so the selection survives, and the matching release
    // is swallowed.
    if (event->button() == Qt::LeftButton && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
        column.Checkboxes && selectionMode() == QAbstractItemView::ExtendedSelection && SelectedCount() > 1 &&
        selectionModel()->isRowSelected(row, {})) {
        ToggleSelectedChecks(column.FieldName);
        swallowRelease_ = true;
        event->accept();
        return;
    }
    {
        // The returned object is held only while the base class handles the press.
        const auto programMoves = programMovesCurrentRow();
        TCustomDBGridEh::mousePressEvent(event);
    }
    // Record numbers count from 1, so view row 0 is record 1.
    records().setRecNo(static_cast<std::size_t>(row) + 1);
    leaveEmptyRow();
    delItem_->setEnabled(true);
    copyItem_->setEnabled(true);
    // Up and down are enabled only where the current record can move that way.
    upItem_->setEnabled(CanMoveUp());
    downItem_->setEnabled(CanMoveDown());
    raiseDataScroll();
    repaintAll();
}

void TDBGridEh::mouseReleaseEvent(QMouseEvent* event) {
    // std::exchange clears the flag, so only the one release after a checkbox toggle is swallowed.
    if (std::exchange(swallowRelease_, false)) {
        event->accept();
        return;
    }
    TCustomDBGridEh::mouseReleaseEvent(event);
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent* event) {
    // Other buttons' double clicks go to the base class unchanged.
    if (event->button() != Qt::LeftButton) return TCustomDBGridEh::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    leaveEmptyRow();
    setRowItemsEnabled(false);
    // OnDblClick is raised only for data rows, not for the filler below them.
    if (row >= 0 && row < static_cast<int>(records().recordCount()) && OnDblClick) OnDblClick(this);
    syncCurrentRow();
    repaintAll();
    // A grid the operator may edit (the import window's) opens the cell's editor, as the double
    // click of any table does; edit() refuses a read-only grid and a cell without a field.
    if (row >= 0 && row < static_cast<int>(records().recordCount()) && !_ReadOnly())
        edit(model()->index(row, index.column()), QAbstractItemView::DoubleClicked, event);
    event->accept();
}

void TDBGridEh::bottomRowPressed(bool onEmptyRow, bool doubleClick) {
    // Row commands are disabled before the base class handles the bottom row.
    setRowItemsEnabled(false);
    TCustomDBGridEh::bottomRowPressed(onEmptyRow, doubleClick);
}

void TDBGridEh::contextMenuEvent(QContextMenuEvent* event) {
    // Until a press has chosen a popup, the base class's context menu handling applies.
    if (!popup_) return TCustomDBGridEh::contextMenuEvent(event);
    // The row menu's item visibility is reapplied each time, and popup_ stays set for later right
    // clicks.
    if (popup_ == rowMenu_) applyRowItemVisibility();
    popup_->popup(event->globalPos());
    event->accept();
}

// ---- Keys and wheel ----

// The Delete key is one keystroke whatever its events' timing: its press here arms it, its first
// release here raises _OnDelRecord once. A held key's repeats, a release whose press went to
// another control, and a release that reaches the grid again after the window's question was
// answered raise nothing, so one keystroke never asks twice or deletes a second row. An X server
// repeats a held key as a release and a press of the same moment, and the toolkit does not always
// mark them as repeats: a press at the very time of the last release is such a repeat, the key
// never having come up, and arms nothing.
void TDBGridEh::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Delete, and Delete on a closed recordset, go to the base class instead.
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & Qt::ControlModifier) && records().isOpen()) {
        // A timestamp of 0 is not compared. A release at 5000 followed by a press at 5000 counts
        // as a repeat.
        const bool repeated = event->isAutoRepeat() || (event->timestamp() != 0 && event->timestamp() == deleteReleasedAt_);
        if (!repeated) deleteArmed_ = true;
        event->accept();
        return;
    }
    TCustomDBGridEh::keyPressEvent(event);
}

void TDBGridEh::keyReleaseEvent(QKeyEvent* event) {
    // Every Delete release, repeats included, records its time, so the next press can be compared
    // with it.
    if (event->key() == Qt::Key_Delete) deleteReleasedAt_ = event->timestamp();
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        // The window decides and deletes; the grid only tells it.
        if (std::exchange(deleteArmed_, false) && _OnDelRecord) _OnDelRecord(this);
        event->accept();
        return;
    }
    TCustomDBGridEh::keyReleaseEvent(event);
}

void TDBGridEh::focusOutEvent(QFocusEvent* event) {
    // The key's release goes wherever the focus went.
    deleteArmed_ = false;
    TCustomDBGridEh::focusOutEvent(event);
}

void TDBGridEh::wheelEvent(QWheelEvent* event) {
    if (!records().isOpen()) return TCustomDBGridEh::wheelEvent(event);
    // One notch is 120 units. Smaller high-resolution deltas give 0 notches, and the event is
    // accepted without moving.
    const int notches = event->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(notches); ++i) {
        // On the empty row or with no records, each notch only raises the data-scroll event.
        if (emptyRowCurrent() || records().recordCount() == 0) {
            raiseDataScroll();
            continue;
        }
        const std::size_t number = records().recNo();
        // Scrolling down (negative y) steps to the next record, capped at the last. Scrolling up
        // steps back, floored at record 1. From record 3 of 3, two notches down stay at 3.
        const std::size_t target = notches < 0 ? std::min(number + 1, records().recordCount()) : std::max<std::size_t>(number - 1, 1);
        gotoAndSelect(target);  // raises _OnDataScroll
    }
    event->accept();
}
