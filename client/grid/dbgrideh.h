#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QString>

class QAction;
class QMenu;

#include "client/grid/custom_dbgrideh.h"
#include "client/grid/grid_sql.h"
#include "client/grid/layout_document.h"
#include "platform/recordset.h"
#include "platform/variant.h"

using TSortChangedEvent = std::function<void(QObject* sender, const QString& colName, TSortMarkerEh sortMark)>;
using TNavigateEvent =
    std::function<void(QObject* sender, const QString& pgmLabel, const QString& pgmName, const QString& pgmPara)>;
using TXMLInitErrEvent = std::function<void(QObject* sender, const QString& errorMessage)>;

// The data grid's own layer: the layout document, the query text, the grid's own record set and a
// second one for copies of chosen rows, and the row operations the windows call. The grid never
// changes data on a server; windows make the call and then apply the change here. Errors of the
// record set (a value that does not fit a field) propagate as orvex::RecordsetError, with the
// display released. Main thread only.
class TDBGridEh : public TCustomDBGridEh {
    Q_OBJECT
public:
    explicit TDBGridEh(QWidget* parent = nullptr);

    TInitRecordMode InitRecordMode = irmCopy;

    // Layout: the bytes as a byte-array variant. A layout that cannot be read raises
    // _OnXMLInitError and leaves the grid without columns and inactive; nothing is thrown.
    void LoadLayout(const orvex::Variant& bytes);
    void SaveLayout(orvex::Variant& bytes);

    // Query text.
    QString _SQLStr() const;
    void set_SQLStr(const QString& sqlTemplate) { sqlTemplate_ = sqlTemplate; }
    void set_AttachhWhere(const QString& where) { attachedWhere_ = where; }
    // Sets the named column's condition from its template; an empty or null value keeps the old
    // one. Throws ColumnParamError (and changes nothing) for a number column given no number.
    void SetColumnParam(const QString& fieldName, const orvex::Variant& value);
    void ClearColumnParams();

    // Records.
    bool RebuildDataSet();
    // Throws std::invalid_argument "传入数据集错误!　请检查!" for a variant that holds no record set.
    void LoadRecords(const orvex::Variant& recordset);
    bool AppendRecords(const orvex::Variant& recordset);
    bool ReplaceRecord(const orvex::Variant& recordset, int recordNumber);
    // The current record takes the values of the record set's current row for the fields the grid
    // has (a null as a null), every check left as it is, whatever the filter; the record stays
    // current unless the filter now hides it. False when there is no record to take them.
    bool RefreshRecord(const orvex::Variant& recordset);
    void DeleteRecord(int recordNumber);
    bool DeleteCheckedRecords();
    void MoveRecordUp();
    void MoveRecordDown();
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    void NextRecord();
    void GoNext() { NextRecord(); }
    void PriorRecord();
    void FirstRecord();
    void LastRecord();
    void NewRecord();
    void PostRecord();
    void GetFieldValue(const QString& fieldName, orvex::Variant& value) const;
    void SetFieldValue(const QString& fieldName, const orvex::Variant& value);
    // Whether a field may be changed: exactly when the record set has a column for it, whatever
    // read-only marks say.
    bool FieldCanModify(const QString& fieldName) const { return records().findField(fieldName.toStdString()) >= 0; }

    // The field of the first column whose caption (levels joined by "|") equals the title without
    // regard to case, when the record set has that field; empty otherwise.
    QString FieldByTitle(const QString& title) const;
    // Stores the value in the field FieldByTitle names; nothing without one.
    void SetFieldByTitle(const QString& title, const orvex::Variant& value);

    // Columns and a record set of the grid's own, for a grid laid out like another one: the columns
    // become copies (converters left out); the record set takes the given field definitions (every
    // field nullable) and is created anew, empty, by ResetDataSet().
    void AssignColumns(const GridColumns& columns);
    void UseOwnDataSet(const std::vector<orvex::FieldDef>& defs);
    void ResetDataSet();
    std::vector<orvex::FieldDef> FieldDefs() const { return records().fields(); }

    // Files (grid_files.cpp). SaveAsExcel asks for a workbook name and writes the grid; SaveAs asks
    // for a name and a kind (Excel, text, web page). Both ask before overwriting. Write failures
    // propagate as EExportError.
    void SaveAsExcel();
    void SaveAs();

    // Record sets handed out: detached copies in the grid's order.
    void GetDataNode(orvex::Variant& recordset) const;
    void GetSelectedRecords(orvex::Variant& recordset);
    void GetCheckedRecords(orvex::Variant& recordset);

    // The local filter and its state. SetFilter throws orvex::RecordsetError on a text that does
    // not parse, leaving the filter as it was.
    QString GetFilter() const { return QString::fromStdString(records().filter()); }
    void SetFilter(const QString& filter);
    bool GetFiltered() const { return records().filtered(); }
    void SetFiltered(bool on);
    QString GetSort() const { return QString::fromStdString(records().sort()); }

    int _row() const { return records().isOpen() ? static_cast<int>(records().recNo()) : 0; }
    void set_row(int number);
    int _RowCount() const { return records().isOpen() ? static_cast<int>(records().recordCount()) : 0; }

    // Multi-selection by bookmark, and moving to a bookmark or to a row found by one field.
    int SelectedCount() const;
    orvex::RecordsetView::Bookmark SelectedBookmark(int i) const;
    orvex::RecordsetView::Bookmark Bookmark() const { return records().bookmark(); }
    bool GotoBookmark(orvex::RecordsetView::Bookmark mark);
    bool Locate(const QString& fieldName, const orvex::Variant& value);

    // Column menu actions (the menus call them).
    void ApplyColumnsSort();
    void ClearSortMarks();
    bool CheckAllToggle() const { return checkAll_; }

    // Fills the 导航 submenu from the layout's navigate element: one item and event per named
    // entry of its first child list; the submenu shows when that list has entries. True when the
    // navigate element has child elements.
    bool BuildNavigateMenu();
    const TOVDBGEvents& NavigateEvents() const { return events_; }
    void RunNavigateEntry(int index);
    const orvex::Recordset& SecondRecordset() const { return copies_; }

    // The two popup menus and what the operator's mouse, keys and wheel do (grid_menus.cpp).
    QMenu* RowMenu() const { return rowMenu_; }
    QMenu* ColumnMenu() const { return columnMenu_; }
    // The menu the next right click opens: the row menu or the column menu, none at first.
    QMenu* PopupMenu() const { return popup_; }
    // Sets each row item's state from the column under the last title click.
    void UpdateColumnMenu();
    // Inverts the check field of every row of the multi-selection, without repainting meanwhile.
    void ToggleSelectedChecks(const QString& fieldName);
    // The field of the first 选中 column; empty without one.
    QString CheckColumnFieldName() const;
    bool AutoFitColWidths() const { return autoFit_; }
    void set_UseSumRow(bool on) override;
    void bottomRowPressed(bool onEmptyRow, bool doubleClick) override;

    // Column menu actions on the highlighted column; nothing happens while there is none.
    virtual void AlignColumn(TAlignment alignment);
    virtual void SortColumn(TSortMarkerEh marker);
    virtual void SetColumnFooter(TFooterValueType type);
    virtual void HideColumn();
    virtual void ShowColumnDialog();
    virtual void RenameColumn();
    virtual void SetColumnPrecision();
    virtual void ToggleAutoFit();

    // The grid's events, each heard by one handler that its owner gives (a later one replaces it;
    // an empty one silences the event). The grid raises them; it never acts on them itself.
    // OnDelRecord: the row menu's 删除(&D), and the Delete key once per keystroke (raised when a key
    // pressed in the grid comes up there); the window decides and deletes.
    void set_OnDelRecord(TNotifyEvent handler) { _OnDelRecord = std::move(handler); }
    // The row menu's 复制, 上移 and 下移; the column menu's 保存格式.
    void set_OnCopyRecord(TNotifyEvent handler) { _OnCopyRecord = std::move(handler); }
    void set_OnMoveUp(TNotifyEvent handler) { _OnMoveUp = std::move(handler); }
    void set_OnMoveDown(TNotifyEvent handler) { _OnMoveDown = std::move(handler); }
    void set_OnFormatSave(TNotifyEvent handler) { _OnFormatSave = std::move(handler); }
    // After a layout asking for a query once it is read.
    void set_OnQueryAfterInit(TNotifyEvent handler) { _OnQueryAfterInit = std::move(handler); }
    // A double click on a record; a click on a data cell.
    void set_OnDblClick(TNotifyEvent handler) { OnDblClick = std::move(handler); }
    void set_OnCellClick(TNotifyEvent handler) { OnCellClick = std::move(handler); }
    void set_OnSortChanged(TSortChangedEvent handler) { _OnSortChanged = std::move(handler); }
    // A 导航 entry with a program chosen.
    void set_OnNavigate(TNavigateEvent handler) { _OnNavigate = std::move(handler); }
    // A layout that cannot be read, with the reason.
    void set_OnXMLInitError(TXMLInitErrEvent handler) { _OnXMLInitError = std::move(handler); }

protected:
    void titleClicked(int column) override;
    void columnMoved(int from, int to) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNotifyEvent _OnDelRecord, _OnCopyRecord, _OnMoveUp, _OnMoveDown, _OnFormatSave, _OnQueryAfterInit;
    TNotifyEvent OnDblClick, OnCellClick;
    TSortChangedEvent _OnSortChanged;
    TNavigateEvent _OnNavigate;
    TXMLInitErrEvent _OnXMLInitError;

    std::vector<orvex::FieldDef> fieldDefs() const;
    int checkField() const;  // the check column's field in the record set, -1 without one
    void setChecked(std::size_t field, bool on);
    void gotoAndSelect(std::size_t number);
    std::vector<orvex::RecordsetView::Bookmark> selectedBookmarks() const;  // the selection, in bookmark order
    void showMovedRecord();  // after a navigation call: select the new current row, tell listeners
    void applyColumnsToView();  // after columns change: header widths, visibility
    void resortKeeping(const std::string& sort);
    void fillCopies(const std::vector<std::size_t>& viewRows);
    void appendFrom(const orvex::Recordset& source, bool blobOnlyWhenGiven);
    void takeKindsOf(const orvex::Recordset& source);  // own fields of several kinds where the source's are
    void failLayout(const QString& message);
    void buildMenus();
    void applyRowItemVisibility();
    void setRowItemsEnabled(bool on);
    void titlePressed(int column);
    QAction* addItem(QMenu* menu, const QString& caption, void (TDBGridEh::*action)());

    GridLayoutDocument layout_;
    std::vector<orvex::FieldDef> ownFieldDefs_;
    QString sqlTemplate_;
    QString attachedWhere_;
    bool queryAfterInit_ = false;
    bool checkAll_ = false;
    orvex::Recordset copies_;
    TOVDBGEvents events_{this};

    QMenu* rowMenu_ = nullptr;
    QMenu* columnMenu_ = nullptr;
    QMenu* popup_ = nullptr;
    QMenu* navigateMenu_ = nullptr;
    QAction *delItem_ = nullptr, *copyItem_ = nullptr, *upItem_ = nullptr, *downItem_ = nullptr,
            *sumRowItem_ = nullptr, *navigateItem_ = nullptr;
    QAction *alignItem_ = nullptr, *alignLeft_ = nullptr, *alignCentre_ = nullptr, *alignRight_ = nullptr;
    QAction *sortItem_ = nullptr, *sortUp_ = nullptr, *sortDown_ = nullptr, *sortNone_ = nullptr;
    QAction *sumItem_ = nullptr, *sumColumn_ = nullptr, *plainColumn_ = nullptr, *sumText_ = nullptr;
    QAction *hideItem_ = nullptr, *precisionItem_ = nullptr, *autoFitItem_ = nullptr;
    bool autoFit_ = false;
    bool swallowRelease_ = false;  // a press that toggled the selection's checks ends here
    bool deleteArmed_ = false;  // the Delete key went down here and has not come up yet
    quint64 deleteReleasedAt_ = 0;  // the window system's time of the last Delete release here
};
