#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/forms/ovform.h"
#include "client/sm/value_rows.h"
#include "client/windows/table_operations.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QHBoxLayout;
class QPushButton;
class QTableView;
class QWidget;
class TOvEdit;

// What the string-grid windows of values (the glossary's entries, a data dictionary's values)
// are: a key edit naming whose values are listed, the values in a grid over TValueRows whose last
// row is the empty new-entry row, the name edit and the window's other edits beside it following
// the current row, and the tool buttons adding, changing, deleting and moving values through the
// table's client object, the grid following the server row by row. Enter released in the grid
// focuses the first edit, Delete deletes once per keystroke, Esc exits. A window gives its form
// and its client object, and overrides the hooks below where it departs; the widgets are the
// pattern's own (named btn_insert .. btn_exit, pop_up, pop_down, pnl_edit, edt_Name), and a
// window reaches only the edits it fills. Main thread only.
class TValueGridWindow : public TOvForm {
    Q_OBJECT
public:
    ~TValueGridWindow() override;

    void btn_insertClick();
    void btn_deleteClick();
    void btn_updateClick();
    void btn_upClick();
    void btn_downClick();
    virtual void btn_exitClick();

    // The grid's rows and the current one (-1 with none); SelectRow makes a row current.
    TValueRows* Rows() const;
    int CurrentRow() const;
    void SelectRow(int row);

protected:
    struct Form {
        const char* name;         // the form's objectName
        const char* caption;
        const char* keyPanel;     // the objectName of the key edit's panel
        std::string keyField;     // the call and query key the key edit holds; the edit is edt_<keyField>
        const char* keyCaption;
        const char* grid;         // the grid's objectName
        std::vector<ValueColumn> columns;
        bool byUse;               // list the most used value first rather than in the server's order
        const char* nameCaption;  // the name edit's label
    };
    TValueGridWindow(const Form& form, QWidget* owner);

    // The bags from the caller, the client object on the host of "Server", no name added yet.
    void PrepareCall();
    // The grid shows the new-entry row alone, current.
    void OpenGrid();
    // The table's client object on the host.
    virtual std::unique_ptr<TableOperations> CreateClient(const std::string& host) = 0;
    // The client object's QueryMatchBy with the bag, into rstrs; its result.
    virtual int QueryMatchBy(const orvex::Variant& params) = 0;
    // The edits show the current row (empty on the new-entry row), except those the call bag fixes.
    virtual void SetEdits() = 0;
    virtual void SetFocusToFirstEdit() = 0;
    // The values an insert (inserting) or an update sends.
    virtual TOvParameters EditValues(bool inserting) = 0;
    // Stores the exchange of the row with the row at other and shows it in the rows; false when
    // the server refused, the rows then read again. By default the server exchanges the two
    // rows' order numbers, judged among the values the grid shows.
    virtual bool ExchangeRows(int row, int other);

    // Reads the values of the key edit's key into the grid, the first row current.
    void ListValues();
    void SetButtonState();
    bool OnNewEntryRow() const;
    // The current row's text of the field as a value; empty on the new-entry row and for a value
    // kept as stored.
    orvex::Variant CellValue(const std::string& field) const;
    // Whether the current row's value of the field is one no edit shows (a byte array SQLite keeps
    // in any column): its edit stays empty, and an update the user sends with that edit still
    // empty leaves the value as stored.
    bool KeptValue(const std::string& field) const;
    QTableView* Grid() const;
    TOvEdit* KeyEdit() const;
    // The name edit, the first beside the grid; a window adds its other edits to EditPanel().
    TOvEdit* NameEdit() const;
    QWidget* EditPanel() const;
    TableOperations& Client();
    // The value of an edit's text, "" when empty.
    static orvex::Variant TextOrEmpty(const orvex::Variant& value);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TOvParameters GlobalParams;
    TOvParameters CallParams;
    TOvParameters OperationParams;
    std::string LastAddedName;
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;

private:
    QPushButton* addButton(QWidget* bar, QHBoxLayout* layout, const char* name, const char* caption,
                           const char* hint, void (TValueGridWindow::*click)());
    void setMoveButtonState();
    void moveCurrent(int step);
    TOvParameters withoutKeptValues(const TOvParameters& values) const;

    struct State;
    std::unique_ptr<State> d;
};
