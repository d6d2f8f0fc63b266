#pragma once

#include <QString>

#include "platform/ui_service.h"

// The desktop's UI service: every message box, message dialog, question, input box and file dialog
// of the program shown as a Qt dialog, owned by the active window. Main thread only.
class QtUiService : public orvex::ui::UiService {
public:
    // Returns the pressed button (IDOK ...); the caption, text, icon and buttons come from the flags.
    int messageBox(const std::string& caption, const std::string& text, unsigned flags) override;
    // Returns the modal result (mrOk ...); the caption names the kind.
    int messageDialog(const std::string& text, orvex::ui::DialogKind kind, unsigned buttons) override;
    bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool openFileDialog(const orvex::ui::FileDialogRequest& request, std::string& fileName) override;
    bool folderDialog(const orvex::ui::FileDialogRequest& request, std::string& folder) override;
    bool saveFileDialog(const orvex::ui::FileDialogRequest& request, std::string& fileName) override;
    bool printDialog(orvex::ui::PrintRequest& request) override;
};

// Returns the Qt form of a file filter written "description|patterns|description|patterns".
QString QtFileFilter(const QString& filter);
