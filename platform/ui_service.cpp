/*
 * Sends every dialog through one process-wide service object, held in a function-local shared_ptr
 * that a mutex guards. uiService hands out a copy of that pointer, and installUiService swaps it.
 * ConsoleUiService prints each request to standard error and answers as Enter would, cancelling
 * anything that needs typing. RecordingUiService stores each request and takes its answers from
 * one queue, in the order they were queued, whatever the request kind. When the queue is empty it
 * falls back to the Enter answer or to cancel.
 */
#include "platform/ui_service.h"

#include <cstdio>

namespace orvex::ui {
namespace {

// Guards the pointer that currentService returns; uiService and installUiService both lock it
// before touching it.
std::mutex serviceMutex;
std::shared_ptr<UiService>& currentService() {
    // Made on the first call, so a console service is in place before anything is installed.
    static std::shared_ptr<UiService> service = std::make_shared<ConsoleUiService>();
    return service;
}

const char* kindName(DialogKind kind) {
    switch (kind) {
        case DialogKind::mtWarning: return "Warning";
        case DialogKind::mtError: return "Error";
        case DialogKind::mtInformation: return "Information";
        case DialogKind::mtConfirmation: return "Confirm";
        // mtCustom, like any value outside the enum, falls through to "Message".
        case DialogKind::mtCustom: break;
    }
    return "Message";
}

}  // namespace

int defaultMessageBoxAnswer(unsigned flags) {
    // Only the low nibble selects the answer, so icon bits are ignored: MB_YESNOCANCEL |
    // MB_ICONQUESTION (0x23) masks to 0x3 and gives IDYES. MB_OK and MB_OKCANCEL both reach the
    // default and give IDOK.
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
    // The first button of the set in table order wins: mbNo | mbCancel gives mrNo. mbHelp is not
    // in the table, so mbHelp alone gives mrNone.
    for (const auto& [button, result] : order)
        if (buttons & button) return result;
    return mrNone;
}

std::shared_ptr<UiService> uiService() {
    std::lock_guard lock(serviceMutex);
    // Returns a copy, so a caller keeps its service alive even when another is installed
    // meanwhile.
    return currentService();
}

std::shared_ptr<UiService> installUiService(std::shared_ptr<UiService> service) {
    std::lock_guard lock(serviceMutex);
    // A null argument installs a fresh console service, so uiService never hands out null.
    if (!service) service = std::make_shared<ConsoleUiService>();
    // After the swap, `service` holds the previous service, which the function returns.
    std::swap(currentService(), service);
    return service;
}

// The base versions report a cancel and leave their output arguments unchanged.
bool UiService::inputQuery(const std::string&, const std::string&, std::string&) { return false; }
bool UiService::openFileDialog(const FileDialogRequest&, std::string&) { return false; }
bool UiService::saveFileDialog(const FileDialogRequest&, std::string&) { return false; }
bool UiService::folderDialog(const FileDialogRequest&, std::string&) { return false; }
bool UiService::printDialog(PrintRequest&) { return false; }

std::string inputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
    std::string value = defaultValue;
    // On a cancel, defaultValue is returned even if the service changed `value`.
    return uiService()->inputQuery(caption, prompt, value) ? value : defaultValue;
}

int ConsoleUiService::messageBox(const std::string& caption, const std::string& text, unsigned flags) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return defaultMessageBoxAnswer(flags);
}

int ConsoleUiService::messageDialog(const std::string& text, DialogKind kind, unsigned buttons) {
    std::fprintf(stderr, "[%s] %s\n", kindName(kind), text.c_str());
    return defaultDialogAnswer(buttons);
}

bool ConsoleUiService::inputQuery(const std::string& caption, const std::string& prompt, std::string&) {
    std::fprintf(stderr, "[%s] %s (input cancelled)\n", caption.c_str(), prompt.c_str());
    return false;
}

bool ConsoleUiService::openFileDialog(const FileDialogRequest& request, std::string&) {
    std::fprintf(stderr, "[%s] open file (cancelled)\n", request.title.c_str());
    return false;
}

bool ConsoleUiService::saveFileDialog(const FileDialogRequest& request, std::string&) {
    std::fprintf(stderr, "[%s] save file (cancelled)\n", request.title.c_str());
    return false;
}

int RecordingUiService::messageBox(const std::string& caption, const std::string& text, unsigned flags) {
    Shown shown;
    shown.caption = caption;
    shown.text = text;
    shown.flags = flags;
    // With an empty queue, the fallback is confirmed and carries the Enter answer of the flags.
    return record(std::move(shown), Answer{defaultMessageBoxAnswer(flags), true, false, {}}).result;
}

int RecordingUiService::messageDialog(const std::string& text, DialogKind kind, unsigned buttons) {
    Shown shown;
    shown.isDialog = true;
    shown.text = text;
    shown.kind = kind;
    shown.buttons = buttons;
    shown.request = Request::MessageDialog;
    return record(std::move(shown), Answer{defaultDialogAnswer(buttons), true, false, {}}).result;
}

bool RecordingUiService::inputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    Shown shown;
    shown.caption = caption;
    shown.text = prompt;
    shown.request = Request::InputQuery;
    shown.value = value;
    return answerWithText(std::move(shown), value);
}

bool RecordingUiService::openFileDialog(const FileDialogRequest& request, std::string& fileName) {
    return answerFileDialog(Request::OpenFile, request, fileName);
}

bool RecordingUiService::saveFileDialog(const FileDialogRequest& request, std::string& fileName) {
    return answerFileDialog(Request::SaveFile, request, fileName);
}

bool RecordingUiService::folderDialog(const FileDialogRequest& request, std::string& folder) {
    return answerFileDialog(Request::Folder, request, folder);
}

bool RecordingUiService::printDialog(PrintRequest& request) {
    Shown shown;
    shown.caption = request.title;
    shown.request = Request::Print;
    // Only outputFile can change; the other PrintRequest fields are passed back as they came.
    return answerWithText(std::move(shown), request.outputFile);
}

bool RecordingUiService::answerFileDialog(Request kind, const FileDialogRequest& request, std::string& fileName) {
    Shown shown;
    shown.caption = request.title;
    shown.request = kind;
    shown.value = request.fileName;
    shown.filter = request.filter;
    shown.confirmOverwrite = request.confirmOverwrite;
    return answerWithText(std::move(shown), fileName);
}

bool RecordingUiService::answerWithText(Shown shown, std::string& value) {
    const Answer answer = record(std::move(shown), Answer{mrCancel, false, false, {}});
    // A confirmed answer without text, such as answer(IDOK), returns true and leaves `value` as it
    // was offered.
    if (answer.confirmed && answer.hasText) value = answer.text;
    return answer.confirmed;
}

void RecordingUiService::answer(int result) {
    std::lock_guard lock(mutex_);
    // Only IDOK and IDYES count as confirmed when this answer is used by an input box or a file
    // dialog.
    answers_.push_back(Answer{result, result == IDOK || result == IDYES, false, {}});
}

void RecordingUiService::answerText(std::string text) {
    std::lock_guard lock(mutex_);
    answers_.push_back(Answer{IDOK, true, true, std::move(text)});
}

void RecordingUiService::answerCancel() {
    std::lock_guard lock(mutex_);
    answers_.push_back(Answer{IDCANCEL, false, false, {}});
}

void RecordingUiService::onShown(std::function<void(const Shown&)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

std::vector<RecordingUiService::Shown> RecordingUiService::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void RecordingUiService::clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    // The hook is kept; only records and queued answers are dropped.
    answers_.clear();
}

RecordingUiService::Answer RecordingUiService::record(Shown shown, Answer fallback) {
    std::function<void(const Shown&)> hook;
    Answer answer = std::move(fallback);
    {
        std::lock_guard lock(mutex_);
        // Copied rather than moved, because the hook still needs `shown` after the lock is
        // released.
        shown_.push_back(shown);
        hook = hook_;
        if (!answers_.empty()) {
            // The next request of any kind takes the oldest queued answer. For example, text
            // queued for an input box is used up by an intervening message box, which then returns
            // IDOK.
            answer = std::move(answers_.front());
            answers_.pop_front();
        }
    }
    // Runs outside the lock, so the hook may call answer, shown or clear without deadlocking.
    if (hook) hook(shown);
    return answer;
}

}  // namespace orvex::ui
