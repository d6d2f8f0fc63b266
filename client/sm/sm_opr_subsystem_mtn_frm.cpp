#include "client/sm/sm_opr_subsystem_mtn_frm.h"

#include <map>
#include <string>

#include <QCoreApplication>
#include <QVBoxLayout>

#include "client/calls/cio_sm_opr_subsystem.h"
#include "client/calls/cio_sm_subsystem.h"
#include "client/controls/ovcheckboxtreeview.h"
#include "client/forms/application.h"
#include "client/forms/ovprogressbar.h"
#include "platform/recordset.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

const char* const kCaption = "人员 - 子系统维护";
const char* const kLoadFailed = "取数据集错误";
const char* const kGranting = "正在授权，请稍候...";
const char* const kRevoking = "正在取消授权，请稍候...";

enum : int { kUnchecked = 1, kChecked = 2 };

// True when candidate is node itself or lies below it.
bool isWithin(const TOvTreeNode* candidate, const TOvTreeNode* node) {
    for (const TOvTreeNode* n = candidate; n; n = n->Parent())
        if (n == node) return true;
    return false;
}

}  // namespace

Tfrm_sm_opr_subsystem_mtn::Tfrm_sm_opr_subsystem_mtn(QWidget* owner) : TOvForm(owner) {
    setObjectName(QStringLiteral("frm_sm_opr_subsystem_mtn"));
    setWindowTitle(QString::fromUtf8(kCaption));
    resize(360, 460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(Panel1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    tree_subsystem = new TOvCheckBoxTreeView(Panel1);
    tree_subsystem->setObjectName(QStringLiteral("tree_subsystem"));
    tree_subsystem->setHeaderHidden(true);
    tree_subsystem->setIndentation(19);
    tree_subsystem->setShowCount(false);
    tree_subsystem->OnStateClick = [this](std::uint8_t state, TOvTreeNode* node) {
        orvex::client::Guarded([&] { tree_subsystemStateClick(state, node); });
    };
    panelLayout->addWidget(tree_subsystem);
}

Tfrm_sm_opr_subsystem_mtn::~Tfrm_sm_opr_subsystem_mtn() = default;

void Tfrm_sm_opr_subsystem_mtn::SetOpr(int oprRid) { OprRid = oprRid; }

bool Tfrm_sm_opr_subsystem_mtn::InitForm() {
    GlobalParams.SetData(GlobalParamstr());
    CallParams.SetData(CallParamstr());
    const std::string server = GlobalParams.GetParam("Server").toText();
    cio_sm_subsystem = std::make_unique<Tcio_sm_subsystem>(server);
    cio_sm_opr_subsystem = std::make_unique<Tcio_sm_opr_subsystem>(server);
    NewRid = 0;
    CascadeChildren = true;
    if (LoadSubsystemTree() && LoadRights()) {
        tree_subsystem->SetDefaultCheckDraw(false);
        tree_subsystem->UncheckAll();
        ApplyRights(OprRid);
        // An ancestor's right the server refused to store is not shown as given.
        if (WalkRefused && LoadRights()) ShowStoredRights(OprRid);
    }
    return true;
}

void Tfrm_sm_opr_subsystem_mtn::GetResultParamstr(Variant& result) {
    TOvParameters answer;
    answer.SetParam("NewRid", Variant(NewRid));
    result = answer.GetData();
}

void Tfrm_sm_opr_subsystem_mtn::tree_subsystemStateClick(std::uint8_t state, TOvTreeNode* node) {
    ChangeRight(state, node);
}

bool Tfrm_sm_opr_subsystem_mtn::LoadSubsystemTree() {
    Variant rows;
    if (!QuerySubsystems(rows)) {
        utl_public::ShowMessageDlg(kLoadFailed, orvex::ui::mbOK, orvex::ui::DialogKind::mtError);
        return false;
    }
    if (tree_subsystem->NodeCount() > 0) tree_subsystem->clear();
    if (rows.isRecordset()) BuildTree(*rows.recordset());
    if (tree_subsystem->NodeCount() > 0) tree_subsystem->setCurrentItem(tree_subsystem->NodeAt(0));
    return true;
}

bool Tfrm_sm_opr_subsystem_mtn::QuerySubsystems(Variant& rows) {
    std::int32_t rstno = 0;
    std::string rststr;
    if (cio_sm_subsystem->QueryBlurBy(GlobalParams.GetData(), TOvParameters().GetData(), rstno, rststr, rows) != 1)
        return false;
    return rows.isRecordset();
}

// Two passes, so that a parent listed after its child still receives it: first a node for every
// row, then each node moves under the node of its pid. Rows come in orderno order and are placed
// in that order, so siblings keep it. A pid that names no listed row, or that would put a node
// below itself, leaves the node at the top.
void Tfrm_sm_opr_subsystem_mtn::BuildTree(const orvex::Recordset& rows) {
    const std::size_t ridField = rows.fieldIndex("rid");
    const std::size_t pidField = rows.fieldIndex("pid");
    const std::size_t nameField = rows.fieldIndex("name");
    std::map<std::int32_t, TOvTreeNode*> byRid;
    std::vector<TOvTreeNode*> nodes;
    for (std::size_t row = 0; row < rows.recordCount(); ++row) {
        const std::int32_t rid = rows.cell(row, ridField).toInt32();
        if (byRid.count(rid)) continue;
        TOvTreeNode* node = tree_subsystem->AddChild(nullptr, QString::fromStdString(rows.cell(row, nameField).toText()));
        node->SetRid(rid);
        node->SetPid(rows.cell(row, pidField).toInt32());
        node->SetState(kUnchecked);
        byRid[rid] = node;
        nodes.push_back(node);
    }
    for (TOvTreeNode* node : nodes) {
        if (node->GetPid() == 0) continue;
        const auto parent = byRid.find(node->GetPid());
        if (parent == byRid.end() || isWithin(parent->second, node)) continue;
        tree_subsystem->takeTopLevelItem(tree_subsystem->indexOfTopLevelItem(node));
        parent->second->addChild(node);
    }
    tree_subsystem->expandAll();
}

TOvTreeNode* Tfrm_sm_opr_subsystem_mtn::FindNodeByRid(std::int32_t rid) const {
    for (int i = 0; i < tree_subsystem->NodeCount(); ++i)
        if (TOvTreeNode* node = tree_subsystem->NodeAt(i); node->GetRid() == rid) return node;
    return nullptr;
}

bool Tfrm_sm_opr_subsystem_mtn::LoadRights() {
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rows;
    const bool done =
        cio_sm_opr_subsystem->QueryBlurBy(GlobalParams.GetData(), TOvParameters().GetData(), rstno, rststr, rows) == 1;
    RightsRows = done ? rows : Variant();
    return done;
}

void Tfrm_sm_opr_subsystem_mtn::ApplyRights(std::int32_t opr) {
    tree_subsystem->UncheckAll();
    if (RightsRows.isRecordset()) CheckGrantedNodes(opr);
}

void Tfrm_sm_opr_subsystem_mtn::CheckGrantedNodes(std::int32_t opr) {
    // The rows are read before any ancestor is stored, so a walk that stores rights reads no
    // row twice.
    const std::shared_ptr<orvex::Recordset> rows = RightsRows.recordset();
    const std::size_t oprField = rows->fieldIndex("opr");
    const std::size_t subsystemField = rows->fieldIndex("subsystemid");
    for (std::size_t row = 0; row < rows->recordCount(); ++row)
        if (rows->cell(row, oprField).toInt32() == opr) CheckSubsystemNode(rows->cell(row, subsystemField).toInt32());
}

void Tfrm_sm_opr_subsystem_mtn::CheckSubsystemNode(std::int32_t subsystemid) {
    TOvTreeNode* node = FindNodeByRid(subsystemid);
    if (!node) return;
    node->SetState(kChecked);
    GrantAncestors(node, nullptr);
}

void Tfrm_sm_opr_subsystem_mtn::GrantNode(TOvTreeNode* node, std::int32_t opr, TOvProgressForm* progress) {
    SetNodeRight(node, opr, progress, kChecked);
}

void Tfrm_sm_opr_subsystem_mtn::RevokeNode(TOvTreeNode* node, std::int32_t opr, TOvProgressForm* progress) {
    SetNodeRight(node, opr, progress, kUnchecked);
}

// One node granted (checked) or revoked (unchecked) on the server, then, while CascadeChildren,
// each child not yet in that state, depth first in child order.
void Tfrm_sm_opr_subsystem_mtn::SetNodeRight(TOvTreeNode* node, std::int32_t opr, TOvProgressForm* progress, int state) {
    // After a refusal the walk stops: the one message told why, and the tree is read again.
    if (WalkRefused) return;
    if (progress) {
        progress->SetProgressText(node->Text());
        QCoreApplication::processEvents();
    }
    node->SetState(state);
    WorkParams.Clear();
    WorkParams.SetParam("opr", Variant(opr));
    WorkParams.SetParam("subsystemid", Variant(node->GetRid()));
    if (!(state == kChecked ? InsertRight() : DeleteRight())) {
        WalkRefused = true;
        return;
    }
    if (!CascadeChildren) return;
    for (int i = 0; i < node->childCount(); ++i)
        if (node->Child(i)->State() != state) SetNodeRight(node->Child(i), opr, progress, state);
}

// Every unchecked ancestor is granted alone, without its other children.
void Tfrm_sm_opr_subsystem_mtn::GrantAncestors(TOvTreeNode* node, TOvProgressForm* progress) {
    if (WalkRefused) return;
    if (progress) progress->SetProgressText(node->Text());
    TOvTreeNode* parent = node->Parent();
    if (!parent) return;
    if (parent->State() != kChecked) {
        CascadeChildren = false;
        GrantNode(parent, OprRid, nullptr);
        CascadeChildren = true;
    }
    if (parent->Parent()) GrantAncestors(parent, progress);
}

bool Tfrm_sm_opr_subsystem_mtn::InsertRight() {
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rows;
    if (cio_sm_opr_subsystem->QueryMatchBy(GlobalParams.GetData(), WorkParams.GetData(), rstno, rststr, rows) != 1)
        return false;
    // Stored once per operator and subsystem: a right already there is granted.
    if (rows.isRecordset() && rows.recordset()->recordCount() > 0) return true;
    return cio_sm_opr_subsystem->Insert(GlobalParams.GetData(), WorkParams.GetData(), rstno, rststr, rows) == 1;
}

bool Tfrm_sm_opr_subsystem_mtn::DeleteRight() {
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rows;
    if (cio_sm_opr_subsystem->QueryMatchBy(GlobalParams.GetData(), WorkParams.GetData(), rstno, rststr, rows) != 1)
        return false;
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return true;
    const std::int32_t rid = rows.recordset()->cell(0, rows.recordset()->fieldIndex("rid")).toInt32();
    if (rid < 1) return true;
    return cio_sm_opr_subsystem->Delete(GlobalParams.GetData(), rid, rstno, rststr, rows) == 1;
}

void Tfrm_sm_opr_subsystem_mtn::ShowStoredRights(std::int32_t opr) {
    if (!RightsRows.isRecordset()) return;
    tree_subsystem->UncheckAll();
    const std::shared_ptr<orvex::Recordset> rows = RightsRows.recordset();
    const std::size_t oprField = rows->fieldIndex("opr");
    const std::size_t subsystemField = rows->fieldIndex("subsystemid");
    for (std::size_t row = 0; row < rows->recordCount(); ++row)
        if (rows->cell(row, oprField).toInt32() == opr)
            if (TOvTreeNode* node = FindNodeByRid(rows->cell(row, subsystemField).toInt32())) node->SetState(kChecked);
}

void Tfrm_sm_opr_subsystem_mtn::ChangeRight(std::uint8_t state, TOvTreeNode* node) {
    const auto progress = std::make_unique<TOvProgressForm>(nullptr);
    progress->ShowProgressBar(false);
    // A leaf is one or two calls: its window stays hidden.
    if (node->childCount() > 0) progress->show();
    WalkRefused = false;
    if (state == kUnchecked) {
        progress->SetHint(QString::fromUtf8(kRevoking));
        RevokeNode(node, OprRid, progress.get());
    } else if (state == kChecked) {
        progress->SetHint(QString::fromUtf8(kGranting));
        GrantNode(node, OprRid, progress.get());
        GrantAncestors(node, progress.get());
    } else {
        return;
    }
    // The tree shows what the server holds now, not what the click asked for: a refused grant or
    // revoke (its message has been shown) leaves no tick that is not stored, nor the other way.
    if (LoadRights()) ShowStoredRights(OprRid);
}
