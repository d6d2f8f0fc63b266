#pragma once

#include <memory>
#include <string>

#include "client/calls/cio_sm_sysctrl_desc.h"
#include "client/windows/maintenance_window_over.h"

class Tcio_sm_sysctrl;
class TOvComboBox;
class TOvEdit;

// The system options (sm_sysctrl) and their choices (sm_sysctrl_desc): the operator picks an
// option in the combo, sees its choices in the grid and makes one of them the option's default
// ("选中"); the choices can be reordered. Choices are neither added, edited nor deleted here.
// The maintenance pattern for the grid, the moves, help and exit; the grid stays empty until an
// option is chosen, and the main button stores the default instead of opening a dialog.
class Tfrm_sm_sysctrl_mtn : public MaintenanceWindowOver<Tcio_sm_sysctrl_desc, PublishedOperations> {
    Q_OBJECT
public:
    explicit Tfrm_sm_sysctrl_mtn(QWidget* owner = nullptr);
    ~Tfrm_sm_sysctrl_mtn() override;

    // The pattern's preparation (no rows are read), then the option names into the combo.
    bool InitForm() override;
    // Every option into the combo, in order, each keyed by its rid; none selected.
    void LoadControlNames();
    // The chosen option: its description, and its choices in the grid.
    void edt_nameChange();
    // Reads the chosen option's choices; the selection is left as the grid keeps it.
    void RefreshGrid() override;
    // "选中": the selected choice becomes the only default of its option; the choices are re-read.
    void btn_updateClick() override;

    TOvComboBox* NameCombo() const { return edt_name_; }
    TOvEdit* DescEdit() const { return edt_desc_; }

protected:
    // The options' client object beside the choices'.
    std::unique_ptr<TableOperations> CreateClientObjects(const std::string& host) override;
    void AddOwnPanel(QBoxLayout* form) override;

private:
    std::unique_ptr<Tcio_sm_sysctrl> sysctrl_;
    TOvComboBox* edt_name_ = nullptr;
    TOvEdit* edt_desc_ = nullptr;
};
