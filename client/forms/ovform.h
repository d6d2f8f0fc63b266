#pragma once

#include <QDialog>
#include <QWidget>

#include "platform/variant.h"

class QEventLoop;

// The base of the client's maintenance windows and of the dialogs opened with parameters: the
// global bag's variant and the call parameters that the opener hands over, the preparation once
// they are set, and the result an opener of a modal display reads back. Main thread only.
class TOvForm : public QWidget {
    Q_OBJECT
public:
    // owner: the window that owns this one; null for the application object.
    explicit TOvForm(QWidget* owner = nullptr);
    ~TOvForm() override;

    // Each keeps its own copy of the variant; a bag it holds is copied, not shared.
    void SetGlobalParamstr(const orvex::Variant& value);
    void SetCallParamstr(const orvex::Variant& value);
    const orvex::Variant& GlobalParamstr() const { return globalParamstr_; }
    const orvex::Variant& CallParamstr() const { return callParamstr_; }

    // Prepares the window once its parameters are set, before it is shown; true when it is
    // ready. The base does nothing and returns true.
    virtual bool InitForm();
    // Fills result with a bag holding the window's result, for an opener that showed the window
    // modally. The base leaves it as it is.
    virtual void GetResultParamstr(orvex::Variant& result);

    // Shows the window modally as a top-level window and returns its modal result (mrOk, mrCancel
    // ... of orvex::ui) once it closes; closing without a result gives mrCancel.
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    // A result other than mrNone ends a modal display with that result.
    void SetModalResult(int result);

    // The guard of the actions a hot key or a click starts: false when the control is disabled;
    // otherwise it takes the focus, so that a value being typed is committed first, and true.
    static bool AfterHotkeyPress(QWidget* control);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    orvex::Variant globalParamstr_;
    orvex::Variant callParamstr_;
    int modalResult_ = 0;
    QEventLoop* modalLoop_ = nullptr;
};

// The base of the dialogs that the desktop opens by class name (ShowModalByName): a dialog that
// prepares itself before it is shown, and may decline to be shown at all. Main thread only.
class TOvDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOvDialog(QWidget* owner = nullptr, Qt::WindowFlags flags = {}) : QDialog(owner, flags) {}

    // Prepares the dialog before it is shown; false when it is not to be shown. The base does
    // nothing and returns true.
    virtual bool InitDialog() { return true; }
};
