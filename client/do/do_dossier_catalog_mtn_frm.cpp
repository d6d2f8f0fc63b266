#include "client/do/do_dossier_catalog_mtn_frm.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "client/calls/cio_do_dossier_catalog.h"
#include "client/calls/cio_do_interior_catalog.h"
#include "client/calls/cio_do_interior_inout_his.h"
#include "client/calls/cio_sm_datadic_desc.h"
#include "client/calls/cio_sm_file.h"
#include "client/calls/ufo_openserverfiletostream.h"
#include "client/calls/ufo_ovdbgrid.h"
#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovstatus.h"
#include "client/do/dossier_type_tree.h"
#include "client/do/lending_flow.h"
#include "client/do/long_run_progress.h"
#include "client/forms/application.h"
#include "client/forms/help_pages.h"
#include "client/grid/ovdbgrids.h"
#include "client/reports/ovreport.h"
#include "client/windows/edit_preparation.h"
#include "client/windows/published_operations.h"
#include "platform/memory_stream.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

constexpr TColor kGray = 0x808080;
constexpr TColor kSilver = 0xC0C0C0;

const char* const kHintLayout = "Console\\RunTimeData\\grid\\grd_do_interior_hint.txt";

std::int32_t ridOf(const Variant& rows) {
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return 0;
    return rows.recordset()->value("rid").toInt32();
}

// A captioned box with the information icon; true when OK was pressed.
bool tell(const std::string& caption, const std::string& text, unsigned buttons = orvex::ui::MB_OK) {
    return orvex::ui::uiService()->messageBox(caption, text, buttons | orvex::ui::MB_ICONINFORMATION) ==
           orvex::ui::IDOK;
}

// Lets the status text and the progress bar repaint while a loop runs.
void letPaint() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

Tfrm_do_dossier_catalog_mtn::Tfrm_do_dossier_catalog_mtn(QWidget* owner) : TPartsWindow(owner) {
    setObjectName(QStringLiteral("frm_do_dossier_catalog_mtn"));
    setWindowTitle(QStringLiteral("案卷维护"));
    SetHelpPage("frm_do_dossier_catalog_mtn.htm", true);
    resize(1000, 680);
    buildForm();
}

Tfrm_do_dossier_catalog_mtn::~Tfrm_do_dossier_catalog_mtn() = default;

// ---- The type tree's face on the window ----

QMenu* Tfrm_do_dossier_catalog_mtn::TypeMenu() const { return types_->Menu(); }
const std::string& Tfrm_do_dossier_catalog_mtn::CurrentTypePath() const { return types_->CurrentPath(); }
const std::string& Tfrm_do_dossier_catalog_mtn::CurrentTypeFilter() const { return types_->CurrentFilter(); }
void Tfrm_do_dossier_catalog_mtn::tv_dotypeClick() { types_->Select(); }

bool Tfrm_do_dossier_catalog_mtn::DoTreeDragOver(TOvCheckBoxTreeView* tree, QObject*, const QPoint& pos, QObject* source) {
    return types_->DragOver(tree, pos, source);
}

void Tfrm_do_dossier_catalog_mtn::DoTreeDragDrop(TOvCheckBoxTreeView* tree, QObject*, const QPoint& pos, QObject* source) {
    types_->DragDrop(tree, pos, source);
}

void Tfrm_do_dossier_catalog_mtn::recountTypes() { types_->Recount(); }
void Tfrm_do_dossier_catalog_mtn::file_SetFileNumber() { lending_->TakeFileRow(); }

int Tfrm_do_dossier_catalog_mtn::ProgressBarsShown() const { return progress_->BarsShown(); }
const std::string& Tfrm_do_dossier_catalog_mtn::CurrentFileNumber() const { return lending_->CurrentFileNumber(); }

QLabel* Tfrm_do_dossier_catalog_mtn::StatusPanel(int index) const {
    return index >= 0 && index < 4 ? panels_[index] : nullptr;
}

QPushButton* Tfrm_do_dossier_catalog_mtn::addButton(QWidget* bar, const char* name, const QString& caption,
                                                    const QString& hint, std::function<void()> handler) {
    auto* button = new QPushButton(caption, bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    // Fifteen buttons share the bar: they give up width before the window's grids do.
    button->setMinimumWidth(48);
    bar->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this,
            [handler = std::move(handler)] { orvex::client::Guarded(handler); });
    return button;
}

namespace {

// The parts' declarations: what the dossiers and the files are to the pattern, and how this
// window names their buttons and captions their dialogs. The dialogs declare their own edits.
WindowDeclaration dossiers() {
    WindowDeclaration d;
    d.table = "do_dossier_catalog";
    d.form = "frm_do_dossier_catalog_mtn";
    d.formCaption = "案卷维护";
    d.buttons = ButtonInsert | ButtonUpdate | ButtonDelete | ButtonPrint | ButtonHelp | ButtonExit;
    d.printItems = {{"案卷", "案卷一览表"}};
    d.insertDialogCaption = "[案卷立卷]";
    d.updateDialogCaption = "[案卷属性]";
    d.names.rowButtons = {"btn_hb"};
    d.highlight = kGray;
    return d;
}

WindowDeclaration files() {
    WindowDeclaration d;
    d.table = "do_interior_catalog";
    d.buttons = ButtonInsert | ButtonUpdate | ButtonDelete | ButtonPrint;
    d.printItems = {{"卷内", "文件一览表"}};
    d.names = {"btn_fileadd", "btn_fileupdate", "btn_filedelete", "btn_fileprint", "", "", "",
               {"btn_outreg", "btn_inreg", "btn_move"}};
    d.insertDialogCaption = "[文件组卷]";
    d.updateDialogCaption = "[文件修改]";
    d.deleteQuestion = "是否真的要删除所选文件?";
    d.noRowAfterDelete = true;
    d.highlight = kSilver;
    d.masterColumn = "dossier";
    return d;
}

}  // namespace

void Tfrm_do_dossier_catalog_mtn::buildForm() {
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);

    auto* cbr_button = new QWidget(this);
    cbr_button->setObjectName(QStringLiteral("cbr_button"));
    auto* coolLayout = new QHBoxLayout(cbr_button);
    coolLayout->setContentsMargins(2, 2, 2, 2);
    pnl_button = new QWidget(cbr_button);
    pnl_button->setObjectName(QStringLiteral("pnl_button"));
    auto* bar = new QHBoxLayout(pnl_button);
    bar->setContentsMargins(0, 0, 0, 0);
    coolLayout->addWidget(pnl_button);
    // The type tree and the lending are made after the layout: their buttons reach them then.
    addButton(pnl_button, "btn_dotype", "分类", "创建一个新的案卷分类", [this] { types_->AddTypes(); });
    addButton(pnl_button, "btn_insert", "立卷", "创建一个新的案卷", [this] { DossierPart().OpenInsert(); });
    addButton(pnl_button, "btn_update", "属性", "显示或修改案卷内容", [this] { DossierPart().OpenUpdate(); });
    addButton(pnl_button, "btn_delete", "销毁", "把一个卷整卷删除", [this] { destroyDossiers(Button("btn_delete")); });
    addButton(pnl_button, "btn_hb", "合并", "把选中的所有的案卷合并到一个新的案卷中", [this] { btn_hbClick(); });
    addButton(pnl_button, "btn_print", "案卷", "打印案卷目录", [this] { DossierPart().Print(0); });
    addButton(pnl_button, "btn_fileadd", "组卷", "添加文件到当前案卷中", [this] { FilePart().OpenInsert(); });
    addButton(pnl_button, "btn_fileupdate", "修改", "修改文件的属性", [this] { FilePart().OpenUpdate(); });
    addButton(pnl_button, "btn_filedelete", "删除", "选择一个文件，把它从案卷中删除",
              [this] { FilePart().DeleteRows(Button("btn_filedelete")); });
    addButton(pnl_button, "btn_fileprint", "卷内", "打印本案卷的卷内目录", [this] { FilePart().Print(0); });
    addButton(pnl_button, "btn_outreg", "借阅", "文件的借阅登记", [this] { lending_->Lend(); });
    addButton(pnl_button, "btn_inreg", "归还", "文件的借阅归还登记", [this] { lending_->GiveBack(); });
    addButton(pnl_button, "btn_move", "转移", "把未归还的文件转移给其他借阅人", [this] { lending_->Transfer(); });
    addButton(pnl_button, "btn_help", "帮助", "查看帮助(F1)", [this] { btn_helpClick(); });
    addButton(pnl_button, "btn_exit", "退出", "按ESC退出", [this] { btn_exitClick(); });
    bar->addStretch();
    form->addWidget(cbr_button);

    // Left: the type tree; right: dossiers over the notebook of files, history and reminders.
    spl_type = new QSplitter(Qt::Horizontal, this);
    spl_type->setObjectName(QStringLiteral("spl_type"));
    spl_type->setChildrenCollapsible(false);
    pnl_type = new QWidget(spl_type);
    pnl_type->setObjectName(QStringLiteral("pnl_type"));
    pnl_type->setMinimumWidth(66);
    pnl_type->setMaximumWidth(699);
    auto* typeLayout = new QVBoxLayout(pnl_type);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    pc_type = new QTabWidget(pnl_type);
    pc_type->setObjectName(QStringLiteral("pc_type"));
    tv_dotype = new TOvCheckBoxTreeView(pc_type);
    tv_dotype->setObjectName(QStringLiteral("tv_dotype"));
    tv_dotype->setHeaderHidden(true);
    tv_dotype->setShowCount(true);
    auto* ts_dotype = new QWidget(pc_type);
    ts_dotype->setObjectName(QStringLiteral("ts_dotype"));
    auto* sheetLayout = new QVBoxLayout(ts_dotype);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(tv_dotype);
    pc_type->addTab(ts_dotype, QStringLiteral("案卷分类"));
    typeLayout->addWidget(pc_type);

    auto* right = new QWidget(spl_type);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    spl_file = new QSplitter(Qt::Vertical, right);
    spl_file->setObjectName(QStringLiteral("spl_file"));
    spl_file->setChildrenCollapsible(false);
    auto* upper = new QWidget(spl_file);
    upper->setMinimumHeight(76);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(0);
    pnl_filter = new QWidget(upper);
    pnl_filter->setObjectName(QStringLiteral("pnl_filter"));
    pnl_filter->setFixedHeight(28);
    edt_check = new TOvEdit(pnl_filter);
    edt_check->setObjectName(QStringLiteral("edt_check"));
    edt_check->SetupInternalLabel();
    if (TOvLabel* label = edt_check->_EditLabel()) label->setCaption(QStringLiteral("案卷检索"));
    pnl_filter->installEventFilter(this);
    upperLayout->addWidget(pnl_filter);
    grd_do_dossier_catalog = AddPart(dossiers(), upper).Grid();
    grd_do_dossier_catalog->setDragEnabled(true);
    upperLayout->addWidget(grd_do_dossier_catalog, 1);

    nb_filehint = new QStackedWidget(spl_file);
    nb_filehint->setObjectName(QStringLiteral("nb_filehint"));
    nb_filehint->setMinimumHeight(76);
    TablePart& fileRows = AddPart(files(), nb_filehint);
    fileRows.LinkTo(Part(0));
    grd_do_interior_catalog = fileRows.Grid();
    nb_filehint->addWidget(grd_do_interior_catalog);
    pnl_his = new QWidget(nb_filehint);
    pnl_his->setObjectName(QStringLiteral("pnl_his"));
    auto* hisLayout = new QVBoxLayout(pnl_his);
    btn_rptPrint = new QPushButton(QStringLiteral("打印"), pnl_his);
    btn_rptPrint->setObjectName(QStringLiteral("btn_rptPrint"));
    hisLayout->addWidget(btn_rptPrint, 0, Qt::AlignLeft);
    rpt_do_interior_inout_his = new TOvReport(pnl_his);
    rpt_do_interior_inout_his->setObjectName(QStringLiteral("rpt_do_interior_inout_his"));
    hisLayout->addWidget(rpt_do_interior_inout_his, 1);
    nb_filehint->addWidget(pnl_his);
    spl_hinttype = new QSplitter(Qt::Horizontal, nb_filehint);
    spl_hinttype->setObjectName(QStringLiteral("spl_hinttype"));
    spl_hinttype->setChildrenCollapsible(false);
    tv_hinttype = new TOvCheckBoxTreeView(spl_hinttype);
    tv_hinttype->setObjectName(QStringLiteral("tv_hinttype"));
    tv_hinttype->setHeaderHidden(true);
    tv_hinttype->setMinimumWidth(81);
    grd_do_interior_hint = new TOVDBGrids(spl_hinttype);
    grd_do_interior_hint->setObjectName(QStringLiteral("grd_do_interior_hint"));
    spl_hinttype->addWidget(tv_hinttype);
    spl_hinttype->addWidget(grd_do_interior_hint);
    spl_hinttype->setStretchFactor(1, 1);
    nb_filehint->addWidget(spl_hinttype);
    spl_file->addWidget(upper);
    spl_file->addWidget(nb_filehint);
    rightLayout->addWidget(spl_file);
    spl_type->addWidget(pnl_type);
    spl_type->addWidget(right);
    spl_type->setStretchFactor(1, 1);
    spl_type->setSizes({180, 820});
    form->addWidget(spl_type, 1);

    // The status bar: four panels, the last one holding the progress bar of a long run, and the
    // tab set that selects the notebook's page.
    st_info = new TOvStatus(this);
    st_info->setObjectName(QStringLiteral("st_info"));
    st_info->setSizeGripEnabled(false);
    const int widths[4] = {190, 210, 192, 50};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(st_info);
        panels_[i]->setObjectName(QStringLiteral("st_info_panel%1").arg(i));
        panels_[i]->setFixedWidth(widths[i]);
        st_info->addWidget(panels_[i]);
    }
    panels_[0]->setText(QStringLiteral("系统提示:"));
    ts_filehint = new QTabBar(st_info);
    ts_filehint->setObjectName(QStringLiteral("ts_filehint"));
    ts_filehint->setShape(QTabBar::RoundedSouth);
    ts_filehint->addTab(QStringLiteral("卷内目录"));
    ts_filehint->addTab(QStringLiteral("借阅历史"));
    ts_filehint->addTab(QStringLiteral("归还提醒"));
    st_info->addWidget(ts_filehint, 1);
    connect(ts_filehint, &QTabBar::currentChanged, this, [this](int index) { ts_filehintChange(index); });
    form->addWidget(st_info);

    progress_ = std::make_unique<LongRunProgress>(panels_[0], panels_[3]);
    lending_ = std::make_unique<LendingFlow>(*this, FilePart(),
                                             LendingFlow::Widgets{grd_do_interior_catalog, grd_do_interior_hint, tv_hinttype,
                                                                  spl_hinttype, rpt_do_interior_inout_his, btn_rptPrint,
                                                                  ts_filehint},
                                             *progress_, [this] { rereadDossier(); });
    declareParts();
    grd_do_interior_hint->set_OnDelRecord([this](QObject*) {
        orvex::client::Guarded([this] { destroyDossiers(Button("btn_delete")); });
    });
    grd_do_interior_hint->set_OnFormatSave([this](QObject*) {
        orvex::client::Guarded([this] {
            Variant layout;
            grd_do_interior_hint->SaveLayout(layout);
            SaveServerFile(GlobalParamstr(), kHintLayout, layout);
        });
    });
    types_ = std::make_unique<DossierTypeTree>(*this, DossierPart(), tv_dotype, edt_check, panels_[1], *progress_);
}

void Tfrm_do_dossier_catalog_mtn::createDialogs() {
    dossierDialog_ = new Tfrm_do_dossier_catalog_gaf(this);
    mergeDialog_ = new Tfrm_do_dossier_catalog_coali(this);
    fileDialog_ = new Tfrm_do_interior_catalog_gaf(this);
    outregDialog_ = new Tfrm_do_interior_his_outreg(this);
    inregDialog_ = new Tfrm_do_interior_his_inreg(this);
    // The dialogs with dictionary lists read them with the window's global bag.
    for (TPlacedDialog* dialog : {static_cast<TPlacedDialog*>(dossierDialog_), static_cast<TPlacedDialog*>(mergeDialog_),
                                  static_cast<TPlacedDialog*>(fileDialog_), static_cast<TPlacedDialog*>(outregDialog_)})
        dialog->SetGlobalParamstr(GlobalParamstr());
}

// Where the two parts depart from the pattern.
void Tfrm_do_dossier_catalog_mtn::declareParts() {
    PartHooks dossier;
    // A new dossier takes the tree's current type; the type is never edited in the dialog.
    dossier.completeInsert = [this](TOvParameters& bag) { bag.SetParam("dotype", Variant(types_->CurrentPath())); };
    dossier.rowsChanged = [this] { recountTypes(); };
    dossier.editsFilled = [this](bool row) { fillDossierHeading(row); };
    dossier.rowTaken = [this] {
        // The file dialog files new files into the current dossier.
        const bool empty = grd_do_dossier_catalog->_RowIsEmpty();
        fileDialog_->SetDossier(DossierPart().CurRid(), empty ? QString() : qs(DossierPart().FieldValue("name").toText()));
    };
    // Dossiers are destroyed by their ticks, with the long run's progress.
    dossier.deleteRows = [this](QWidget*) { destroyDossiers(Button("btn_delete")); };
    DossierPart().SetHooks(std::move(dossier));
    PartHooks file;
    // A new file is on the shelf.
    file.completeInsert = [](TOvParameters& bag) {
        bag.SetParam("finter", Variant(std::int32_t{0}));
        bag.SetParam("fstate", Variant(std::string("未借")));
        bag.SetParam("ftimes", Variant(std::int32_t{0}));
    };
    file.rowTaken = [this] { file_SetFileNumber(); };
    // Files are added only to a dossier the database still holds: one another desk destroyed or
    // merged away is named, and leaves the window with its dialog.
    file.checkBeforeInsert = [this] { return dossierStillHeld(); };
    // On the reminder page 归还 and 转移 work on its own ticked rows.
    file.ownButtonStates = [this](bool) { setReminderButtons(); };
    FilePart().SetHooks(std::move(file));
    // The window keeps no order of dossiers or files: the move entries do nothing.
    for (TOVDBGrids* grid : {grd_do_dossier_catalog, grd_do_interior_catalog}) {
        grid->set_OnMoveUp([](QObject*) {});
        grid->set_OnMoveDown([](QObject*) {});
    }
    ApplyPartGridLook(grd_do_interior_hint, kSilver);
}

// ---- Preparation ----

bool Tfrm_do_dossier_catalog_mtn::InitForm() {
    // The dialogs.
    createDialogs();
    LoadBags();
    // The client objects on the server's host; the parts' own first, as the dossier server makes them.
    const std::string host = GlobalParams().GetParam("Server").toText();
    auto fileStore = std::make_unique<Tcio_sm_file>(host);
    auto dossierObject = std::make_unique<ClientObjectOperations<Tcio_do_dossier_catalog>>(host);
    cio_do_dossier_catalog = &dossierObject->object();
    auto dictionary = std::make_unique<Tcio_sm_datadic_desc>(host);
    auto fileObject = std::make_unique<PublishedOperations<Tcio_do_interior_catalog>>(host);
    Tcio_do_interior_catalog* fileCalls = &fileObject->object();
    auto history = std::make_unique<Tcio_do_interior_inout_his>(host);
    types_->SetClientObjects(std::move(dictionary), cio_do_dossier_catalog);
    DossierPart().SetOperations(std::move(dossierObject));
    DossierPart().SetDialog(dossierDialog_);
    FilePart().SetOperations(std::move(fileObject));
    FilePart().SetDialog(fileDialog_);
    // The dialogs' lists from the data dictionary.
    dossierDialog_->FillValueLists();
    mergeDialog_->FillValueLists();
    fileDialog_->FillValueLists();
    outregDialog_->FillValueLists();
    // A value the caller fixes shows in its edit and cannot be changed.
    for (TPlacedDialog* dialog : {static_cast<TPlacedDialog*>(dossierDialog_), static_cast<TPlacedDialog*>(mergeDialog_),
                                  static_cast<TPlacedDialog*>(fileDialog_)})
        FixDeclaredEdits(dialog->Edits(), CallParams());
    // The names the templates show; the history page and the reminder tree.
    MakeReport();
    lending_->Prepare(std::move(fileStore), std::move(history), fileCalls, outregDialog_, inregDialog_);
    // The layouts, then the buttons of each grid.
    DossierPart().Init();
    FilePart().Init();
    Variant layout;
    if (OpenServerFile(GlobalParamstr(), kHintLayout, layout)) grd_do_interior_hint->LoadLayout(layout);
    return true;
}

void Tfrm_do_dossier_catalog_mtn::GetResultParamstr(Variant& result) {
    TOvParameters bag;
    bag.SetParam("newrid", Variant(DossierPart().NewRid()));
    result = bag.GetData();
}

void Tfrm_do_dossier_catalog_mtn::FormShow() {
    // Inside the desktop the window fills its frame, maximised.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->showMaximized();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The type tree, its root 所有 current, so every dossier shows.
    types_->Build();
    // Dossiers, then files; no dossier is current until one is picked.
    for (TablePart* part : Parts()) {
        part->Grid()->ClearColumnParams();
        part->Refresh();
    }
    // The status bar names the root with its count, as the tree shows it.
    types_->Recount();
    // The reminder page: its tree, its root's filter, its rows.
    lending_->ShowReminders();
}

bool Tfrm_do_dossier_catalog_mtn::holdsRow(TOVDBGrids* grid, const char* field, std::int32_t rid) {
    const bool filtered = grid->GetFiltered();
    grid->SetFiltered(false);
    const bool found = grid->Locate(QLatin1String(field), Variant(rid));
    grid->SetFiltered(filtered);
    return found;
}

void Tfrm_do_dossier_catalog_mtn::dropRows(TOVDBGrids* grid, const char* field, std::int32_t rid) {
    const bool filtered = grid->GetFiltered();
    grid->SetFiltered(false);
    while (grid->Locate(QLatin1String(field), Variant(rid))) grid->DeleteRecord(-1);
    grid->SetFiltered(filtered);
}

std::string Tfrm_do_dossier_catalog_mtn::storedFiles(std::int32_t dossier) {
    Variant rows;
    if (!RunServerQuery(GlobalParamstr(),
                        "select rid, fnumber, name from do_interior_catalog where dossier = " + std::to_string(dossier) +
                            " order by orderno, rid",
                        rows) ||
        !rows.isRecordset())
        return {};
    const orvex::Recordset& files = *rows.recordset();
    std::string named;
    for (std::size_t i = 0; i < files.recordCount(); ++i) {
        const std::int32_t rid = files.cell(i, 0).toInt32();
        if (!holdsRow(grd_do_interior_catalog, "do_interior_catalog_rid", rid)) FilePart().AppendRow(rid);
        named += "\r\n[" + files.cell(i, 1).toText() + "]" + files.cell(i, 2).toText();
    }
    return named;
}

void Tfrm_do_dossier_catalog_mtn::rereadDossier() {
    if (grd_do_dossier_catalog->_RowIsEmpty() || DossierPart().ShowStoredRow() != TablePart::StoredRow::Gone) return;
    // Its files are another dossier's now; no dossier is current until one is picked.
    grd_do_dossier_catalog->set_RowIsEmpty(true);
    DossierPart().SetRID();
    DossierPart().SetEdit();
    DossierPart().SetButtonState();
    recountTypes();
    // The files this window still held under it show under the dossier that holds them now.
    grd_do_interior_catalog->ClearColumnParams();
    FilePart().Refresh();
}

bool Tfrm_do_dossier_catalog_mtn::dossierStillHeld() {
    const std::int32_t dossier = DossierPart().CurRid();
    if (dossier == 0 || DossierPart().Holds(dossier)) return true;
    const std::string name = DossierPart().FieldValue("name").toText();
    fileDialog_->hide();
    fileDialog_->reject();
    rereadDossier();
    utl_public::ShowMessageDlg("案卷:[" + name + "]不存在，可能已被别人销毁或合并到其他案卷，不能组卷！", orvex::ui::mbOK,
                               orvex::ui::DialogKind::mtWarning);
    return false;
}

void Tfrm_do_dossier_catalog_mtn::setReminderButtons() {
    if (nb_filehint->currentIndex() != 2) return;
    const bool rows = grd_do_interior_hint->_RowCount() > 0;
    for (const char* name : {"btn_inreg", "btn_move"})
        if (QPushButton* button = Button(name)) button->setEnabled(rows);
}

void Tfrm_do_dossier_catalog_mtn::fillDossierHeading(bool rowSelected) {
    for (auto& edit : mergeDialog_->Edits()) {
        const std::string& column = edit.declaration().column;
        if (BagHasKey(CallParams(), column)) continue;
        edit.clear();
        if (rowSelected) edit.setValue(DossierPart().FieldValue(column));
        else if (column == "dotype") edit.setValue(Variant(types_->CurrentPath()));
    }
    const std::string type = !rowSelected ? (types_->CurrentPath().empty() ? std::string("所有") : types_->CurrentPath())
                                          : DossierPart().FieldValue("dotype").toText();
    dossierDialog_->Label1->setText(qs("案卷分类:" + type));
}

// ---- Dialog helpers ----

void Tfrm_do_dossier_catalog_mtn::showDialog(TPlacedDialog* dialog, const QString& caption,
                                             void (Tfrm_do_dossier_catalog_mtn::*ok)()) {
    dialog->setWindowTitle(caption);
    dialog->OkAction = [this, ok] { orvex::client::Guarded([this, ok] { (this->*ok)(); }); };
    dialog->ShowAction = [dialog] {
        if (dialog->isVisible()) dialog->FocusFirstEdit();
    };
    dialog->ShowModal();
}

// ---- Dossiers: the pattern's part, and its departures ----

void Tfrm_do_dossier_catalog_mtn::destroyDossiers(QWidget* sender) {
    if (!AfterHotkeyPress(sender)) return;
    TOVDBGrids* grid = grd_do_dossier_catalog;
    if (grid->_RowCount() == 0) return;
    Variant checked;
    grid->GetCheckedRecords(checked);
    const auto* ticked = checked.isRecordset() ? checked.recordset().get() : nullptr;
    if (!ticked || ticked->recordCount() == 0) {
        tell("案卷整卷删除", "没有案卷要销毁, 请选择需要销毁的案卷！");
        return;
    }
    if (!tell("案卷整卷删除", "是否真的要销毁案卷?", orvex::ui::MB_OKCANCEL)) return;
    // The ticked rows as they are now; each leaves the grid as soon as the server destroyed it,
    // so that a failure further on leaves no destroyed dossier in sight.
    std::vector<std::pair<std::int32_t, std::string>> dossiers;
    const int ridField = ticked->fieldIndex("do_dossier_catalog_rid");
    const int nameField = ticked->fieldIndex("do_dossier_catalog_name");
    for (std::size_t i = 0; i < ticked->recordCount(); ++i)
        dossiers.emplace_back(ticked->cell(i, ridField).toInt32(), ticked->cell(i, nameField).toText());
    progress_->Begin(grid, static_cast<int>(dossiers.size()));
    // A dossier refused for the files it holds: current afterwards, so that its files show.
    std::int32_t holdingFiles = 0;
    try {
        for (const auto& [rid, name] : dossiers) {
            progress_->SetStatus(qs("正在销毁:[" + name + "]"));
            // The server decides, whatever files the window loaded: another desk may have deleted
            // them, or filed new ones. Files it refused for are told in the clerk's words, each
            // named, and shown; a dossier another desk destroyed leaves the grid after the
            // server's word.
            if (cio_do_dossier_catalog->DeleteUntold(GlobalParamstr(), rid, rstno, rststr, rstrs) == 0) {
                if (const std::string files = storedFiles(rid); !files.empty()) {
                    holdingFiles = rid;
                    throw std::runtime_error("案卷:[" + name + "]\r\n销毁失败: 卷内还有文件, 请先删除卷内文件后再销毁!" +
                                             files);
                }
                if (!DossierPart().Holds(rid)) dropRows(grid, "do_dossier_catalog_rid", rid);
                orvex::client::showFailure(rststr);
                throw std::runtime_error("案卷:[" + name + "]\r\n销毁失败");
            }
            // The files this window still showed in it were gone from the database.
            dropRows(grid, "do_dossier_catalog_rid", rid);
            dropRows(grd_do_interior_catalog, "do_interior_catalog_dossier", rid);
            progress_->Step();
        }
    } catch (...) {
        progress_->End(grid);
        // The dossiers destroyed before the failure have left the grid; the tree counts what is left.
        recountTypes();
        if (holdingFiles != 0 && grid->Locate(QStringLiteral("do_dossier_catalog_rid"), Variant(holdingFiles))) {
            grid->set_RowIsEmpty(false);
            DossierPart().SetRID();
            DossierPart().SetEdit();
            DossierPart().SetButtonState();
        }
        throw;
    }
    progress_->End(grid);
    grid->set_RowIsEmpty(true);
    recountTypes();
    DossierPart().SetEdit();
    DossierPart().SetButtonState();
}

void Tfrm_do_dossier_catalog_mtn::btn_hbClick() {
    DossierPart().SetEdit();
    showDialog(mergeDialog_, QStringLiteral("[案卷合并]"), &Tfrm_do_dossier_catalog_mtn::MergeDossiers);
}

void Tfrm_do_dossier_catalog_mtn::MergeDossiers() {
    TOVDBGrids* grid = grd_do_dossier_catalog;
    if (grid->_RowCount() == 0 || !mergeDialog_->CheckEdits()) return;
    WorkParams() = mergeDialog_->ReadEdits();
    // The dialog was filled from the current dossier (unless from the empty row): that row as read
    // goes with the request, so that a merge into it goes into the dossier as stored, or is refused
    // when another desk changed or destroyed it since.
    const std::int32_t readTarget = grid->_RowIsEmpty() ? 0 : DossierPart().FieldValue("rid").toInt32();
    // Every dossier the merge names is sent as the grid shows these columns of it.
    std::vector<std::string> columns{"rid"};
    for (const auto& edit : mergeDialog_->Edits()) columns.push_back(edit.declaration().column);
    if (readTarget != 0) DossierPart().SetRowAsRead(WorkParams(), columns);
    const Variant target = WorkParams().GetData();
    mergeDialog_->hide();
    mergeDialog_->accept();
    letPaint();
    if (grid->_RowCount() == 0) return;
    progress_->SetStatus(QStringLiteral("正在扫描案卷......"));
    const int remembered = grid->_row();
    int count = 0;
    for (int row = 1; row <= grid->_RowCount(); ++row) {
        grid->set_row(row);
        Variant tick;
        grid->GetFieldValue(QStringLiteral("selectcol"), tick);
        if (tick.toBool()) ++count;
    }
    if (count == 0) {
        grid->set_row(remembered);
        progress_->SetStatus(QStringLiteral("没有案卷需要合并"));
        utl_public::ShowMessageDlg("没有案卷需要合并, 请选择需要合并的案卷！", orvex::ui::mbOK,
                                   orvex::ui::DialogKind::mtInformation);
        // A merge leaves no status text behind, whatever its end.
        panels_[0]->clear();
        return;
    }
    // The merge is judged on the dossiers the database holds: one another desk destroyed stops it
    // before the target is made, and every such one leaves the grid.
    std::string gone;
    for (int row = 1; row <= grid->_RowCount(); ++row) {
        grid->set_row(row);
        Variant tick;
        grid->GetFieldValue(QStringLiteral("selectcol"), tick);
        const std::int32_t rid = DossierPart().FieldValue("rid").toInt32();
        if (!tick.toBool() || DossierPart().Holds(rid)) continue;
        if (gone.empty()) gone = DossierPart().FieldValue("name").toText();
        dropRows(grid, "do_dossier_catalog_rid", rid);
        --row;
    }
    if (!gone.empty()) {
        panels_[0]->clear();
        grid->set_RowIsEmpty(true);
        recountTypes();
        DossierPart().SetEdit();
        DossierPart().SetRID();
        DossierPart().SetButtonState();
        throw std::runtime_error("案卷:[" + gone + "]不存在，可能被别人销毁\r\n合并失败");
    }
    // Each ticked dossier is judged as this window read it before anything is made: one another
    // desk changed since (renumbered, say, so that the number typed now names no dossier) stops
    // the merge, and the grid shows it as stored.
    for (int row = 1; row <= grid->_RowCount(); ++row) {
        grid->set_row(row);
        Variant tick;
        grid->GetFieldValue(QStringLiteral("selectcol"), tick);
        if (!tick.toBool()) continue;
        const std::int32_t rid = DossierPart().FieldValue("rid").toInt32();
        TOvParameters judged;
        judged.SetParam("rid", Variant(rid));
        judged.SetParam("dossierid", Variant(rid));
        DossierPart().SetRecordAsRead(judged, columns);
        std::int32_t no = 0;
        std::string text;
        Variant result;
        if (cio_do_dossier_catalog->coaliUntold(GlobalParamstr(), judged.GetData(), no, text, result) == 0) {
            panels_[0]->clear();
            showRefusedTarget(rid, text);
            return;
        }
    }
    grid->set_row(remembered);
    progress_->Begin(grid, count);
    bool targetTicked = false;
    Variant targetRows;
    try {
        if (cio_do_dossier_catalog->checkrowUntold(GlobalParamstr(), target, rstno, rststr, rstrs) == 0) {
            grid->set_row(remembered);
            progress_->End(grid);
            showRefusedTarget(readTarget, rststr);
            return;
        }
        targetRows = rstrs;
        const std::int32_t targetRid = ridOf(targetRows);
        DossierPart().SetNewRid(targetRid);
        TOvParameters bag;
        bag.SetParam("dossierid", Variant(targetRid));
        int row = 1;
        while (row <= grid->_RowCount()) {
            grid->set_row(row);
            Variant tick;
            grid->GetFieldValue(QStringLiteral("selectcol"), tick);
            if (!tick.toBool()) {
                ++row;
                continue;
            }
            const std::int32_t rid = DossierPart().FieldValue("rid").toInt32();
            if (rid == targetRid) {
                targetTicked = true;
                ++row;
                continue;
            }
            const std::string name = DossierPart().FieldValue("name").toText();
            progress_->SetStatus(qs("正在合并:[" + name + "]"));
            bag.SetParam("rid", Variant(rid));
            // The server judges the dossier as read again as it empties and destroys it: a change
            // made since the check above keeps it.
            DossierPart().SetRecordAsRead(bag, columns);
            TOvParameters global = GlobalParams();
            DossierPart().SetRecordAsRead(global, columns);
            std::int32_t no = 0;
            std::string text;
            Variant result;
            if (cio_do_dossier_catalog->coali(GlobalParamstr(), bag.GetData(), no, text, result) == 0)
                throw std::runtime_error("案卷:[" + name + "]\r\n合并失败");
            // The row that follows the removed one takes its number; so it does after a dossier
            // another desk destroyed meanwhile.
            const bool deleted = cio_do_dossier_catalog->Delete(global.GetData(), rid, no, text, result) != 0;
            if (deleted || !DossierPart().Holds(rid)) grid->DeleteRecord(-1);
            else ++row;
            progress_->Step();
        }
    } catch (...) {
        grid->set_row(remembered);
        progress_->End(grid);
        throw;
    }
    grid->set_row(remembered);
    progress_->End(grid);
    // A target that was not ticked is new, or a dossier the grid may already hold (under any type):
    // it is shown once.
    if (!targetTicked && !holdsRow(grid, "do_dossier_catalog_rid", ridOf(targetRows)))
        DossierPart().AppendRow(ridOf(targetRows));
    grid->set_RowIsEmpty(true);
    recountTypes();
    DossierPart().SetEdit();
    DossierPart().SetButtonState();
    // The moved files now belong to the target.
    grd_do_interior_catalog->ClearColumnParams();
    FilePart().Refresh();
}

void Tfrm_do_dossier_catalog_mtn::showRefusedTarget(std::int32_t readTarget, const std::string& refusal) {
    TOVDBGrids* grid = grd_do_dossier_catalog;
    // The target as the database holds it now, or gone from the grid; then why nothing was merged.
    if (readTarget != 0 && grid->Locate(QStringLiteral("do_dossier_catalog_rid"), Variant(readTarget))) {
        if (DossierPart().ShowStoredRow() == TablePart::StoredRow::Gone) grid->set_RowIsEmpty(true);
        recountTypes();
        DossierPart().SetRID();
        DossierPart().SetEdit();
        DossierPart().SetButtonState();
    }
    orvex::client::showFailure(refusal);
}

// ---- The notebook's pages ----

void Tfrm_do_dossier_catalog_mtn::ts_filehintChange(int index) {
    if (index >= 0 && index < nb_filehint->count()) nb_filehint->setCurrentIndex(index);
    // The lending buttons follow the page: the file grid's row, or the reminders.
    FilePart().SetButtonState();
    if (index == 1) orvex::client::Guarded([this] { lending_->ShowHistory(); });
}

// ---- The search edit's place ----

bool Tfrm_do_dossier_catalog_mtn::eventFilter(QObject* watched, QEvent* event) {
    // The search edit fills its panel beside its label. The keys released in the two parts' grids
    // are the parts' own, those in the reminder tree the lending's.
    if (event->type() == QEvent::Resize && watched == pnl_filter) {
        edt_check->setGeometry(58, 4, pnl_filter->width() - 62, 20);
    }
    return TOvForm::eventFilter(watched, event);
}
