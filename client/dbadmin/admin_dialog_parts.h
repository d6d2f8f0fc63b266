#pragma once

#include <initializer_list>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QStatusBar;
class QWidget;

// Pieces the database dialogs have alike: the read-only, disabled cream-coloured memo of advice
// and a status bar of fixed-width panels. Main thread only.
namespace orvex::client {

// The memo at the geometry with the lines, one per line, in black on cream also while disabled.
QPlainTextEdit* AdviceMemo(QWidget* parent, const char* name, std::initializer_list<const char*> lines);

// A status bar along the bottom of the dialog named `name`, its panels the labels name_panel0,
// name_panel1 ... of the given widths.
QStatusBar* PanelStatusBar(QWidget* dialog, const char* name, std::initializer_list<int> widths,
                           std::vector<QLabel*>& panels);

}  // namespace orvex::client
