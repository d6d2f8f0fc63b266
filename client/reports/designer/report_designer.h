#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "client/reports/designer/designer_page.h"
#include "client/reports/report_document.h"

class QAction;
class QDockWidget;
class QLabel;
class QTreeWidget;
class TOvReport;
class TObjectInspector;
class TfrPreviewForm;

// The report designer: the template of a TOvReport edited in place, with its bands as strips,
// memo views and lines placed with the mouse, an object inspector, the "DB fields" window over
// the sections' record sets, undo of the last change, zoom, a snap grid and the preview (F5).
// Inserting a band adds the matching section; the section dialog (Ctrl+M) lists and removes
// sections; Save hands the template to the report's _OnDesignSaveReport and closing asks
// whether to save, answering through _OnCloseSaveReport. Settings are kept per user under
// "Software\OvReport\<application name>". Main thread only; deletes itself when closed.
// A function of the designer's function list: its category, how it is written and what it gives.
struct DesignerFunction {
    QString category;
    QString syntax;
    QString description;
};

class TfrDesignerForm : public QMainWindow {
    Q_OBJECT
public:
    // The report must outlive the designer. fileName is the template's name shown in the close
    // question; empty gives the report's title.
    explicit TfrDesignerForm(TOvReport* report, const QString& fileName = {}, QWidget* parent = nullptr);
    ~TfrDesignerForm() override;

    TOvReport* report() const { return report_; }
    DesignerPage* page() const { return page_; }
    TObjectInspector* inspector() const { return inspector_; }
    QDockWidget* dbFieldsWindow() const { return dbFields_; }
    // The list of functions and system variables; a double click writes the entry into the
    // selected memo.
    QDockWidget* functionsWindow() const { return functions_; }
    QTreeWidget* functionTree() const { return functionTree_; }

    // The functions the engine computes, by category, and the system variables under the names the
    // designer shows.
    static const std::vector<DesignerFunction>& functionList();
    static QStringList systemVariableNames();
    // Writes "[text]" at the end of the selected memo's text; false when no memo is selected.
    bool insertIntoMemo(const QString& text);
    const ReportPage& reportPage() const;

    // The report's unsaved changes.
    bool isModified() const { return modified_; }
    // The result the designer closed with (mrOk after saving on close, mrCancel otherwise).
    int closeResult() const { return closeResult_; }

    // Adds a band of the type at the end of the page and the section the type asks for; returns
    // its index.
    int insertBand(TSecType type);
    // Adds a memo view or a line to a band at a rectangle in the band's pixels; returns its index.
    int insertView(int band, ViewKind kind, QRect rect);
    // A memo for a field of a section's record set, dropped on a band at a point in its pixels.
    int dropField(int band, QPoint at, const QString& section, const QString& field);
    void deleteSelection();

    // Every change: beginChange() keeps the page for undo and returns it to change; changed()
    // marks the report changed and redraws.
    ReportPage& beginChange();
    ReportPage& editPage();
    void changed();
    bool canUndo() const;
    void undo();

    // Whether the tools that need data work: the "MastSec" section has a record set.
    bool dataToolsEnabled() const;
    void updateTools();

    // The commands, as the menus and keys give them.
    void showNewBandDialog();
    void showSectionDialog();
    void showDbFields();
    TfrPreviewForm* preview();
    // Writes the template and hands it to _OnDesignSaveReport; false when no handler took it, or
    // when the template lacks the band of its data (TOvReport::MissingDataBand, told in a message).
    bool save();
    void setZoom(double zoom);
    void refreshDbFields();

    // The recently used font names, the latest first (kept per user).
    static QStringList recentFonts();

    // The macro section's rows as dictionary variables (done when the designer is shown).
    void addMacroVariables();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildActions();
    bool refusedForSaving() const;
    void selectionChanged();
    void inspectorEdited();
    void loadSettings();
    void storeSettings() const;
    static void rememberFont(const QString& font);
    QString uniqueName(const QString& prefix) const;
    QString settingsKey() const;

    TOvReport* report_;
    QString fileName_;
    DesignerPage* page_;
    TObjectInspector* inspector_;
    QDockWidget* dbFields_;
    QTreeWidget* fieldTree_;
    QDockWidget* functions_;
    QTreeWidget* functionTree_;
    QLabel* status_;
    QAction *previewAction_, *dbFieldToolAction_, *dbFieldsAction_, *undoAction_;
    bool modified_ = false;
    bool shownOnce_ = false;
    bool dbFieldsWanted_ = false;
    int closeResult_ = 2;
    std::unique_ptr<ReportPage> undoPage_;
    QPointer<TfrPreviewForm> preview_;
};
