/*
 * Builds a table's maintenance window: a tool bar of row-operation buttons, optional print and
 * Excel drop buttons, an optional own panel, and one table part's grid. InitForm builds the form
 * on its first call only, then makes a new add/edit dialog, loads the bags, creates the client
 * object from the global bag's "Server", and prepares the edits, the drop items, the layout and
 * the report. Each click and drop-down pick runs inside Guarded and is forwarded to the TablePart,
 * which calls back into the window's virtual hooks installed at the end of buildForm.
 */
#include "client/windows/maintenance_window.h"

#include <utility>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include "client/controls/ovbuttons.h"
#include "client/forms/application.h"
#include "client/grid/ovdbgrids.h"
#include "client/windows/maintenance_dialog.h"

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// part stays null until buildForm runs; print and excel stay null when the declaration lacks those
// buttons, which is why InitForm tests them.
struct TMaintenanceWindow::State {
    WindowDeclaration declaration;
    TablePart* part = nullptr;
    TOvDropButton* print = nullptr;
    TOvDropButton* excel = nullptr;
};

TMaintenanceWindow::TMaintenanceWindow(WindowDeclaration declaration, QWidget* owner)
    : TPartsWindow(owner), d(std::make_unique<State>()) {
    d->declaration = std::move(declaration);
    setObjectName(qs(d->declaration.formName()));
    setWindowTitle(qs(d->declaration.formCaption));
    SetHelpPage(d->declaration.helpPage(), d->declaration.helpKey);
    resize(760, 480);
}

TMaintenanceWindow::~TMaintenanceWindow() = default;

const WindowDeclaration& TMaintenanceWindow::Declaration() const { return d->declaration; }
// These dereference d->part, so they need InitForm to have run buildForm first.
TMaintenanceDialog* TMaintenanceWindow::Dialog() const { return d->part->Dialog(); }
TOVDBGrids* TMaintenanceWindow::Grid() const { return d->part->Grid(); }
TOvDropButton* TMaintenanceWindow::PrintButton() const { return d->print; }
TOvDropButton* TMaintenanceWindow::ExcelButton() const { return d->excel; }
std::int32_t TMaintenanceWindow::CurRid() const { return d->part->CurRid(); }
std::int32_t TMaintenanceWindow::NewRid() const { return d->part->NewRid(); }

// The form: tool bar over the grid. Built once, by the first InitForm, so a window's own buttons
// take part.
void TMaintenanceWindow::buildForm() {
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("cbr_button"));
    auto* panel = new QWidget(toolBar);
    panel->setObjectName(QStringLiteral("pnl_button"));
    auto* toolLayout = new QHBoxLayout(toolBar);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    toolLayout->addWidget(panel);
    auto* bar = new QHBoxLayout(panel);
    bar->setContentsMargins(0, 0, 0, 0);
    // The part is added before the buttons because their handlers capture it by reference; the
    // reference is to the heap TablePart, not to a slot of the parts vector.
    TablePart& part = AddPart(d->declaration, this);
    d->part = &part;
    // Returns the button so a caller can add an icon; handler is copied into the click lambda, so
    // the captures it holds must outlive the window.
    auto add = [&](const char* name, const QString& caption, const QString& hint, auto handler) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(hint);
        button->setAutoDefault(false);
        bar->addWidget(button);
        connect(button, &QPushButton::clicked, this, [handler] { orvex::client::Guarded(handler); });
        return button;
    };
    // index is the value given to AddItem in InitForm: a print item's position, or 0 and 1 for
    // Excel.
    auto drop = [&](const char* name, const char* title, auto handler) {
        auto* button = new TOvDropButton(this);
        button->setObjectName(QLatin1String(name));
        button->setTitle(QString::fromUtf8(title));
        button->_OnDropDown = [handler](QObject*, const QString&, int index) {
            orvex::client::Guarded([&] { handler(index); });
        };
        // The control has no size of its own in a layout: a button's width.
        button->setMinimumSize(90, 26);
        bar->addWidget(button);
        return button;
    };
    const auto& dc = d->declaration;
    if (dc.has(ButtonInsert)) add("btn_insert", "增加", "增加记录", [&part] { part.OpenInsert(); });
    if (dc.has(ButtonDelete)) add("btn_delete", "删除", "删除记录", [this, &part] { part.DeleteRows(Button("btn_delete")); });
    if (dc.has(ButtonUpdate)) add("btn_update", qs(dc.updateCaption), "修改记录", [this] { btn_updateClick(); });
    if (dc.has(ButtonUp))
        add("btn_up", {}, "上移当前选中记录", [&part] { part.Move(true); })->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    if (dc.has(ButtonDown))
        add("btn_down", {}, "下移当前选中记录", [&part] { part.Move(false); })
            ->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    if (dc.has(ButtonQuery)) add("btn_query", "查询", "按F3查询", [&part] { part.Query(); });
    if (dc.has(ButtonPrint)) {
        d->print = drop("btn_print", "打印", [this](int index) { btn_print_OnDropDown(index); });
        d->print->setToolTip(QStringLiteral("可以选择档案卡或一览表进行打印"));
    }
    if (dc.has(ButtonExcel)) d->excel = drop("btn_Excel", "Excel", [this](int index) { btn_Excel_OnDropDown(index); });
    // Own buttons land after Excel and before help and exit; a constructor could not make this
    // virtual call reach a subclass's override, hence building in InitForm.
    AddOwnButtons(bar);
    if (dc.has(ButtonHelp)) add("btn_help", "帮助", "查看帮助(F1)", [this] { btn_helpClick(); });
    if (dc.has(ButtonExit)) add("btn_exit", "退出", "按ESC退出", [this] { btn_exitClick(); });
    bar->addStretch();
    layout->addWidget(toolBar);
    AddOwnPanel(layout);
    // Stretch 1 gives the grid all spare height; the tool bar and own panel keep their own.
    layout->addWidget(part.Grid(), 1);

    // The part reaches the window's virtual methods only through these, so overrides take effect;
    // reload goes through RefreshGrid, so an overridden RefreshGrid serves the part too.
    PartHooks hooks;
    hooks.checkBeforeUpdate = [this] { return CheckBeforeUpdate(); };
    hooks.canDeleteCurrentRow = [this] { return CanDeleteCurrentRow(); };
    hooks.ownButtonStates = [this](bool row) { SetOwnButtonStates(row); };
    hooks.doubleClicked = [this] { GridDoubleClicked(); };
    hooks.reload = [this] { RefreshGrid(); };
    part.SetHooks(std::move(hooks));
}

bool TMaintenanceWindow::InitForm() {
    if (!d->part) buildForm();
    TablePart& part = *d->part;
    // The add/edit dialog, with the window's two parameter strings.
    auto* dialog = new TMaintenanceDialog(d->declaration, this);
    dialog->SetGlobalParamstr(GlobalParamstr());
    dialog->SetCallParamstr(CallParamstr());
    dialog->InitObjects();
    part.SetDialog(dialog);
    // Must come before CreateClientObjects, whose host is read from the global bag loaded here.
    LoadBags();
    // The client object on the server host.
    part.SetOperations(CreateClientObjects(GlobalParams().GetParam("Server").toText()));
    part.PrepareEdits();
    // Item i's index is its position in printItems, which btn_print_OnDropDown hands to Print.
    if (d->print)
        for (std::size_t i = 0; i < d->declaration.printItems.size(); ++i)
            d->print->AddItem(qs(d->declaration.printItems[i].item), static_cast<int>(i));
    // 0 and 1 are what Excel receives for import and export.
    if (d->excel) {
        d->excel->AddItem(QStringLiteral("导入"), 0);
        d->excel->AddItem(QStringLiteral("导出"), 1);
    }
    // The layout from the server, the grid's look as the pattern wants it, the button states.
    part.Init();
    // The names the report templates show.
    if (!d->declaration.printItems.empty()) MakeReport();
    return true;
}

// The result bag holds only "newrid"; after this window inserts a row with rid 57 it carries
// newrid 57.
void TMaintenanceWindow::GetResultParamstr(orvex::Variant& result) {
    TOvParameters bag;
    bag.SetParam("newrid", orvex::Variant(NewRid()));
    result = bag.GetData();
}

// Runs once, at the first show; when loadsOnShow is false the grid stays empty until something
// refreshes it.
void TMaintenanceWindow::FormShow() {
    if (!d->declaration.loadsOnShow) return;
    Grid()->ClearColumnParams();
    RefreshGrid();
}

void TMaintenanceWindow::RefreshGrid() { d->part->Refresh(); }
void TMaintenanceWindow::btn_updateClick() { d->part->OpenUpdate(); }
void TMaintenanceWindow::btn_print_OnDropDown(int index) { d->part->Print(index); }
void TMaintenanceWindow::btn_Excel_OnDropDown(int index) { d->part->Excel(index); }

// ---- Own buttons and departures ----

void TMaintenanceWindow::AddOwnButtons(QBoxLayout*) {}
void TMaintenanceWindow::AddOwnPanel(QBoxLayout*) {}
bool TMaintenanceWindow::CheckBeforeUpdate() { return true; }
void TMaintenanceWindow::SetOwnButtonStates(bool) {}
bool TMaintenanceWindow::CanDeleteCurrentRow() { return true; }

// Button finds by object name, so this is null when the declaration has no ButtonUpdate; click
// runs the same guarded handler as a mouse click.
void TMaintenanceWindow::GridDoubleClicked() {
    if (QPushButton* update = Button("btn_update"); update && update->isEnabled()) update->click();
}

void TMaintenanceWindow::keyPressEvent(QKeyEvent* event) {
    // F3 is consumed only when a query button was declared; otherwise it goes to TPartsWindow,
    // which also handles Esc.
    if (event->key() == Qt::Key_F3 && d->declaration.has(ButtonQuery)) {
        if (QPushButton* query = Button("btn_query")) query->click();
        return;
    }
    TPartsWindow::keyPressEvent(event);
}
