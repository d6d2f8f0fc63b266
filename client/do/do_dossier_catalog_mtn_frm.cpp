#include "client/do/do_dossier_catalog_mtn_frm.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionViewItem>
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
#include "client/forms/application.h"
#include "client/forms/help_pages.h"
#include "client/grid/grid_cell_delegate.h"
#include "client/grid/ovdbgrids.h"
#include "client/reports/ovreport.h"
#include "client/windows/edit_preparation.h"
#include "platform/memory_stream.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

constexpr TColor kSingleRowColor = 15463147;
constexpr TColor kGray = 0x808080;
constexpr TColor kSilver = 0xC0C0C0;

const char* const kDossierLayout = "Console\\RunTimeData\\grid\\grd_do_dossier_catalog_mtn.txt";
const char* const kFileLayout = "Console\\RunTimeData\\grid\\grd_do_interior_catalog_mtn.txt";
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

// Draws a file that is out on loan ("已借") in red, selected or not; other files keep the window's
// text colour.
class LendingStateDelegate : public GridCellDelegate {
public:
    explicit LendingStateDelegate(TOVDBGrids* grid) : GridCellDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        GridCellDelegate::initStyleOption(option, index);
        if (grid_->isEmptyRow(index.row()) || !lent(index.row())) return;
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, QPalette::Text, Qt::red);
            option->palette.setColor(group, QPalette::HighlightedText, Qt::red);
        }
    }

private:
    bool lent(int row) const {
        for (int column = 0; column < grid_->ColumnCount(); ++column)
            if (grid_->Column(column)->FieldName.compare(QLatin1String("do_interior_catalog_fstate"), Qt::CaseInsensitive) == 0)
                return grid_->cellText(row, column) == QStringLiteral("已借");
        return false;
    }
    TOVDBGrids* grid_;
};

// Lets the status text and the progress bar repaint while a loop runs.
void letPaint() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

Tfrm_do_dossier_catalog_mtn::Tfrm_do_dossier_catalog_mtn(QWidget* owner) : TOvForm(owner) {
    setObjectName(QStringLiteral("frm_do_dossier_catalog_mtn"));
    setWindowTitle(QStringLiteral("案卷维护"));
    resize(1000, 680);
    buildForm();
}

Tfrm_do_dossier_catalog_mtn::~Tfrm_do_dossier_catalog_mtn() = default;

QPushButton* Tfrm_do_dossier_catalog_mtn::Button(const char* name) const {
    return findChild<QPushButton*>(QLatin1String(name));
}

QLabel* Tfrm_do_dossier_catalog_mtn::StatusPanel(int index) const {
    return index >= 0 && index < 4 ? panels_[index] : nullptr;
}

QPushButton* Tfrm_do_dossier_catalog_mtn::addButton(QWidget* bar, const char* name, const QString& caption,
                                                    const QString& hint,
                                                    void (Tfrm_do_dossier_catalog_mtn::*handler)()) {
    auto* button = new QPushButton(caption, bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    // Fifteen buttons share the bar: they give up width before the window's grids do.
    button->setMinimumWidth(48);
    bar->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this,
            [this, handler] { orvex::client::Guarded([&] { (this->*handler)(); }); });
    return button;
}

TOVDBGrids* Tfrm_do_dossier_catalog_mtn::makeGrid(const char* name, std::uint32_t highlight) {
    auto* grid = new TOVDBGrids(this);
    grid->setObjectName(QLatin1String(name));
    grid->setMultiSelect(true);
    grid->set_UseEmptyRow(true);
    grid->set_SingleRowColor(kSingleRowColor);
    grid->set_DoubleRowColor(clWindow);
    grid->set_MultiColor(true);
    grid->set_HighlightColor(highlight);
    grid->_CopyMuVisible = false;
    grid->_NavMuVisible = false;
    grid->installEventFilter(this);
    return grid;
}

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
    using W = Tfrm_do_dossier_catalog_mtn;
    addButton(pnl_button, "btn_dotype", "分类", "创建一个新的案卷分类", &W::btn_dotypeClick);
    addButton(pnl_button, "btn_insert", "立卷", "创建一个新的案卷", &W::btn_insertClick);
    addButton(pnl_button, "btn_update", "属性", "显示或修改案卷内容", &W::btn_updateClick);
    addButton(pnl_button, "btn_delete", "销毁", "把一个卷整卷删除", &W::btn_deleteClick);
    addButton(pnl_button, "btn_hb", "合并", "把选中的所有的案卷合并到一个新的案卷中", &W::btn_hbClick);
    addButton(pnl_button, "btn_print", "案卷", "打印案卷目录", &W::btn_printClick);
    addButton(pnl_button, "btn_fileadd", "组卷", "添加文件到当前案卷中", &W::btn_fileaddClick);
    addButton(pnl_button, "btn_fileupdate", "修改", "修改文件的属性", &W::btn_fileupdateClick);
    addButton(pnl_button, "btn_filedelete", "删除", "选择一个文件，把它从案卷中删除", &W::btn_filedeleteClick);
    addButton(pnl_button, "btn_fileprint", "卷内", "打印本案卷的卷内目录", &W::btn_fileprintClick);
    addButton(pnl_button, "btn_outreg", "借阅", "文件的借阅登记", &W::btn_outregClick);
    addButton(pnl_button, "btn_inreg", "归还", "文件的借阅归还登记", &W::btn_inregClick);
    addButton(pnl_button, "btn_move", "转移", "把未归还的文件转移给其他借阅人", &W::btn_moveClick);
    addButton(pnl_button, "btn_help", "帮助", "查看帮助(F1)", &W::btn_helpClick);
    addButton(pnl_button, "btn_exit", "退出", "按ESC退出", &W::btn_exitClick);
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
    grd_do_dossier_catalog = makeGrid("grd_do_dossier_catalog", kGray);
    grd_do_dossier_catalog->setParent(upper);
    grd_do_dossier_catalog->setDragEnabled(true);
    upperLayout->addWidget(grd_do_dossier_catalog, 1);

    nb_filehint = new QStackedWidget(spl_file);
    nb_filehint->setObjectName(QStringLiteral("nb_filehint"));
    nb_filehint->setMinimumHeight(76);
    grd_do_interior_catalog = makeGrid("grd_do_interior_catalog", kSilver);
    nb_filehint->addWidget(grd_do_interior_catalog);
    pnl_his = new QWidget(nb_filehint);
    pnl_his->setObjectName(QStringLiteral("pnl_his"));
    auto* hisLayout = new QVBoxLayout(pnl_his);
    btn_rptPrint = new QPushButton(QStringLiteral("打印"), pnl_his);
    btn_rptPrint->setObjectName(QStringLiteral("btn_rptPrint"));
    connect(btn_rptPrint, &QPushButton::clicked, this, [this] { orvex::client::Guarded([this] { btn_rptPrintClick(); }); });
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
    grd_do_interior_hint = makeGrid("grd_do_interior_hint", kSilver);
    grd_do_interior_hint->setParent(spl_hinttype);
    grd_do_interior_hint->_MoveUpMuVisible = grd_do_interior_hint->_MoveDownMuVisible = false;
    for (TOVDBGrids* grid : {grd_do_interior_catalog, grd_do_interior_hint}) {
        QAbstractItemDelegate* plain = grid->itemDelegate();
        grid->setItemDelegate(new LendingStateDelegate(grid));
        delete plain;
    }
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

    report_ = new TOvReport(this);
    report_->setObjectName(QStringLiteral("Report"));
    report_->hide();

    auto& dossiers = *grd_do_dossier_catalog;
    dossiers._DelMuVisible = dossiers._MoveUpMuVisible = dossiers._MoveDownMuVisible = true;
    dossiers._OnDataScroll = [this](QObject*) { dossier_OnDataScroll(); };
    dossiers._OnDelRecord = [this](QObject*) { orvex::client::Guarded([this] { destroyDossiers(Button("btn_delete")); }); };
    dossiers._OnFormatSave = [this](QObject*) {
        orvex::client::Guarded([this] { saveLayout(grd_do_dossier_catalog, kDossierLayout); });
    };
    // The window keeps no order of dossiers or files: the move entries do nothing.
    dossiers._OnMoveUp = dossiers._OnMoveDown = [](QObject*) {};
    dossiers.OnDblClick = [this](QObject*) {
        dossier_SetRID();
        dossier_SetButtonState();
        if (QPushButton* update = Button("btn_update"); update->isEnabled()) update->click();
    };
    auto& files = *grd_do_interior_catalog;
    files._DelMuVisible = files._MoveUpMuVisible = files._MoveDownMuVisible = true;
    files._OnDataScroll = [this](QObject*) { file_OnDataScroll(); };
    files._OnDelRecord = [this](QObject*) { orvex::client::Guarded([this] { deleteFiles(Button("btn_filedelete")); }); };
    files._OnFormatSave = [this](QObject*) {
        orvex::client::Guarded([this] { saveLayout(grd_do_interior_catalog, kFileLayout); });
    };
    files._OnMoveUp = files._OnMoveDown = [](QObject*) {};
    files.OnDblClick = [this](QObject*) {
        file_SetButtonState();
        if (QPushButton* update = Button("btn_fileupdate"); update->isEnabled()) update->click();
    };
    grd_do_interior_hint->_OnDelRecord = [this](QObject*) {
        orvex::client::Guarded([this] { destroyDossiers(Button("btn_delete")); });
    };
    grd_do_interior_hint->_OnFormatSave = [this](QObject*) {
        orvex::client::Guarded([this] { saveLayout(grd_do_interior_hint, kHintLayout); });
    };
    buildTypeParts();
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

// ---- Preparation ----

bool Tfrm_do_dossier_catalog_mtn::InitForm() {
    // 1. The dialogs.
    createDialogs();
    // 2. The bags.
    GlobalParams.SetData(GlobalParamstr());
    if (!CallParamstr().isEmpty()) CallParams.SetData(CallParamstr());
    WorkParams.Clear();
    // 3. The client objects on the server's host.
    const std::string host = GlobalParams.GetParam("Server").toText();
    cio_sm_file = std::make_unique<Tcio_sm_file>(host);
    cio_do_dossier_catalog = std::make_unique<Tcio_do_dossier_catalog>(host);
    cio_sm_datadic_desc = std::make_unique<Tcio_sm_datadic_desc>(host);
    cio_do_interior_catalog = std::make_unique<Tcio_do_interior_catalog>(host);
    cio_do_interior_inout_his = std::make_unique<Tcio_do_interior_inout_his>(host);
    newDossierRid_ = 0;
    // 4. The dialogs' lists from the data dictionary.
    dossierDialog_->FillValueLists();
    mergeDialog_->FillValueLists();
    fileDialog_->FillValueLists();
    outregDialog_->FillValueLists();
    // 5. The names the templates show; the history page and the reminder tree.
    report_->Company = qs(GlobalParams.GetParam("Company").toText());
    report_->OperatorName = qs(GlobalParams.GetParam("OprName").toText());
    prepareLending();
    // 6. The layouts, then the buttons of each grid.
    loadLayout(grd_do_dossier_catalog, kDossierLayout);
    dossier_SetButtonState();
    loadLayout(grd_do_interior_catalog, kFileLayout);
    file_SetButtonState();
    loadLayout(grd_do_interior_hint, kHintLayout);
    return true;
}

void Tfrm_do_dossier_catalog_mtn::loadLayout(TOVDBGrids* grid, const std::string& file) {
    Variant layout;
    if (OpenServerFile(GlobalParamstr(), file, layout)) grid->LoadLayout(layout);
}

void Tfrm_do_dossier_catalog_mtn::GetResultParamstr(Variant& result) {
    TOvParameters bag;
    bag.SetParam("newrid", Variant(newDossierRid_));
    result = bag.GetData();
}

void Tfrm_do_dossier_catalog_mtn::showEvent(QShowEvent* event) {
    TOvForm::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // Inside the desktop the window fills its frame, maximised.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->showMaximized();
    orvex::client::Guarded([this] { FormShow(); });
}

void Tfrm_do_dossier_catalog_mtn::FormShow() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // 1. The type tree, its root 所有 current, so every dossier shows.
    buildTypeTree();
    // 2. Dossiers; no dossier is current until one is picked.
    if (reload(grd_do_dossier_catalog)) {
        dossier_SetEdit();
        grd_do_dossier_catalog->setFocus(Qt::OtherFocusReason);
        dossier_SetButtonState();
    }
    // 3. Files.
    if (reload(grd_do_interior_catalog)) {
        applyFileFilter();
        file_SetEdit();
        file_SetButtonState();
    }
    // 4.
    recountTypes();
    // 5. The reminder page: its tree, its root's filter, its rows.
    buildHintTree();
    reloadHints();
}

bool Tfrm_do_dossier_catalog_mtn::reload(TOVDBGrids* grid) {
    grid->ClearColumnParams();
    Variant rows;
    if (!RunServerQuery(GlobalParamstr(), grid->_SQLStr().toStdString(), rows)) return false;
    grid->RebuildDataSet();
    grid->LoadRecords(rows);
    grid->set_RowIsEmpty(true);
    return true;
}

bool Tfrm_do_dossier_catalog_mtn::fetchRow(TOVDBGrids* grid, const char* macro, std::int32_t rid, Variant& rows) {
    grid->ClearColumnParams();
    grid->SetColumnParam(QLatin1String(macro), Variant(rid));
    return RunServerQuery(GlobalParamstr(), grid->_SQLStr().toStdString(), rows);
}

void Tfrm_do_dossier_catalog_mtn::appendRow(TOVDBGrids* grid, const char* macro, std::int32_t rid) {
    Variant rows;
    if (fetchRow(grid, macro, rid, rows)) grid->AppendRecords(rows);
}

bool Tfrm_do_dossier_catalog_mtn::holdsRow(TOVDBGrids* grid, const char* field, std::int32_t rid) {
    const bool filtered = grid->GetFiltered();
    grid->SetFiltered(false);
    const bool found = grid->Locate(QLatin1String(field), Variant(rid));
    grid->SetFiltered(filtered);
    return found;
}

void Tfrm_do_dossier_catalog_mtn::replaceRow(TOVDBGrids* grid, const char* macro, std::int32_t rid, int row) {
    Variant rows;
    if (fetchRow(grid, macro, rid, rows)) grid->ReplaceRecord(rows, row);
}

Variant Tfrm_do_dossier_catalog_mtn::dossierValue(const std::string& column) const {
    Variant value;
    grd_do_dossier_catalog->GetFieldValue(qs("do_dossier_catalog_" + column), value);
    return value;
}

Variant Tfrm_do_dossier_catalog_mtn::fileValue(const std::string& column) const {
    Variant value;
    grd_do_interior_catalog->GetFieldValue(qs("do_interior_catalog_" + column), value);
    return value;
}

// ---- The dossier grid ----

void Tfrm_do_dossier_catalog_mtn::dossier_SetRID() {
    const bool empty = grd_do_dossier_catalog->_RowIsEmpty();
    curDossierRid_ = empty ? 0 : dossierValue("rid").toInt32();
    // The file dialog files new files into the current dossier.
    fileDialog_->SetDossier(curDossierRid_, empty ? QString() : qs(dossierValue("name").toText()));
    applyFileFilter();
}

void Tfrm_do_dossier_catalog_mtn::applyFileFilter() {
    grd_do_interior_catalog->SetFilter(qs("do_interior_catalog_dossier = '" + std::to_string(curDossierRid_) + "'"));
    grd_do_interior_catalog->SetFiltered(true);
}

void Tfrm_do_dossier_catalog_mtn::dossier_SetEdit() {
    const bool empty = grd_do_dossier_catalog->_RowIsEmpty();
    for (TPlacedDialog* dialog : {static_cast<TPlacedDialog*>(dossierDialog_), static_cast<TPlacedDialog*>(mergeDialog_)})
        for (auto& edit : dialog->Edits()) {
            const std::string& column = edit.declaration().column;
            if (BagHasKey(CallParams, column)) continue;
            edit.clear();
            if (!empty) edit.setValue(dossierValue(column));
            else if (column == "dotype") edit.setValue(Variant(curTypePath_));
        }
    const std::string type = empty ? (curTypePath_.empty() ? std::string("所有") : curTypePath_)
                                   : dossierValue("dotype").toText();
    dossierDialog_->Label1->setText(qs("案卷分类:" + type));
}

void Tfrm_do_dossier_catalog_mtn::dossier_SetButtonState() {
    const bool row = !grd_do_dossier_catalog->_RowIsEmpty();
    for (const char* name : {"btn_update", "btn_delete", "btn_print", "btn_hb", "btn_fileadd"})
        Button(name)->setEnabled(row);
}

void Tfrm_do_dossier_catalog_mtn::dossier_OnDataScroll() {
    dossier_SetRID();
    dossier_SetButtonState();
}

// ---- The file grid ----

void Tfrm_do_dossier_catalog_mtn::file_SetEdit() {
    const bool empty = grd_do_interior_catalog->_RowIsEmpty();
    for (auto& edit : fileDialog_->Edits()) {
        const std::string& column = edit.declaration().column;
        if (BagHasKey(CallParams, column)) continue;
        edit.clear();
        if (!empty) edit.setValue(fileValue(column));
    }
}

void Tfrm_do_dossier_catalog_mtn::file_SetButtonState() {
    const bool row = !grd_do_interior_catalog->_RowIsEmpty();
    for (const char* name : {"btn_fileupdate", "btn_filedelete", "btn_fileprint", "btn_outreg", "btn_inreg", "btn_move"})
        Button(name)->setEnabled(row);
}

void Tfrm_do_dossier_catalog_mtn::file_SetFileNumber() {
    if (BagHasKey(CallParams, "fnumber")) return;
    curFileRid_ = grd_do_interior_catalog->_RowIsEmpty() ? 0 : fileValue("rid").toInt32();
    curFileNumber_ = grd_do_interior_catalog->_RowIsEmpty() ? std::string() : fileValue("fnumber").toText();
}

void Tfrm_do_dossier_catalog_mtn::file_OnDataScroll() {
    file_SetFileNumber();
    file_SetButtonState();
}

// ---- Dialog helpers ----

void Tfrm_do_dossier_catalog_mtn::editsToBag(TPlacedDialog* dialog, bool emptyAsText) {
    WorkParams = dialog->ReadEdits();
    if (emptyAsText) AddEmptiedEdits(dialog->Edits(), WorkParams);
}

void Tfrm_do_dossier_catalog_mtn::focusFirstEdit(TPlacedDialog* dialog) {
    if (dialog->isVisible()) dialog->FocusFirstEdit();
}

void Tfrm_do_dossier_catalog_mtn::showDialog(TPlacedDialog* dialog, const QString& caption,
                                             void (Tfrm_do_dossier_catalog_mtn::*ok)()) {
    dialog->setWindowTitle(caption);
    dialog->OkAction = [this, ok] { orvex::client::Guarded([this, ok] { (this->*ok)(); }); };
    dialog->ShowAction = [this, dialog] { focusFirstEdit(dialog); };
    dialog->ShowModal();
}

// ---- Dossiers ----

void Tfrm_do_dossier_catalog_mtn::btn_insertClick() {
    dossier_SetEdit();
    showDialog(dossierDialog_, QStringLiteral("[案卷立卷]"), &Tfrm_do_dossier_catalog_mtn::InsertDossier);
}

void Tfrm_do_dossier_catalog_mtn::InsertDossier() {
    if (!dossierDialog_->CheckEdits()) return;
    editsToBag(dossierDialog_, false);
    WorkParams.SetParam("dotype", Variant(curTypePath_));
    LastResult = cio_do_dossier_catalog->Insert(GlobalParamstr(), WorkParams.GetData(), rstno, rststr, rstrs);
    if (LastResult == 0) return;
    newDossierRid_ = ridOf(rstrs);
    appendRow(grd_do_dossier_catalog, "do_dossier_catalog_rid", newDossierRid_);
    grd_do_dossier_catalog->set_RowIsEmpty(true);
    recountTypes();
    dossier_SetEdit();
    dossier_SetButtonState();
    focusFirstEdit(dossierDialog_);
}

void Tfrm_do_dossier_catalog_mtn::btn_updateClick() {
    dossier_SetEdit();
    showDialog(dossierDialog_, QStringLiteral("[案卷属性]"), &Tfrm_do_dossier_catalog_mtn::UpdateDossier);
}

void Tfrm_do_dossier_catalog_mtn::UpdateDossier() {
    if (grd_do_dossier_catalog->_RowCount() == 0 || grd_do_dossier_catalog->_RowIsEmpty()) return;
    if (!dossierDialog_->CheckEdits()) return;
    dossier_SetRID();
    // The type is not sent: a dossier changes its type only on the type tree.
    editsToBag(dossierDialog_, true);
    const int row = grd_do_dossier_catalog->_row();
    LastResult =
        cio_do_dossier_catalog->Update(GlobalParamstr(), curDossierRid_, WorkParams.GetData(), rstno, rststr, rstrs);
    focusFirstEdit(dossierDialog_);
    if (LastResult == 0) return;
    replaceRow(grd_do_dossier_catalog, "do_dossier_catalog_rid", ridOf(rstrs) ? ridOf(rstrs) : curDossierRid_, row);
    recountTypes();
    dossier_SetEdit();
    dossier_SetButtonState();
    dossierDialog_->accept();
}

void Tfrm_do_dossier_catalog_mtn::btn_deleteClick() { destroyDossiers(Button("btn_delete")); }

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
    beginLong(grid, static_cast<int>(dossiers.size()));
    try {
        for (const auto& [rid, name] : dossiers) {
            setStatus(qs("正在销毁:[" + name + "]"));
            if (cio_do_dossier_catalog->Delete(GlobalParamstr(), rid, rstno, rststr, rstrs) == 0)
                throw std::runtime_error("案卷:[" + name + "]\r\n销毁失败");
            if (grid->Locate(QStringLiteral("do_dossier_catalog_rid"), Variant(rid))) grid->DeleteRecord(-1);
            stepLong();
        }
    } catch (...) {
        endLong(grid);
        // The dossiers destroyed before the failure have left the grid; the tree counts what is left.
        recountTypes();
        throw;
    }
    endLong(grid);
    grid->set_RowIsEmpty(true);
    recountTypes();
    dossier_SetEdit();
    dossier_SetButtonState();
}

void Tfrm_do_dossier_catalog_mtn::btn_hbClick() {
    dossier_SetEdit();
    showDialog(mergeDialog_, QStringLiteral("[案卷合并]"), &Tfrm_do_dossier_catalog_mtn::MergeDossiers);
}

void Tfrm_do_dossier_catalog_mtn::MergeDossiers() {
    TOVDBGrids* grid = grd_do_dossier_catalog;
    if (grid->_RowCount() == 0 || !mergeDialog_->CheckEdits()) return;
    editsToBag(mergeDialog_, false);
    const Variant target = WorkParams.GetData();
    mergeDialog_->hide();
    mergeDialog_->accept();
    letPaint();
    if (grid->_RowCount() == 0) return;
    setStatus(QStringLiteral("正在扫描案卷......"));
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
        setStatus(QStringLiteral("没有案卷需要合并"));
        utl_public::ShowMessageDlg("没有案卷需要合并, 请选择需要合并的案卷！", orvex::ui::mbOK,
                                   orvex::ui::DialogKind::mtInformation);
        // A merge leaves no status text behind, whatever its end.
        panels_[0]->clear();
        return;
    }
    beginLong(grid, count);
    bool targetTicked = false;
    Variant targetRows;
    try {
        if (cio_do_dossier_catalog->checkrow(GlobalParamstr(), target, rstno, rststr, rstrs) == 0) {
            grid->set_row(remembered);
            endLong(grid);
            return;
        }
        targetRows = rstrs;
        const std::int32_t targetRid = ridOf(targetRows);
        newDossierRid_ = targetRid;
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
            const std::int32_t rid = dossierValue("rid").toInt32();
            if (rid == targetRid) {
                targetTicked = true;
                ++row;
                continue;
            }
            const std::string name = dossierValue("name").toText();
            setStatus(qs("正在合并:[" + name + "]"));
            bag.SetParam("rid", Variant(rid));
            std::int32_t no = 0;
            std::string text;
            Variant result;
            if (cio_do_dossier_catalog->coali(GlobalParamstr(), bag.GetData(), no, text, result) == 0)
                throw std::runtime_error("案卷:[" + name + "]\r\n合并失败");
            // The row that follows the removed one takes its number.
            if (cio_do_dossier_catalog->Delete(GlobalParamstr(), rid, no, text, result) != 0) grid->DeleteRecord(-1);
            else ++row;
            stepLong();
        }
    } catch (...) {
        grid->set_row(remembered);
        endLong(grid);
        throw;
    }
    grid->set_row(remembered);
    endLong(grid);
    // A target that was not ticked is new, or a dossier the grid may already hold (under any type):
    // it is shown once.
    if (!targetTicked && !holdsRow(grid, "do_dossier_catalog_rid", ridOf(targetRows)))
        appendRow(grid, "do_dossier_catalog_rid", ridOf(targetRows));
    grid->set_RowIsEmpty(true);
    recountTypes();
    dossier_SetEdit();
    dossier_SetButtonState();
    // The moved files now belong to the target.
    if (reload(grd_do_interior_catalog)) {
        applyFileFilter();
        file_SetEdit();
        file_SetButtonState();
    }
}

// ---- Files ----

void Tfrm_do_dossier_catalog_mtn::btn_fileaddClick() {
    file_SetEdit();
    showDialog(fileDialog_, QStringLiteral("[文件组卷]"), &Tfrm_do_dossier_catalog_mtn::InsertFile);
}

void Tfrm_do_dossier_catalog_mtn::InsertFile() {
    if (!fileDialog_->CheckEdits()) return;
    const auto dossier = static_cast<std::int32_t>(fileDialog_->DossierRid());
    editsToBag(fileDialog_, false);
    WorkParams.SetParam("dossier", Variant(dossier));
    WorkParams.SetParam("finter", Variant(std::int32_t{0}));
    WorkParams.SetParam("fstate", Variant(std::string("未借")));
    WorkParams.SetParam("ftimes", Variant(std::int32_t{0}));
    LastResult = cio_do_interior_catalog->Insert(GlobalParamstr(), WorkParams.GetData(), rstno, rststr, rstrs);
    if (LastResult == 0) return;
    newFileRid_ = ridOf(rstrs);
    appendRow(grd_do_interior_catalog, "do_interior_catalog_rid", newFileRid_);
    grd_do_interior_catalog->set_RowIsEmpty(true);
    file_SetEdit();
    file_SetButtonState();
    focusFirstEdit(fileDialog_);
}

void Tfrm_do_dossier_catalog_mtn::btn_fileupdateClick() {
    file_SetEdit();
    showDialog(fileDialog_, QStringLiteral("[文件修改]"), &Tfrm_do_dossier_catalog_mtn::UpdateFile);
}

void Tfrm_do_dossier_catalog_mtn::UpdateFile() {
    TOVDBGrids* grid = grd_do_interior_catalog;
    if (grid->_RowCount() == 0 || grid->_RowIsEmpty() || !fileDialog_->CheckEdits()) return;
    const std::int32_t rid = fileValue("rid").toInt32();
    editsToBag(fileDialog_, true);
    const int row = grid->_row();
    LastResult = cio_do_interior_catalog->Update(GlobalParamstr(), rid, WorkParams.GetData(), rstno, rststr, rstrs);
    focusFirstEdit(fileDialog_);
    if (LastResult == 0) return;
    replaceRow(grid, "do_interior_catalog_rid", ridOf(rstrs) ? ridOf(rstrs) : rid, row);
    file_SetEdit();
    file_SetButtonState();
    fileDialog_->accept();
}

void Tfrm_do_dossier_catalog_mtn::btn_filedeleteClick() { deleteFiles(Button("btn_filedelete")); }

void Tfrm_do_dossier_catalog_mtn::deleteFiles(QWidget* sender) {
    if (!AfterHotkeyPress(sender)) return;
    TOVDBGrids* grid = grd_do_interior_catalog;
    if (grid->_RowCount() == 0 || grid->_RowIsEmpty()) return;
    if (utl_public::ShowMessageDlg("是否真的要删除所选文件?", orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) == orvex::ui::mrCancel)
        return;
    std::vector<orvex::RecordsetView::Bookmark> marks;
    for (int i = 0; i < grid->SelectedCount(); ++i) marks.push_back(grid->SelectedBookmark(i));
    if (marks.empty()) marks.push_back(grid->Bookmark());
    for (auto mark : marks) {
        if (!grid->GotoBookmark(mark)) continue;
        if (cio_do_interior_catalog->Delete(GlobalParamstr(), fileValue("rid").toInt32(), rstno, rststr, rstrs) == 0)
            return;
        grid->DeleteRecord(-1);
    }
    grid->set_RowIsEmpty(true);
    file_SetEdit();
    file_SetButtonState();
}

// ---- Printing, layouts, help ----

void Tfrm_do_dossier_catalog_mtn::btn_printClick() { printGrid(grd_do_dossier_catalog, "案卷一览表"); }
void Tfrm_do_dossier_catalog_mtn::btn_fileprintClick() { printGrid(grd_do_interior_catalog, "文件一览表"); }

void Tfrm_do_dossier_catalog_mtn::printGrid(TOVDBGrids* grid, const std::string& title) {
    Variant rows;
    grid->GetDataNode(rows);
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return;
    orvex::MemoryStream stream;
    if (!OpenServerFileToStream(GlobalParamstr(), "Console\\RunTimeData\\Report\\" + title + ".rept", stream)) return;
    report_->LoadFromMemoryStream(stream);
    if (TOvSecColumn* section = report_->Sections().FindSection(QStringLiteral("MastSec"))) section->SetRecordset(rows);
    report_->Title = qs(title);
    report_->ShowReport();
}

void Tfrm_do_dossier_catalog_mtn::saveLayout(TOVDBGrids* grid, const std::string& file) {
    Variant layout;
    grid->SaveLayout(layout);
    SaveServerFile(GlobalParamstr(), file, layout);
}

void Tfrm_do_dossier_catalog_mtn::btn_helpClick() {
    const std::filesystem::path page = orvex::client::HelpFolder(GlobalParams.GetParam("ClientPath").toText(),
                                                                 GlobalParams.GetParam("Product").toText()) /
                                       "frm_do_dossier_catalog_mtn.htm";
    orvex::client::ShellOpen(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

void Tfrm_do_dossier_catalog_mtn::btn_exitClick() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
}


void Tfrm_do_dossier_catalog_mtn::ts_filehintChange(int index) {
    if (index >= 0 && index < nb_filehint->count()) nb_filehint->setCurrentIndex(index);
    if (index == 1) orvex::client::Guarded([this] { refreshHistory(); });
}

// ---- Long runs ----

void Tfrm_do_dossier_catalog_mtn::setStatus(const QString& text) {
    panels_[0]->setText(text);
    letPaint();
}

void Tfrm_do_dossier_catalog_mtn::beginLong(TOVDBGrids* grid, int total) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setStatus(QStringLiteral("正在扫描案卷......"));
    grid->set_Refresh(false);
    grid->setEnabled(false);
    delete progress_;
    progress_ = new QProgressBar(panels_[3]);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, total);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setGeometry(panels_[3]->rect());
    progress_->show();
    ++progressBarsShown_;
    letPaint();
}

void Tfrm_do_dossier_catalog_mtn::stepLong() {
    if (progress_) progress_->setValue(progress_->value() + 1);
    letPaint();
}

void Tfrm_do_dossier_catalog_mtn::endLong(TOVDBGrids* grid) {
    grid->set_Refresh(true);
    grid->setEnabled(true);
    QApplication::restoreOverrideCursor();
    panels_[0]->clear();
    if (progress_) {
        progress_->setValue(0);
        delete progress_;
        progress_ = nullptr;
    }
}

// ---- Keys ----

void Tfrm_do_dossier_catalog_mtn::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Button("btn_exit")->click();
        return;
    }
    TOvForm::keyPressEvent(event);
}

void Tfrm_do_dossier_catalog_mtn::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        Button("btn_help")->click();
        return;
    }
    TOvForm::keyReleaseEvent(event);
}

bool Tfrm_do_dossier_catalog_mtn::eventFilter(QObject* watched, QEvent* event) {
    // The Delete key destroys dossiers or deletes files through the grids' _OnDelRecord alone,
    // once per keystroke.
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == grd_do_dossier_catalog) {
            dossier_SetRID();
            dossier_SetButtonState();
        } else if (watched == grd_do_interior_catalog) {
            file_SetFileNumber();
            file_SetButtonState();
        } else if (watched == tv_hinttype && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            orvex::client::Guarded([this] { tv_hinttypeClick(); });
        }
    } else if (event->type() == QEvent::Resize && watched == pnl_filter) {
        edt_check->setGeometry(58, 4, pnl_filter->width() - 62, 20);
    }
    return TOvForm::eventFilter(watched, event);
}
