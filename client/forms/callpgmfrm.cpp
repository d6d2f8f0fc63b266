#include "client/forms/callpgmfrm.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRect>

#include "client/forms/application.h"
#include "client/forms/ovform.h"
#include "platform/ui_service.h"

namespace {

// Keyed by the lower-cased class name, so a lookup ignores letter case.
QHash<QString, TFormCreator>& classRegistry() {
    static QHash<QString, TFormCreator> registry;
    return registry;
}

}  // namespace

void RegisterClass(const QString& className, TFormCreator creator) {
    classRegistry().insert(className.toLower(), std::move(creator));
}

void UnregisterAllClasses() { classRegistry().clear(); }

bool IsClassRegistered(const QString& className) { return classRegistry().contains(className.toLower()); }

std::vector<QString> RegisteredClassNames() {
    std::vector<QString> names(classRegistry().keyBegin(), classRegistry().keyEnd());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// The window of the registered class, created with the owner; throws the launcher's
// "没有找到...程序模块" when there is none.
std::unique_ptr<QWidget> createRegistered(QWidget* owner, const std::string& className) {
    const std::runtime_error notFound("没有找到" + className + "程序模块");
    const auto found = classRegistry().constFind(QString::fromStdString(className).toLower());
    if (found == classRegistry().constEnd() || !*found) throw notFound;

    QWidget* created = nullptr;
    try {
        created = (*found)(owner);
    } catch (const std::exception&) {
        // Only exceptions become the launcher's message; anything else thrown passes as it is.
        throw notFound;
    }
    if (!created) throw notFound;
    return std::unique_ptr<QWidget>(created);
}

}  // namespace

TCallPgmFrm::TCallPgmFrm(QWidget* owner, const std::string& formClassName) {
    std::unique_ptr<QWidget> created = createRegistered(owner, formClassName);
    // Everything below treats the window as a TOvForm; a plain window under that name is refused
    // instead of being used as one.
    auto* form = qobject_cast<TOvForm*>(created.get());
    if (!form) throw std::runtime_error("没有找到" + formClassName + "程序模块");
    created.release();
    window_ = form;
}

int ShowModalByName(QWidget* owner, const std::string& className) {
    const std::unique_ptr<QWidget> created = createRegistered(owner, className);
    if (auto* dialog = qobject_cast<TOvDialog*>(created.get()))
        return dialog->InitDialog() ? dialog->exec() : QDialog::Rejected;
    if (auto* dialog = qobject_cast<QDialog*>(created.get())) return dialog->exec();
    if (auto* form = qobject_cast<TOvForm*>(created.get())) return form->ShowModal();
    throw std::runtime_error("没有找到" + className + "程序模块");
}

TCallPgmFrm::~TCallPgmFrm() {
    if (!window_) return;
    // A window inside an MDI frame goes with its frame, so no empty frame stays behind.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window_->parentWidget()))
        delete frame;
    else
        delete window_.data();
}

void TCallPgmFrm::prepare() {
    window_->SetGlobalParamstr(globalParamstr_);
    window_->SetCallParamstr(orvex::Variant());
    // A launcher given no caption leaves the window its own: a window is never left without one.
    if (!caption_.empty()) window_->setWindowTitle(QString::fromStdString(caption_));
    window_->InitForm();
}

void TCallPgmFrm::preparedOrFreed() {
    // A window that refuses to open (its InitForm throws) is never shown: it goes at once rather
    // than staying hidden until the launcher goes.
    try {
        prepare();
    } catch (...) {
        delete window_.data();
        throw;
    }
}

void TCallPgmFrm::ShowMDIFrm() {
    if (!window_) return;
    preparedOrFreed();
    if (QMdiArea* area = orvex::client::MainMdiArea()) {
        QMdiSubWindow* frame = area->addSubWindow(window_);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setWindowTitle(window_->windowTitle());
        // A window opens large enough to work in: most of the desktop's area, or its own size
        // where that is larger, never beyond the area.
        const QSize room = area->viewport()->size();
        if (!room.isEmpty()) frame->resize(frame->sizeHint().expandedTo(room * 0.8).boundedTo(room));
        frame->show();
        // The area puts a frame where it overlaps the open ones least, which for frames this
        // large lies mostly beyond the area's edge; it is moved back in, as near as it can stay.
        if (!room.isEmpty()) {
            const QRect placed = frame->geometry();
            frame->move(std::clamp(placed.x(), 0, std::max(0, room.width() - placed.width())),
                        std::clamp(placed.y(), 0, std::max(0, room.height() - placed.height())));
        }
        return;
    }
    // Without a main window the window stands on its own and still frees itself when closed.
    window_->setWindowFlag(Qt::Window, true);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->show();
}

int TCallPgmFrm::ShowModalFrm() {
    if (!window_) return orvex::ui::mrCancel;
    preparedOrFreed();
    return window_->ShowModal();
}
