#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "client/forms/ovform.h"
#include "client/windows/table_part.h"
#include "client/windows/window_declaration.h"
#include "shared/ovparameters.h"

class QPushButton;
class TOvReport;

// A window made of table parts (TablePart): a plain maintenance window of one, the dossier window
// of its dossiers and their files. It keeps what its parts share: the global, call and work bags,
// the hidden report component, help and exit, and the keys (Esc exits, F1 released opens the help
// page once). Its first part is its main one. Main thread only; an MDI child or a modal window,
// freed on close.
class TPartsWindow : public TOvForm {
    Q_OBJECT
public:
    explicit TPartsWindow(QWidget* owner);
    ~TPartsWindow() override;

    // The parts in the order the window made them; the first is the main one.
    const std::vector<TablePart*>& Parts() const;
    TablePart& Part(std::size_t index = 0) const;
    QPushButton* Button(const char* name) const;
    TOvReport* Report() const;
    // The bags: loaded from the parameter strings by LoadBags; the work bag of one operation.
    const TOvParameters& GlobalParams() const;
    const TOvParameters& CallParams() const;
    TOvParameters& WorkParams();

    // The window's help page in the desktop's browser.
    void btn_helpClick();
    // Closes the window, with its desktop frame.
    void btn_exitClick();

protected:
    // A part over the declaration, its grid a child of gridParent.
    TablePart& AddPart(const WindowDeclaration& declaration, QWidget* gridParent);
    // The bags from the parameter strings; the work bag cleared.
    void LoadBags();
    // The hidden report component named "Report", with the company's and the operator's names.
    TOvReport* MakeReport();
    void SetHelpPage(const std::string& page, bool onF1);
    // Run once, when the window is first shown.
    virtual void FormShow();

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct State;
    std::unique_ptr<State> d;
};
