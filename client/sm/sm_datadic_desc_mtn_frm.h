#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/forms/ovform.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QAction;
class QPushButton;
class QTableWidget;
class QWidget;
class Tcio_sm_datadic_desc;
class TOvEdit;
class TOvSysCode;

// The values of one data dictionary: the operator types the dictionary's name, the window lists
// its values in the dictionary's own order (the most used first, the order every list of that
// dictionary offers them in) and adds, changes, deletes and reorders them in a plain string grid
// whose last row is always the empty new-value row. A move is stored by raising use counts so the
// stored order is the order shown; the grid never shows an order the server does not hold.
// The dictionary rows keep a name only: the query code, default flag and description edits are
// shown but disabled, and nothing is sent for them. Opened by the desktop by name (MDI child,
// filling its parent) or by any caller with a call bag whose keys fix edits. Main thread only.
class Tfrm_sm_datadic_desc_mtn : public TOvForm {
    Q_OBJECT
public:
    explicit Tfrm_sm_datadic_desc_mtn(QWidget* owner = nullptr);
    ~Tfrm_sm_datadic_desc_mtn() override;

    // Loads both bags, creates the client object on the host of "Server", prepares the grid and
    // the edits (a "datadictype" in the call bag loads that dictionary); true.
    bool InitForm() override;

    void btn_insertClick();
    void btn_deleteClick();
    void btn_updateClick();
    void btn_upClick();
    void btn_downClick();
    void btn_exitClick();

    QPushButton* btn_insert = nullptr;
    QPushButton* btn_delete = nullptr;
    QPushButton* btn_update = nullptr;
    QPushButton* btn_up = nullptr;
    QPushButton* btn_down = nullptr;
    QPushButton* btn_exit = nullptr;
    QWidget* pnl_uio = nullptr;
    TOvEdit* edt_datadictype = nullptr;
    QTableWidget* grd_sm_datadic_desc = nullptr;
    QAction* pop_up = nullptr;
    QAction* pop_down = nullptr;
    QWidget* pnl_edit = nullptr;
    TOvEdit* edt_Name = nullptr;
    TOvEdit* edt_Code = nullptr;
    TOvSysCode* edt_defflag = nullptr;
    TOvEdit* edt_Descr = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void container_sm_datadic_desc_init();
    void grd_sm_datadic_desc_init();
    void grd_sm_datadic_desc_Clear();
    void grd_sm_datadic_desc_Show(const orvex::Variant& rows);
    void grd_sm_datadic_desc_Insert(const orvex::Variant& rows);
    void grd_sm_datadic_desc_Update(const orvex::Variant& rows);
    void grd_sm_datadic_desc_Delete();
    void grd_sm_datadic_desc_SetRID();
    void grd_sm_datadic_desc_SetEdit();
    void grd_sm_datadic_desc_SetButtonState();
    void grd_sm_datadic_desc_SetMoveButtonState();
    void grd_sm_datadic_desc_Move(int other);
    void edt_Init(TOvEdit* edit, const char* key);
    void edt_defflag_Init();
    bool ChkEditNotNull();
    void SetEditToBloParam();
    void SetFocusToFirstEdit();
    bool OnEmptyRow() const;
    std::int32_t RidOf(int row) const;
    std::int32_t CountOf(int row) const;
    void SetRow(int row, const orvex::Recordset& rows);

    TOvParameters GlobalParams;
    TOvParameters CallParams;
    TOvParameters OperationParams;
    std::unique_ptr<Tcio_sm_datadic_desc> cio_sm_datadic_desc;
    std::int32_t Rid = 0;
    std::string LastInsertedName;
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
    int LastResult = 0;
    bool maximised_ = false;
};
