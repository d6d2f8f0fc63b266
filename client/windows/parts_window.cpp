/*
 * Keeps what a window's table parts share: the three bags, the lazily made report, the help page
 * and the window keys. LoadBags fills the global and call bags from the parameter strings; help
 * paths and report names read the global bag, so it must run before them. showEvent runs FormShow
 * through Guarded on the first show only.
 */
#include "client/windows/parts_window.h"

#include <filesystem>

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>

#include "client/forms/application.h"
#include "client/forms/help_pages.h"
#include "client/reports/ovreport.h"

// shown makes FormShow a one-time call; helpOnF1 starts true, so F1 opens help until SetHelpPage
// turns it off.
struct TPartsWindow::State {
    TOvParameters globalParams, callParams, workParams;
    std::vector<TablePart*> parts;
    TOvReport* report = nullptr;
    std::string helpPage;
    bool helpOnF1 = true;
    bool shown = false;
};

TPartsWindow::TPartsWindow(QWidget* owner) : TOvForm(owner), d(std::make_unique<State>()) {}

TPartsWindow::~TPartsWindow() = default;

const std::vector<TablePart*>& TPartsWindow::Parts() const { return d->parts; }
// at throws std::out_of_range for an index past the parts, such as Part() before any AddPart.
TablePart& TPartsWindow::Part(std::size_t index) const { return *d->parts.at(index); }
TOvReport* TPartsWindow::Report() const { return d->report; }
const TOvParameters& TPartsWindow::GlobalParams() const { return d->globalParams; }
const TOvParameters& TPartsWindow::CallParams() const { return d->callParams; }
TOvParameters& TPartsWindow::WorkParams() { return d->workParams; }

// Searches all descendants by object name and returns null when none matches.
QPushButton* TPartsWindow::Button(const char* name) const { return findChild<QPushButton*>(QLatin1String(name)); }

TablePart& TPartsWindow::AddPart(const WindowDeclaration& declaration, QWidget* gridParent) {
    // The returned reference is to the heap object, so it stays valid as later parts grow the
    // vector.
    d->parts.push_back(new TablePart(*this, declaration, gridParent));
    return *d->parts.back();
}

void TPartsWindow::LoadBags() {
    d->globalParams.SetData(GlobalParamstr());
    // An empty call string leaves the call bag as it was.
    if (!CallParamstr().isEmpty()) d->callParams.SetData(CallParamstr());
    d->workParams.Clear();
}

TOvReport* TPartsWindow::MakeReport() {
    if (!d->report) {
        d->report = new TOvReport(this);
        d->report->setObjectName(QStringLiteral("Report"));
        d->report->hide();
    }
    // Re-read on each call, so a MakeReport after LoadBags picks up current names while the same
    // component is reused.
    d->report->Company = QString::fromStdString(d->globalParams.GetParam("Company").toText());
    d->report->OperatorName = QString::fromStdString(d->globalParams.GetParam("OprName").toText());
    return d->report;
}

void TPartsWindow::SetHelpPage(const std::string& page, bool onF1) {
    d->helpPage = page;
    d->helpOnF1 = onF1;
}

void TPartsWindow::btn_helpClick() {
    // The help "file" is a folder of pages under its name; the page opens in the desktop's browser.
    const std::filesystem::path page = orvex::client::HelpFolder(d->globalParams.GetParam("ClientPath").toText(),
                                                                 d->globalParams.GetParam("Product").toText()) /
                                       d->helpPage;
    orvex::client::ShellOpen(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

void TPartsWindow::btn_exitClick() {
    // On the desktop the window sits in an MDI frame, which must go with it, not stay empty.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
}

void TPartsWindow::FormShow() {}

void TPartsWindow::showEvent(QShowEvent* event) {
    TOvForm::showEvent(event);
    // Later shows, such as a restore after minimizing, do not rerun FormShow.
    if (d->shown) return;
    d->shown = true;
    orvex::client::Guarded([this] { FormShow(); });
}

void TPartsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Esc is consumed even when the window has no btn_exit.
        if (QPushButton* exit = Button("btn_exit")) exit->click();
        return;
    }
    TOvForm::keyPressEvent(event);
}

void TPartsWindow::keyReleaseEvent(QKeyEvent* event) {
    // Acting on release and skipping auto-repeat opens help once, however long F1 is held.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat() && d->helpOnF1) {
        orvex::client::Guarded([this] { btn_helpClick(); });
        return;
    }
    TOvForm::keyReleaseEvent(event);
}
