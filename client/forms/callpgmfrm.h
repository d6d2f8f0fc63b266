#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>

#include "client/forms/ovform.h"
#include "platform/variant.h"

class QWidget;

// The class registry: window classes registered at start-up under their class names, so that a
// window can be created from nothing but its name. Main thread only.
using TFormCreator = std::function<QWidget*(QWidget* owner)>;
// Registers the creator under the name, replacing an earlier one of the same name (letter case
// is ignored).
void RegisterClass(const QString& className, TFormCreator creator);
// Registers the class T under its own class name.
template <class T>
void RegisterClass() {
    RegisterClass(QString::fromLatin1(T::staticMetaObject.className()),
                  [](QWidget* owner) -> QWidget* { return new T(owner); });
}
// Removes every registered class (tests start from an empty registry).
void UnregisterAllClasses();
// True when a class of that name (letter case ignored) is registered.
bool IsClassRegistered(const QString& className);
// The names of the registered classes, in lower case, sorted.
std::vector<QString> RegisteredClassNames();

// Creates the dialog of the named class with the owner, shows it modally and frees it; returns
// its modal result. A TOvDialog is prepared first (InitDialog) and, when it declines, is not shown
// and counts as rejected; a TOvForm is shown with ShowModal. Throws std::runtime_error "没有找到"
// + name + "程序模块" as the launcher does when no class has the name, its construction fails, or
// it is neither a dialog nor a TOvForm. Main thread only.
int ShowModalByName(QWidget* owner, const std::string& className);

// The window launcher: creates a window by class name, hands it the global bag and the caption,
// prepares it and shows it as an MDI child of the main window or modally. Main thread only.
class TCallPgmFrm {
public:
    // Creates the window of the named class with the owner (null: the application object).
    // Throws std::runtime_error "没有找到" + name + "程序模块" when no class has the name (letter
    // case ignored), its construction fails, or it is not a TOvForm; nothing is left created then.
    TCallPgmFrm(QWidget* owner, const std::string& formClassName);
    // Frees the window when it still exists.
    ~TCallPgmFrm();
    TCallPgmFrm(const TCallPgmFrm&) = delete;
    TCallPgmFrm& operator=(const TCallPgmFrm&) = delete;

    // The caption the window shows; without one (or with an empty one) it keeps its own.
    void SetCaption(const std::string& caption) { caption_ = caption; }
    void SetGlobalParamstr(const orvex::Variant& value) { globalParamstr_ = value; }

    // Hands over the bags and the caption, calls InitForm (its result is not looked at) and makes
    // the window a visible MDI child of the main window, which frees it when it is closed. When
    // InitForm throws, the window is freed and the exception goes on to the caller.
    void ShowMDIFrm();
    // The same preparation, then a modal display; returns the modal result.
    int ShowModalFrm();

    // The window it created; null once the window is gone.
    TOvForm* Window() const { return window_; }

private:
    void prepare();
    void preparedOrFreed();

    QPointer<TOvForm> window_;
    orvex::Variant globalParamstr_;
    std::string caption_;
};
