#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QPointer>

#include "client/forms/ovform.h"
#include "client/windows/maintenance_dialog.h"
#include "client/windows/table_operations.h"
#include "client/windows/window_declaration.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QBoxLayout;
class QPushButton;
class TOVDBGrids;
class TOvDropButton;
class TOvImpExp;
class TOvReport;

// The maintenance window of a table (Tfrm_<table>_mtn): the table's rows in the grid grd_<table>
// from the server's layout file, the tool bar of row operations, the add/edit dialog it keeps for
// its lifetime, the family's query dialog, print items over .rept templates bound to "MastSec",
// Excel import and export, layout save and help. A window class gives its declaration and its
// client object, and overrides the hooks below where it departs. Reads go through RunServerQuery,
// writes through the client object; a failed call has been shown once by the client object and
// stops the action. Main thread only; an MDI child or a modal window, freed on close.
class TMaintenanceWindow : public TOvForm {
    Q_OBJECT
public:
    TMaintenanceWindow(WindowDeclaration declaration, QWidget* owner);
    ~TMaintenanceWindow() override;

    // The ten steps: dialog, bags, client objects, NewRid, the edits' Init, print and Excel items,
    // the grid's layout, button states, report names; true.
    bool InitForm() override;
    // "newrid" := NewRid.
    void GetResultParamstr(orvex::Variant& result) override;

    const WindowDeclaration& Declaration() const { return declaration_; }
    TMaintenanceDialog* Dialog() const { return dialog_; }
    TOVDBGrids* Grid() const { return grid_; }
    TOvReport* Report() const { return report_; }
    QPushButton* Button(const char* name) const;
    TOvDropButton* PrintButton() const { return btn_print_; }
    TOvDropButton* ExcelButton() const { return btn_Excel_; }

    // The pattern's routines, named as the windows' readers look for them.
    // Clears the column parameters and reloads, unless the window's rows wait for a choice.
    virtual void FormShow();
    // Reads the rows of the grid's query (within the declaration's row scope) into the grid.
    virtual void RefreshGrid();
    bool ChkEditNotNull();
    void SetEditToBloParam();
    void SetEditToUpdateBloParam();
    int SetBlurFieldsToGridMacro();
    void InsertRecord();
    void UpdateRecord();
    int ExchgOrdno(std::int32_t rid0, std::int32_t rid1);
    void SetFocusToFirstEdit();

    void grid_init();
    void grid_Insert(std::int32_t rid);
    void grid_Update(int row, std::int32_t rid);
    void grid_SetRID();
    void grid_SetEdit();
    void grid_SetButtonState();
    void grid_OnDataScroll();
    void grid_OnFormatSave();

    void btn_insertClick();
    // Opens the dialog for an edit of the selected row; a window whose main button does something
    // else overrides it.
    virtual void btn_updateClick();
    void btn_deleteClick();
    void btn_upClick();
    void btn_downClick();
    void btn_queryClick();
    void btn_print_OnDropDown(int index);
    void btn_Excel_OnDropDown(int index);
    void btn_helpClick();
    void btn_exitClick();
    void LoadExcelImport();

    TOvParameters GlobalParams, CallParams, WorkParams;
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
    int LastResult = 0;
    std::int32_t CurRid = 0;
    std::int32_t NewRid = 0;
    orvex::Variant QueryCondParamstr;

protected:
    // The table's client object on the host of "Server".
    virtual std::unique_ptr<TableOperations> CreateClientObjects(const std::string& host) = 0;
    // Buttons of the window's own beyond the pattern's, added to the tool bar before help and exit.
    virtual void AddOwnButtons(QBoxLayout* bar);
    // Controls of the window's own between the tool bar and the grid, added to the form's layout.
    virtual void AddOwnPanel(QBoxLayout* form);
    // Run by UpdateRecord once WorkParams holds the values, before the client object's Update:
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
    // The creator key an inserted, updated or imported row carries: the declaration's creator
    // column := the signed-in operator ("Opr"); nothing for tables without one.
    virtual void AddCreatorKey(TOvParameters& params);

    TableOperations& Operations() { return *operations_; }
    // The grid field <table>_<column> of the current row.
    orvex::Variant FieldValue(const std::string& column) const;

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(QBoxLayout* bar, const char* name, const QString& caption, const QString& hint,
                           void (TMaintenanceWindow::*handler)());
    void initEdits();
    // The add/edit dialog captioned after the button, OK running the action.
    void showDialog(QPushButton* button, void (TMaintenanceWindow::*okAction)());
    void printList(const PrintItem& item);
    bool runQuery(const std::string& sql, orvex::Variant& rows);
    void deleteSelected(QWidget* sender);
    void move(bool up);

    WindowDeclaration declaration_;
    QPointer<TMaintenanceDialog> dialog_;
    std::unique_ptr<TableOperations> operations_;
    TOVDBGrids* grid_ = nullptr;
    TOvReport* report_ = nullptr;
    TOvImpExp* importer_ = nullptr;
    TOvDropButton* btn_print_ = nullptr;
    TOvDropButton* btn_Excel_ = nullptr;
    bool shown_ = false;
};
