#pragma once

#include <optional>
#include <vector>

#include <QDialog>
#include <QStringList>

#include "client/windows/declared_edits.h"
#include "client/windows/window_declaration.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QPushButton;

// The query-condition dialog of a family (Tfrm_<table>_gbf): one optional edit per declared
// condition column, btn_ok "&Y确认" and btn_cancel "&C取消". It opens empty but for the columns
// its defaults fix; OK puts each filled edit's value under its column name into the result bag.
// Given the global parameter string, its dictionary and glossary edits offer the server's lists.
// Made and freed by the family's exported query function (RunQueryDialog). Main thread only.
class TQueryDialog : public QDialog {
    Q_OBJECT
public:
    TQueryDialog(const WindowDeclaration& declaration, QWidget* owner = nullptr);

    // The incoming condition parameter string; it only seeds the result bag.
    void SetParams(const orvex::Variant& params) { incoming_ = params; }
    // The caller's defaults: an edit whose column they hold shows the value and is disabled.
    void SetDefaults(const orvex::Variant& defaults) { defaults_ = defaults; }
    // The window's global parameter string: the edits' lists come from its server.
    void SetGlobalParamstr(const orvex::Variant& global) { global_ = global; }
    // Result 2 until OK; the result bag from the incoming string; the edits prepared from the
    // server (with a global parameter string) and the defaults; every edit optional, without new
    // entry buttons and without filling itself on entry. True: the dialog is to be shown.
    virtual bool InitDialog();

    int DialogResult() const { return dialogResult_; }
    const TOvParameters& ResultParams() const { return result_; }
    std::vector<DeclaredEdit>& Edits() { return edits_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void btn_okClick();
    void btn_cancelClick();

    orvex::Variant incoming_;
    orvex::Variant defaults_;
    orvex::Variant global_;
    TOvParameters result_;
    int dialogResult_ = 2;
    std::vector<DeclaredEdit> edits_;
    // Per edit, the values of its closed list (none for the others): a condition naming a listed
    // value in another letter case takes the listed spelling, as every other route does.
    std::vector<std::optional<QStringList>> closedLists_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// What the exported query functions of the families do: make the family's dialog, caption it with
// Caption's text, seed it with Params, run InitDialog and show it modally; on OK (1) Params becomes
// the result bag's parameter string, on cancel (2) it stays as it was. The dialog is freed before
// returning.
int RunQueryDialog(const WindowDeclaration& declaration, const orvex::Variant& Caption, orvex::Variant& Params);
// The same for the families whose dialog reads the server and takes defaults.
int RunQueryDialog(const WindowDeclaration& declaration, const orvex::Variant& GlobalParamstr,
                   const orvex::Variant& Caption, const orvex::Variant& Defaults, orvex::Variant& Params);
// The same over a dialog the family has made itself (a form of its own drawing); the caller frees it.
int RunQueryDialog(TQueryDialog& dialog, const orvex::Variant& GlobalParamstr, const orvex::Variant& Caption,
                   const orvex::Variant& Defaults, orvex::Variant& Params);
// The same for the families whose export also takes defaults (see TQueryDialog::SetDefaults).
int RunQueryDialog(const WindowDeclaration& declaration, const orvex::Variant& Caption, const orvex::Variant& Defaults,
                   orvex::Variant& Params);
