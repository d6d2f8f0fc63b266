#include "platform/ui_service.h"

#include <cstdio>

namespace orvex::ui {
namespace {

std::mutex serviceMutex;
std::shared_ptr<UiService>& currentService() {
    static std::shared_ptr<UiService> service = std::make_shared<ConsoleUiService>();
    return service;
}

const char* kindName(DialogKind kind) {
    switch (kind) {
        case DialogKind::mtWarning: return "Warning";
        case DialogKind::mtError: return "Error";
        case DialogKind::mtInformation: return "Information";
        case DialogKind::mtConfirmation: return "Confirm";
        case DialogKind::mtCustom: break;
    }
    return "Message";
}

}  // namespace

int defaultMessageBoxAnswer(unsigned flags) {
    switch (flags & MB_BUTTONMASK) {
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        default: return IDOK;
    }
}

int defaultDialogAnswer(unsigned buttons) {
    // The platform lays buttons out in this order; Enter presses the first one shown.
    static const std::pair<unsigned, int> order[] = {
        {mbYes, mrYes}, {mbNo, mrNo}, {mbOK, mrOk}, {mbCancel, mrCancel}, {mbAbort, mrAbort},
        {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}, {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll},
    };
    for (const auto& [button, result] : order)
        if (buttons & button) return result;
    return mrNone;
}

std::shared_ptr<UiService> uiService() {
    std::lock_guard lock(serviceMutex);
    return currentService();
}

std::shared_ptr<UiService> installUiService(std::shared_ptr<UiService> service) {
    std::lock_guard lock(serviceMutex);
    if (!service) service = std::make_shared<ConsoleUiService>();
    std::swap(currentService(), service);
    return service;
}

int ConsoleUiService::messageBox(const std::string& caption, const std::string& text, unsigned flags) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return defaultMessageBoxAnswer(flags);
}

int ConsoleUiService::messageDialog(const std::string& text, DialogKind kind, unsigned buttons) {
    std::fprintf(stderr, "[%s] %s\n", kindName(kind), text.c_str());
    return defaultDialogAnswer(buttons);
}

int RecordingUiService::messageBox(const std::string& caption, const std::string& text, unsigned flags) {
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(Shown{false, caption, text, flags, DialogKind::mtCustom, 0});
    }
    return nextAnswer(defaultMessageBoxAnswer(flags));
}

int RecordingUiService::messageDialog(const std::string& text, DialogKind kind, unsigned buttons) {
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(Shown{true, "", text, 0, kind, buttons});
    }
    return nextAnswer(defaultDialogAnswer(buttons));
}

void RecordingUiService::answer(int result) {
    std::lock_guard lock(mutex_);
    answers_.push_back(result);
}

std::vector<RecordingUiService::Shown> RecordingUiService::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void RecordingUiService::clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    answers_.clear();
}

int RecordingUiService::nextAnswer(int fallback) {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return fallback;
    const int result = answers_.front();
    answers_.pop_front();
    return result;
}

}  // namespace orvex::ui
