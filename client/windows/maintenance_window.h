#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/windows/parts_window.h"
#include "client/windows/table_operations.h"
#include "client/windows/window_declaration.h"
#include "platform/variant.h"

class QBoxLayout;
class TMaintenanceDialog;
class TOVDBGrids;
class TOvDropButton;

// The maintenance window of a table (Tfrm_<table>_mtn): a window of one table part, the tool bar
// of its row operations over its grid grd_<table>, print items over .rept templates bound to
// "MastSec", Excel import and export, help and exit; F3 queries. A window class gives its
// declaration and its client object, and overrides the hooks below where it departs; what the
// pattern keeps between calls is its own. Main thread only; an MDI child or a modal window,
// freed on close.
class TMaintenanceWindow : public TPartsWindow {
    Q_OBJECT
public:
    TMaintenanceWindow(WindowDeclaration declaration, QWidget* owner);
    ~TMaintenanceWindow() override;

    // The form (once), the dialog and the bags, the client object, the edits, the print and Excel
    // items, the grid's layout, the button states and the report's names; true.
    bool InitForm() override;
    // "newrid": the rid of the row this window inserted last, 0 for none.
    void GetResultParamstr(orvex::Variant& result) override;

    const WindowDeclaration& Declaration() const;
    TMaintenanceDialog* Dialog() const;
    TOVDBGrids* Grid() const;
    TOvDropButton* PrintButton() const;
    TOvDropButton* ExcelButton() const;
    std::int32_t CurRid() const;
    std::int32_t NewRid() const;

    // Reads the rows of the grid's query (within the declaration's row scope) into the grid.
    virtual void RefreshGrid();
    // Opens the dialog for an edit of the selected row; a window whose main button does something
    // else overrides it.
    virtual void btn_updateClick();
    void btn_print_OnDropDown(int index);
    void btn_Excel_OnDropDown(int index);

protected:
    // The table's client object on the host of "Server".
    virtual std::unique_ptr<TableOperations> CreateClientObjects(const std::string& host) = 0;
    // Buttons of the window's own beyond the pattern's, added to the tool bar before help and exit.
    virtual void AddOwnButtons(QBoxLayout* bar);
    // Controls of the window's own between the tool bar and the grid, added to the form's layout.
    virtual void AddOwnPanel(QBoxLayout* form);
    // Run by the update once the work bag holds the values, before the client object's Update:
    // false stops the update, the dialog staying open (the window has told why).
    virtual bool CheckBeforeUpdate();
    // The states of those buttons: rowSelected false while the empty row is selected.
    virtual void SetOwnButtonStates(bool rowSelected);
    // Whether the delete loop deletes the current row on the server; false skips it (the window
    // has told why) and the loop goes on with the next selected row.
    virtual bool CanDeleteCurrentRow();
    // A double click on a grid row, after the dialog and the buttons were brought in step: clicks
    // btn_update when it is enabled.
    virtual void GridDoubleClicked();
    // Clears the column parameters and reloads, unless the window's rows wait for a choice.
    void FormShow() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildForm();

    struct State;
    std::unique_ptr<State> d;
};
