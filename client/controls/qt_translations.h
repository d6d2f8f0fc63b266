#pragma once

// Qt's own Chinese texts for every program of the system: the buttons of standard dialogs, the
// file and folder dialogs and input boxes (qtbase_zh_CN), with the few texts that file leaves in
// English (the type of a folder in a file dialog's list). Main thread, after the application
// object exists.
namespace orvex::client {

// Returns false when Qt's translations are not installed; Qt's English texts then stay, but the
// texts this system supplies itself are still loaded.
bool LoadQtTranslations();

}  // namespace orvex::client
