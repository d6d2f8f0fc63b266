#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/export.h"

// Every message box, message dialog, question, input box and file dialog of the program goes through
// one service object, so that the desktop shows real dialogs, a server or a tool prints, and a test
// records and answers.
namespace orvex::ui {

// Message-box flags and answers, with the platform's values.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_BUTTONMASK = 0x0F, MB_ICONMASK = 0xF0,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Message-dialog kinds, buttons (a set of flags) and modal results, as the platform names them.
enum class DialogKind { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum DialogButton : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4, mbRetry = 1u << 5,
    mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9, mbHelp = 1u << 10,
};
enum : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8,
    mrNoToAll = 9, mrYesToAll = 10,
};

// The answer a user gives by just pressing Enter: the first button of the set.
ORVEX_EXPORT int defaultMessageBoxAnswer(unsigned flags);
ORVEX_EXPORT int defaultDialogAnswer(unsigned buttons);

// What a file dialog asks for. The filter is written as the platform writes it: pairs of a
// description and its patterns, all joined by "|" ("Excel文件(*.xlsx)|*.xlsx|所有文件(*.*)|*.*").
struct FileDialogRequest {
    std::string title;
    std::string filter;
    std::string initialDir;
    std::string fileName;  // proposed name
    std::string defaultExt;  // added to a chosen name without an extension (no dot)
    bool confirmOverwrite = true;  // a save dialog asks before it names an existing file; false
                                   // where the caller asks its own question
};

// What a print dialog asks for and answers: the document's title and page count in, the chosen
// printer (or an output file when printing to a file), copies and page range out.
struct PrintRequest {
    std::string title;
    int minPage = 1, maxPage = 1;
    int fromPage = 0, toPage = 0;  // 0: all pages
    int copies = 1;
    bool collate = true;
    std::string printerName;
    std::string outputFile;  // non-empty: print into this PDF file instead
};

// The shown messages. Implementations must be called from the program's main thread.
class ORVEX_EXPORT UiService {
public:
    virtual ~UiService() = default;
    // A message box with caption, text, icon and button flags; returns the pressed button (IDOK ...).
    // Questions are message boxes or dialogs with Yes/No buttons.
    virtual int messageBox(const std::string& caption, const std::string& text, unsigned flags) = 0;
    // A message dialog of a kind with a set of buttons; returns the modal result (mrOk ...).
    virtual int messageDialog(const std::string& text, DialogKind kind, unsigned buttons) = 0;
    // An input box with caption, prompt and a text to edit; returns true with the edited text in
    // value when the user confirms, false (value unchanged) when the user cancels.
    // A service that cannot ask answers as cancelled.
    virtual bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value);
    // A file dialog to open or to save; returns true with the chosen file in fileName, false when
    // the user cancels. A service that cannot ask answers as cancelled.
    virtual bool openFileDialog(const FileDialogRequest& request, std::string& fileName);
    virtual bool saveFileDialog(const FileDialogRequest& request, std::string& fileName);
    // A folder dialog (request.title is its caption, request.initialDir the folder it opens at);
    // true with the chosen folder in folder, false when the user cancels. A service that cannot
    // ask answers as cancelled.
    virtual bool folderDialog(const FileDialogRequest& request, std::string& folder);
    // The print dialog; returns true with the choice in request, false when the user cancels.
    // A service that cannot ask answers as cancelled.
    virtual bool printDialog(PrintRequest& request);
};

// The input box as the platform offers it: returns the edited text, or defaultValue on cancel.
ORVEX_EXPORT std::string inputBox(const std::string& caption, const std::string& prompt,
                                  const std::string& defaultValue);

// The installed service; the default prints each message to standard error and answers with the
// first button. Installing is meant for start-up and tests; the call returns the previous service.
ORVEX_EXPORT std::shared_ptr<UiService> uiService();
ORVEX_EXPORT std::shared_ptr<UiService> installUiService(std::shared_ptr<UiService> service);

// Prints to standard error and answers with the first button; input boxes and file dialogs are
// printed and cancelled, since nobody is there to type.
class ORVEX_EXPORT ConsoleUiService : public UiService {
public:
    int messageBox(const std::string& caption, const std::string& text, unsigned flags) override;
    int messageDialog(const std::string& text, DialogKind kind, unsigned buttons) override;
    bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool openFileDialog(const FileDialogRequest& request, std::string& fileName) override;
    bool saveFileDialog(const FileDialogRequest& request, std::string& fileName) override;
};

// Records every request and answers from a script: the first button, or cancel for input boxes
// and file dialogs, when the script is empty. An optional hook runs while a request is shown, as
// the user would act while a dialog is open. Thread-safe, so a test may read it while another
// thread shows messages.
class ORVEX_EXPORT RecordingUiService : public UiService {
public:
    enum class Request { MessageBox, MessageDialog, InputQuery, OpenFile, SaveFile, Print, Folder };
    struct Shown {
        bool isDialog = false;
        std::string caption;  // message boxes, input boxes, file dialogs (their title)
        std::string text;  // message text or input prompt
        unsigned flags = 0;  // message boxes: icon | buttons
        DialogKind kind = DialogKind::mtCustom;  // dialogs only
        unsigned buttons = 0;  // dialogs only
        Request request = Request::MessageBox;
        std::string value;  // input boxes: the text offered; file dialogs: the proposed name
        std::string filter;  // file dialogs only
        bool confirmOverwrite = true;  // file dialogs only
    };
    int messageBox(const std::string& caption, const std::string& text, unsigned flags) override;
    int messageDialog(const std::string& text, DialogKind kind, unsigned buttons) override;
    bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool openFileDialog(const FileDialogRequest& request, std::string& fileName) override;
    bool saveFileDialog(const FileDialogRequest& request, std::string& fileName) override;
    bool folderDialog(const FileDialogRequest& request, std::string& folder) override;
    // A print dialog: the queued text answer becomes the output file (printing into a PDF file).
    bool printDialog(PrintRequest& request) override;

    void answer(int result);  // queues the answer to the next message
    // Queues the answer to the next input box or file dialog: confirmed with the text, or cancelled.
    void answerText(std::string text);
    void answerCancel();
    // Runs (on the showing thread, outside the lock) each time a request is shown.
    void onShown(std::function<void(const Shown&)> hook);
    std::vector<Shown> shown() const;
    void clear();

private:
    struct Answer {
        int result = 0;
        bool confirmed = true;
        bool hasText = false;
        std::string text;
    };
    Answer record(Shown shown, Answer fallback);
    bool answerWithText(Shown shown, std::string& value);
    bool answerFileDialog(Request kind, const FileDialogRequest& request, std::string& fileName);
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::deque<Answer> answers_;
    std::function<void(const Shown&)> hook_;
};

}  // namespace orvex::ui
