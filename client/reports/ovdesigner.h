#pragma once

#include <functional>

#include <QString>

class TOvReport;

// The designer's settings kept with a report. The settings of the report created last are the
// ones the designer uses (current()); destroying that report clears the reference. Main thread only.
using TLoadReportEvent = std::function<void(TOvReport* report, QString& reportName, bool& opened)>;
using TSaveReportEvent = std::function<void(TOvReport* report, QString& reportName, bool saveAs, bool& saved)>;

class TOvDesigner {
public:
    bool CloseQuery = true;
    bool HideDisabledButtons = true;
    QString TemplateDir, OpenDir, SaveDir;
    TLoadReportEvent OnLoadReport;
    TSaveReportEvent OnSaveReport;
    std::function<void()> OnShow;

    static TOvDesigner* current() { return current_; }
    static void setCurrent(TOvDesigner* designer) { current_ = designer; }

private:
    static inline TOvDesigner* current_ = nullptr;
};
