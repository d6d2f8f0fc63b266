#pragma once

#include <memory>
#include <string>

#include "client/sm/value_grid_window.h"
#include "platform/variant.h"

class QTableView;
class TOvEdit;
class TOvSysCode;

// The values of one data dictionary: the operator types the dictionary's name, the window lists
// its values in the dictionary's own order (the most used first, the order every list of that
// dictionary offers them in) and adds, changes, deletes and reorders them in a value grid whose
// last row is always the empty new-value row. A move is stored by raising use counts so the
// stored order is the order shown; the grid never shows an order the server does not hold.
// The dictionary rows keep a name only: the query code, default flag and description edits are
// shown but disabled, and nothing is sent for them. Opened by the desktop by name (MDI child,
// filling its parent) or by any caller with a call bag whose keys fix edits. Main thread only.
class Tfrm_sm_datadic_desc_mtn : public TValueGridWindow {
    Q_OBJECT
public:
    explicit Tfrm_sm_datadic_desc_mtn(QWidget* owner = nullptr);

    // Loads both bags, creates the client object on the host of "Server", prepares the grid and
    // the edits (a "datadictype" in the call bag loads that dictionary); true.
    bool InitForm() override;
    // Closes the window's desktop frame, or the window outside the desktop.
    void btn_exitClick() override;

    TOvEdit* edt_datadictype = nullptr;
    QTableView* grd_sm_datadic_desc = nullptr;
    TOvEdit* edt_Code = nullptr;
    TOvSysCode* edt_defflag = nullptr;
    TOvEdit* edt_Descr = nullptr;

protected:
    std::unique_ptr<TableOperations> CreateClient(const std::string& host) override;
    int QueryMatchBy(const orvex::Variant& params) override;
    void SetEdits() override;
    void SetFocusToFirstEdit() override;
    TOvParameters EditValues(bool inserting) override;
    bool ExchangeRows(int row, int other) override;

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edt_Init(TOvEdit* edit, const char* key);
    void edt_defflag_Init();

    bool maximised_ = false;
};
