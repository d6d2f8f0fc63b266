#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "client/windows/maintenance_dialog.h"
#include "client/windows/table_operations.h"
#include "client/windows/window_declaration.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QWidget;
class TDBGridEh;
namespace orvex::client {
class SaveOutcomeUnknown;
}
class TOVDBGrids;
class TPartsWindow;

// What a window may change in the way a part works, each left empty where the part does as the
// pattern does. Given to the part once (TablePart::SetHooks).
struct PartHooks {
    // Keys an insert sends besides the dialog's edits ("dotype": the current type).
    std::function<void(TOvParameters& bag)> completeInsert;
    // Run once the update's bag is filled, before the call: false stops it, the dialog staying
    // open (the window has told why).
    std::function<bool()> checkBeforeUpdate;
    // Run once the insert's bag is filled, before the call: false stops it (the window has told
    // why, and closed the dialog where nothing is left to add to).
    std::function<bool()> checkBeforeInsert;
    // Whether the delete loop deletes the current row; false skips it (the window has told why).
    std::function<bool()> canDeleteCurrentRow;
    // Replaces the delete loop (the dossiers are destroyed by their ticks); sender as for the loop.
    std::function<void(QWidget* sender)> deleteRows;
    // The states of the window's own buttons; rowSelected false while the empty row is selected.
    std::function<void(bool rowSelected)> ownButtonStates;
    // A double click on a row, after the dialog and the buttons were brought in step; empty:
    // clicks the part's update button when it is enabled.
    std::function<void()> doubleClicked;
    // After the rows changed by an insert, an update or a delete, before the dialog is refilled.
    std::function<void()> rowsChanged;
    // After the current row was taken (a pick, a key, a reload).
    std::function<void()> rowTaken;
    // After the dialog was filled from the selection; rowSelected as above.
    std::function<void(bool rowSelected)> editsFilled;
    // The reload after a query or an import: the window's own when it reads its rows its own way.
    std::function<void()> reload;
};

// The pattern's look of a grid: multi-selection, the empty row, alternating row colours, the
// highlight colour (0: the grid's own), the copy entry of its menu hidden.
void ApplyPartGridLook(TOVDBGrids* grid, std::uint32_t highlight);

// Before the rows are loaded: a number field of the grid takes the kind the answer carries a
// column in where that kind is wider (a text, a fraction or a number beyond 32 bits that SQLite
// keeps in a column declared otherwise), so that the grid holds and shows each value as the
// database holds it, instead of rounding it or refusing the whole list.
void HoldAsAnswered(TOVDBGrids& grid, const orvex::Variant& rows);

// One table of a window: its grid grd_<table> with the server's layout, its add/edit dialog kept
// for the window's lifetime, its client object, the rule that enables its buttons from its
// selection, and its row operations (insert keeping the dialog open, update, the delete loop,
// move, query, print and Excel items, layout save). A window composes one part (a plain
// maintenance window) or several; a detail part shows the rows of its master's current row
// through its grid's filter and files new rows under it. Reads go through RunServerQuery, writes
// through the client object; a failed call has been shown once by the client object and stops
// the action. Main thread only; owned by its window.
class TablePart : public QObject {
    Q_OBJECT
public:
    // The grid is made here, a child of gridParent, named after the declaration.
    TablePart(TPartsWindow& window, WindowDeclaration declaration, QWidget* gridParent);
    ~TablePart() override;

    // What the window gives before Init: the add/edit dialog (kept by the window), the client
    // object, and the hooks where the part departs from the pattern. The hooks are given once;
    // a second call, or one after Init, throws std::logic_error.
    void SetDialog(TMaintenanceDialog* dialog);
    void SetOperations(std::unique_ptr<TableOperations> operations);
    void SetHooks(PartHooks hooks);
    // Makes this part the detail of master: its rows are those whose masterColumn holds the
    // master's current rid, and its insert button waits for a master row.
    void LinkTo(TablePart& master);

    const WindowDeclaration& Declaration() const;
    TOVDBGrids* Grid() const;
    TMaintenanceDialog* Dialog() const;
    TablePart* Master() const;
    // Whether the window deletes this part's rows its own way (PartHooks::deleteRows).
    bool DeletesItsOwnWay() const;
    // The rid of the selected data row, 0 while the empty row is selected; the rid of the row this
    // part inserted last, 0 until then.
    std::int32_t CurRid() const;
    std::int32_t NewRid() const;
    // A window that makes rows its own way (a merge's target) names the last one it made.
    void SetNewRid(std::int32_t rid);
    // The grid field <table>_<column> of the current row.
    orvex::Variant FieldValue(const std::string& column) const;
    // The part's button of the name, or a button of its window's; nullptr when there is none.
    QWidget* Control(const std::string& name) const;

    // The dialog's edits prepared from the call bag and the dictionaries, as the pattern's window does.
    void PrepareEdits();
    // The grid's layout from the server and the pattern's look, then the button states. Throws
    // DeclarationMismatch (declaration_check.h) when the dialog's edits or the query fields name
    // a column the grid or the table does not have: the window must not open.
    void Init();
    // Reads the rows of the grid's query (within the declaration's row scope); the empty row
    // selected, the dialog filled, the buttons set; a master part also takes the focus. False
    // when the query failed (the grid keeps what it showed).
    bool Refresh();
    // The reload after a query or an import (the window's own where it has one).
    void Reload();
    // Bring the part in step with its grid's current row: the current rid (and the details'
    // rows), the dialog's edits, the buttons' states.
    void SetRID();
    void SetEdit();
    void SetButtonState();

    // The row operations behind the part's buttons. The dialog captioned for adding or editing,
    // OK inserting or updating.
    void OpenInsert();
    void OpenUpdate();
    // The delete loop over the grid's selection, or the window's own (PartHooks::deleteRows).
    void DeleteRows(QWidget* sender);
    void Move(bool up);
    void Query();
    // The declaration's print item (a list of the grid's rows, or its selection) through its template.
    void Print(int index);
    // Excel items: 0 import, 1 export.
    void Excel(int index);
    // The row of the rid, as the grid's query reads it, appended to the grid.
    void AppendRow(std::int32_t rid);
    // The row of the rid as the grid's query reads it; false when the query failed.
    bool FetchRow(std::int32_t rid, orvex::Variant& rows);
    // Whether the table holds the row of the rid now, asked of the database (another desk may have
    // deleted it); true when the question failed (told once), so that no row leaves on a guess.
    bool Holds(std::int32_t rid);
    // Puts the current data row's columns, as the grid shows them, in the bag as the row as read
    // (shared/row_as_read.h), for a write made without the dialog: the server then refuses it when
    // one of them changed since. Nothing on the empty row.
    void SetRowAsRead(TOvParameters& bag, const std::vector<std::string>& columns) const;
    // The same for the grid's current record while the grid shows its empty row too: a walk over
    // the ticked rows, which moves the record and not the selection.
    void SetRecordAsRead(TOvParameters& bag, const std::vector<std::string>& columns) const;
    // What ShowStoredRow found: the question failed (told once), the row as the grid showed it,
    // changed since, or no longer stored.
    enum class StoredRow { Unknown, Unchanged, Changed, Gone };
    // The grid's current data row takes the row as the database holds it now (the grid's query),
    // or leaves the grid when the table no longer holds it: what a window shows after another
    // desk's change made the server refuse. A row that stays stays current (its filter may hide
    // it); Unknown leaves the grid as it was.
    StoredRow ShowStoredRow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pattern's own steps, behind the operations above.
    void OnDataScroll();
    // The filter that shows the master's current row's rows.
    void ApplyLink();
    void showDialog(const std::string& buttonName, const std::string& fixedCaption, void (TablePart::*okAction)());
    // One warning naming the edits that could not show their stored value; nothing when all could.
    void tellUnshownValues() const;
    void InsertRecord();
    void UpdateRecord();
    bool ChkEditNotNull();
    // The required-value check of the edit dialog: a stored value kept unshown counts as present.
    bool checkEditsForUpdate();
    void SetEditToBloParam(TOvParameters& bag);
    void SetEditToUpdateBloParam(TOvParameters& bag);
    void SetFocusToFirstEdit();
    void ReplaceRow(int row, std::int32_t rid);
    // After the server refused to update the current row: the row as stored, in the grid and in
    // the dialog (which closes when the row is gone or no longer shown).
    void showStoredAfterRefusal();
    int ExchgOrdno(std::int32_t rid0, std::int32_t rid1);
    // A save whose outcome cannot be known: told once, and the rows read again as stored.
    void tellUnknownOutcome(const orvex::client::SaveOutcomeUnknown& unknown);
    // The rids of the grid's rows in the sequence it shows them.
    std::vector<std::int32_t> shownRids() const;
    // The query dialog's conditions as the grid's macros; 1 after OK, 2 after cancel.
    int SetBlurFieldsToGridMacro();
    void LoadExcelImport();
    // Whether every value the import's rows hold in a column of a closed list is in that list (a
    // value differing from a listed one in letter case only is given the listed spelling); the
    // first that is not refused naming its row, column and value. False too when a list could not
    // be read (the failure shown).
    bool ImportKeepsToClosedLists(TDBGridEh& rows);
    void SaveLayout();
    bool runQuery(orvex::Variant& rows);
    void addCreatorKey(TOvParameters& bag) const;
    // The current grid row as the dialog's edits are filled from it: one row of the edited
    // columns, each value as the grid holds it (Null where it shows the field empty); nullptr on
    // the empty row. Writes send it so that the server refuses to write over a change made since.
    std::shared_ptr<orvex::Recordset> readRow() const;
    // The current grid row's columns that the grid shows, as readRow gives them.
    std::shared_ptr<orvex::Recordset> rowAsShown(const std::vector<std::string>& columns, bool onEmptyRow = false) const;
    void enable(const std::string& name, bool on) const;
    void enableMoves() const;
    void clearResult();

    struct State;
    std::unique_ptr<State> d;
};
