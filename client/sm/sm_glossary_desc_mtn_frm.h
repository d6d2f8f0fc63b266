#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/forms/ovform.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QAction;
class QPushButton;
class QTableWidget;
class QWidget;
class Tcio_sm_glossary_desc;
class TOvEdit;
class TOvMemoryEdit;

// The entries of one glossary (call key "glossarytype"): add, change, delete and reorder, kept in
// a plain string grid that follows the server row by row. Its last row is always the empty
// new-entry row. The glossary edits open it modally (PickGlossaryItem) and read back the name of
// the entry added last, under "GlossaryName". Main thread only.
class Tfrm_sm_glossary_desc_mtn : public TOvForm {
    Q_OBJECT
public:
    explicit Tfrm_sm_glossary_desc_mtn(QWidget* owner = nullptr);
    ~Tfrm_sm_glossary_desc_mtn() override;

    // False, with nothing prepared, when the call bag has no "glossarytype"; otherwise reads the
    // glossary's entries and returns true.
    bool InitForm() override;
    // A bag with "GlossaryName" = the name of the last entry added ("" when none).
    void GetResultParamstr(orvex::Variant& result) override;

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
    TOvEdit* edt_glossarytype = nullptr;
    QTableWidget* grd_sm_glossary_desc = nullptr;
    QAction* pop_up = nullptr;
    QAction* pop_down = nullptr;
    QWidget* pnl_edit = nullptr;
    TOvEdit* edt_Name = nullptr;
    TOvMemoryEdit* edt_selected = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void container_sm_glossary_desc_init();
    void grd_sm_glossary_desc_init();
    void grd_sm_glossary_desc_Clear();
    void grd_sm_glossary_desc_Show(const orvex::Variant& rows);
    void grd_sm_glossary_desc_SetEdit();
    void grd_sm_glossary_desc_SetButtonState();
    void grd_sm_glossary_desc_SetMoveButtonState();
    void grd_sm_glossary_desc_SetRID();
    void grd_sm_glossary_desc_Insert(const orvex::Variant& rows);
    void grd_sm_glossary_desc_Update(const orvex::Variant& rows);
    void grd_sm_glossary_desc_Delete();
    void grd_sm_glossary_desc_Exchange(int other);
    void edt_selected_Init();
    void SetFocusToFirstEdit();
    bool OnNewEntryRow() const;
    void SetRowFromRecord(int row, const orvex::Variant& rows);
    orvex::Variant EditValue(TOvEdit* edit) const;
    orvex::Variant SelectedValue() const;

    TOvParameters GlobalParams;
    TOvParameters CallParams;
    TOvParameters OperationParams;
    std::unique_ptr<Tcio_sm_glossary_desc> cio_sm_glossary_desc;
    std::int32_t Rid = 0;
    std::string LastAddedName;
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
};
