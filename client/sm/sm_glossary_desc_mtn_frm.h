#pragma once

#include <memory>
#include <string>

#include "client/sm/value_grid_window.h"
#include "platform/variant.h"

class QTableView;
class TOvEdit;
class TOvMemoryEdit;

// The entries of one glossary (call key "glossarytype"): add, change, delete and reorder, in a
// value grid whose last row is always the empty new-entry row. The glossary edits open it
// modally (PickGlossaryItem) and read back the name of the entry added last, under
// "GlossaryName". Main thread only.
class Tfrm_sm_glossary_desc_mtn : public TValueGridWindow {
    Q_OBJECT
public:
    explicit Tfrm_sm_glossary_desc_mtn(QWidget* owner = nullptr);

    // False, with nothing prepared, when the call bag has no "glossarytype"; otherwise reads the
    // glossary's entries and returns true.
    bool InitForm() override;
    // A bag with "GlossaryName" = the name of the last entry added ("" when none).
    void GetResultParamstr(orvex::Variant& result) override;

    TOvEdit* edt_glossarytype = nullptr;
    QTableView* grd_sm_glossary_desc = nullptr;
    TOvMemoryEdit* edt_selected = nullptr;

protected:
    std::unique_ptr<TableOperations> CreateClient(const std::string& host) override;
    int QueryMatchBy(const orvex::Variant& params) override;
    void SetEdits() override;
    void SetFocusToFirstEdit() override;
    TOvParameters EditValues(bool inserting) override;

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edt_selected_Init();
};
