#include "client/forms/ovform.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QVariant>

#include "client/calls/client_object.h"
#include "platform/ui_service.h"

namespace {
const char* const kResultProperty = "modalResult";
}  // namespace

TOvForm::TOvForm(QWidget* owner) : QWidget(owner) {}

TOvForm::~TOvForm() {
    // A window freed while it is shown modally must not leave its opener waiting; the loop carries
    // the result back, since the window's own field goes with it.
    if (modalLoop_) {
        modalLoop_->setProperty(kResultProperty, modalResult_);
        modalLoop_->quit();
    }
}

// ownCopy: a bag held by the opener's variant would otherwise be shared, rows and cursor, with
// this window, and the opener's later changes would reach the window's snapshot.
void TOvForm::SetGlobalParamstr(const orvex::Variant& value) { globalParamstr_ = orvex::client::ownCopy(value); }

void TOvForm::SetCallParamstr(const orvex::Variant& value) { callParamstr_ = orvex::client::ownCopy(value); }

bool TOvForm::InitForm() { return true; }

void TOvForm::GetResultParamstr(orvex::Variant& /*result*/) {}

int TOvForm::ShowModal() {
    modalResult_ = orvex::ui::mrNone;
    if (!isWindow()) setWindowFlag(Qt::Window, true);
    setWindowModality(Qt::ApplicationModal);

    QEventLoop loop;
    modalLoop_ = &loop;
    // A window that frees itself on close may be gone when the loop returns.
    QPointer<TOvForm> self(this);
    show();
    raise();
    activateWindow();
    loop.exec(QEventLoop::DialogExec);

    int result = orvex::ui::mrNone;
    if (self) {
        result = modalResult_;
        modalLoop_ = nullptr;
        setWindowModality(Qt::NonModal);
    } else {
        result = loop.property(kResultProperty).toInt();
    }
    return result == orvex::ui::mrNone ? orvex::ui::mrCancel : result;
}

void TOvForm::SetModalResult(int result) {
    modalResult_ = result;
    if (result != orvex::ui::mrNone && modalLoop_) close();
}

void TOvForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A descendant that refuses the close keeps its modal display running.
    if (!event->isAccepted() || !modalLoop_) return;
    if (modalResult_ == orvex::ui::mrNone) modalResult_ = orvex::ui::mrCancel;
    modalLoop_->quit();
}

bool TOvForm::AfterHotkeyPress(QWidget* control) {
    if (!control || !control->isEnabled()) return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}
