// The dossier window's type tree and quick filter: the types of the dictionary "案卷分类" as a tree
// of paths ("A\X" is X below A) with the number of loaded dossiers of each type and its sub-types,
// the selection that filters the dossier grid, 案卷检索 that narrows it by a text, new and deleted
// types, and dossiers dragged from the grid onto a type. All filtering is the dossier grid's own
// filter over the rows it holds; nothing is asked of the server but the dictionary and the writes.
#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

#include "client/calls/cio_do_dossier_catalog.h"
#include "client/calls/cio_sm_datadic_desc.h"
#include "client/calls/ufo_datadic.h"
#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/ovedit.h"
#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "client/forms/application.h"
#include "client/grid/ovdbgrids.h"
#include "platform/codepage.h"
#include "platform/record_filter.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

const char* const kTypeField = "do_dossier_catalog_dotype";
const char* const kTypeDictionary = "案卷分类";
constexpr std::uint8_t kRootKind = 2;
constexpr std::uint8_t kTypeKind = 3;
// The escape character of the window's LIKE patterns: not the path separator "\", and no byte of
// a multi-byte character.
constexpr char kEscape = '!';

// A text inside a LIKE pattern with ESCAPE '!': its wildcards and the escape character itself are
// looked for as they stand.
std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '*' || c == kEscape) out += kEscape;
        out += c;
    }
    return out;
}

std::string like(const std::string& field, const std::string& pattern) {
    return field + " LIKE " + orvex::RecordFilter::quoted(pattern) + " ESCAPE '" + kEscape + "'";
}

// The dossiers of a type and of its sub-types: the type itself or a path below it, never a
// sibling that merely begins with the same characters ("A" does not take "AB").
std::string typePredicate(const std::string& code) {
    return std::string("(") + kTypeField + " = " + orvex::RecordFilter::quoted(code) + " OR " + like(kTypeField, literal(code) + "\\%") + ")";
}

// The names of a type path, blanks around each removed; empty names are no types.
QStringList segments(const QString& path) {
    QStringList names;
    for (const QString& part : path.split(QLatin1Char('\\'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

TOvTreeNode* childNamed(TOvTreeNode* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->Child(i)->BaseText().compare(name, Qt::CaseInsensitive) == 0) return parent->Child(i);
    return nullptr;
}

// A type node below a parent: its path is the parent's path and its own name.
TOvTreeNode* addTypeNode(TOvCheckBoxTreeView* tree, TOvTreeNode* parent, const QString& name, std::int32_t rid) {
    TOvTreeNode* node = tree->AddChild(parent, name);
    node->SetBaseText(name);
    node->path = parent->kind == kTypeKind ? parent->path + QLatin1Char('\\') + name : name;
    node->kind = kTypeKind;
    node->SetRid(rid);
    return node;
}

std::int32_t firstRid(const Variant& rows) {
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return 0;
    orvex::Recordset& set = *rows.recordset();
    set.first();
    return set.value("Rid").toInt32();
}

// Hands the drag events over the tree's viewport to the window's drag methods.
class TypeTreeDrops : public QObject {
public:
    TypeTreeDrops(Tfrm_do_dossier_catalog_mtn* window, TOvCheckBoxTreeView* tree, std::function<void()> leave)
        : QObject(tree), window_(window), tree_(tree), leave_(std::move(leave)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                const QPoint pos = drag->position().toPoint();
                bool taken = false;
                orvex::client::Guarded([&] {
                    if (event->type() == QEvent::DragMove) window_->DoTreeDragMove(tree_, watched, pos);
                    taken = window_->DoTreeDragOver(tree_, watched, pos, drag->source());
                });
                // The drag stays with the tree while it is the dossier grid's, so that moving on
                // to a type node after entering over the root or empty space is still seen.
                if (taken || (event->type() == QEvent::DragEnter && drag->source() == window_->DossierGrid())) {
                    drag->setDropAction(Qt::CopyAction);
                    drag->accept();
                } else {
                    drag->ignore();
                }
                return true;
            }
            case QEvent::DragLeave:
                leave_();
                return true;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const QPoint pos = drop->position().toPoint();
                // Copy: the grid that started the drag keeps its rows.
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                orvex::client::Guarded([&] { window_->DoTreeDragDrop(tree_, watched, pos, drop->source()); });
                return true;
            }
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    Tfrm_do_dossier_catalog_mtn* window_;
    TOvCheckBoxTreeView* tree_;
    std::function<void()> leave_;
};

}  // namespace

void Tfrm_do_dossier_catalog_mtn::buildTypeParts() {
    // The tree filters by the selected node; its nodes carry no check boxes.
    tv_dotype->setCheckBoxes(false);
    tv_dotype->setAcceptDrops(true);
    tv_dotype->viewport()->setAcceptDrops(true);
    tv_dotype->viewport()->installEventFilter(
        new TypeTreeDrops(this, tv_dotype, [this] { orvex::client::Guarded([this] { reselectCurrentType(); }); }));
    // A node becomes the current type however it was selected: a click, the arrow keys, or the
    // window itself after adding or deleting a type.
    connect(tv_dotype, &QTreeWidget::currentItemChanged, this,
            [this] { orvex::client::Guarded([this] { tv_dotypeClick(); }); });
    connect(tv_dotype, &QTreeWidget::itemClicked, this, [this] { orvex::client::Guarded([this] { tv_dotypeClick(); }); });

    pp_dotype = new QMenu(tv_dotype);
    pp_dotype->setObjectName(QStringLiteral("pp_dotype"));
    QAction* newsub = pp_dotype->addAction(QStringLiteral("新增子项"));
    newsub->setObjectName(QStringLiteral("pop_newsub"));
    connect(newsub, &QAction::triggered, this, [this] { orvex::client::Guarded([this] { pop_newsubClick(); }); });
    QAction* delsub = pp_dotype->addAction(QStringLiteral("删除分类"));
    delsub->setObjectName(QStringLiteral("pop_delsub"));
    connect(delsub, &QAction::triggered, this, [this] { orvex::client::Guarded([this] { pop_delsubClick(); }); });
    tv_dotype->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tv_dotype, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pp_dotype->popup(tv_dotype->viewport()->mapToGlobal(pos)); });

    connect(edt_check, &QLineEdit::textChanged, this, [this] { orvex::client::Guarded([this] { edt_checkChange(); }); });
}

// ---- The tree ----

void Tfrm_do_dossier_catalog_mtn::buildTypeTree() {
    {
        const QSignalBlocker quiet(tv_dotype);
        tv_dotype->clear();
        TOvTreeNode* root = tv_dotype->AddChild(nullptr, QStringLiteral("所有"));
        root->SetBaseText(QStringLiteral("所有"));
        root->kind = kRootKind;
        tv_dotype->TextSlots[0] = QLatin1String(kTypeField);
        tv_dotype->TextSlots[1] = QStringLiteral("dotype");
        tv_dotype->TextSlots[2] = QString::fromUtf8(kTypeDictionary);
        Variant items;
        if (GetDataDicItems(GlobalParamstr(), kTypeDictionary, items) && items.isRecordset()) {
            orvex::Recordset& rows = *items.recordset();
            const int nameField = rows.findField("Name");
            const int ridField = rows.findField("Rid");
            // The most used value first; a path's missing ancestors take the rid of the value
            // that makes them.
            for (std::size_t row = 0; nameField >= 0 && ridField >= 0 && row < rows.recordCount(); ++row) {
                TOvTreeNode* node = root;
                const std::int32_t rid = rows.cell(row, static_cast<std::size_t>(ridField)).toInt32();
                for (const QString& name :
                     segments(QString::fromStdString(rows.cell(row, static_cast<std::size_t>(nameField)).toText()))) {
                    TOvTreeNode* child = childNamed(node, name);
                    node = child ? child : addTypeNode(tv_dotype, node, name, rid);
                }
            }
        }
        tv_dotype->expandAll();
        tv_dotype->setCurrentItem(root);
    }
    tv_dotypeClick();
}

void Tfrm_do_dossier_catalog_mtn::recountTypes() {
    try {
        countTypes();
    } catch (...) {
        showCurrentNode();
        throw;
    }
    // The current node's caption carries its count: the status bar says the same as the tree.
    showCurrentNode();
}

void Tfrm_do_dossier_catalog_mtn::countTypes() {
    TOVDBGrids* grid = grd_do_dossier_catalog;
    const QString filter = grid->GetFilter();
    const bool filtered = grid->GetFiltered();
    const auto mark = grid->Bookmark();
    const bool onEmptyRow = grid->_RowIsEmpty();
    // Counting runs the grid through each type's filter; the window hears nothing of it, and the
    // grid comes back with its filter and its current row.
    const auto held = grid->HoldDataScroll();
    grid->set_Refresh(false);
    auto restore = [&] {
        grid->SetFilter(filter);
        grid->SetFiltered(filtered);
        if (mark != 0) grid->GotoBookmark(mark);
        if (onEmptyRow) grid->set_RowIsEmpty(true);
        grid->set_Refresh(true);
    };
    try {
        for (QTreeWidgetItemIterator it(tv_dotype); *it; ++it) {
            auto* node = static_cast<TOvTreeNode*>(*it);
            if (node->kind == kTypeKind) {
                grid->SetFilter(QString::fromStdString(typePredicate(node->path.toStdString())));
                grid->SetFiltered(true);
            } else {
                grid->SetFiltered(false);
            }
            node->SetCount(grid->_RowCount());
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

TOvTreeNode* Tfrm_do_dossier_catalog_mtn::currentTypeNode() const {
    const QString path = QString::fromStdString(curTypePath_);
    for (QTreeWidgetItemIterator it(tv_dotype); *it; ++it) {
        auto* node = static_cast<TOvTreeNode*>(*it);
        if (node->path == path && (node->kind == kTypeKind) == !path.isEmpty()) return node;
    }
    return nullptr;
}

void Tfrm_do_dossier_catalog_mtn::showCurrentNode() {
    if (const TOvTreeNode* node = currentTypeNode()) panels_[1]->setText(QStringLiteral("当前节点：") + node->Text());
}

void Tfrm_do_dossier_catalog_mtn::tv_dotypeClick() {
    TOvTreeNode* node = tv_dotype->Selected();
    if (!node) return;
    curTypePath_ = node->path.toStdString();
    panels_[1]->setText(QStringLiteral("当前节点：") + node->Text());
    TOVDBGrids* grid = grd_do_dossier_catalog;
    if (node->kind == kTypeKind) {
        grid->SetFilter(QString::fromStdString(typePredicate(curTypePath_)));
        grid->SetFiltered(true);
    } else {
        grid->SetFiltered(false);
        grid->SetFilter(QString());
    }
    curTypeFilter_ = grid->GetFilter().toStdString();
}

void Tfrm_do_dossier_catalog_mtn::reselectCurrentType() {
    if (TOvTreeNode* node = currentTypeNode()) {
        const QSignalBlocker quiet(tv_dotype);
        tv_dotype->setCurrentItem(node);
    }
}

// ---- The quick filter ----

void Tfrm_do_dossier_catalog_mtn::edt_checkChange() {
    const std::string text = edt_check->text().toStdString();
    TOVDBGrids* grid = grd_do_dossier_catalog;
    std::vector<std::string> terms;
    if (!text.empty())
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            const TColumnEh& column = *grid->Column(i);
            const std::string field = column.FieldName.toStdString();
            // The type column is left to the tree.
            if (!column.Visible || column.GetFieldText().isEmpty() || orvex::codepage::equalsIgnoreCase(field, kTypeField))
                continue;
            terms.push_back(like(field, "%" + literal(text) + "%"));
        }
    std::string filter;
    if (curTypeFilter_.empty()) {
        for (const std::string& term : terms) filter += (filter.empty() ? "" : " OR ") + term;
    } else if (terms.empty()) {
        filter = curTypeFilter_;
    } else {
        for (const std::string& term : terms) {
            if (!filter.empty()) filter += " OR ";
            filter += " (" + curTypeFilter_ + " AND " + term + ")";
        }
    }
    grid->SetFilter(QString::fromStdString(filter));
    grid->SetFiltered(true);
}

// ---- New and deleted types ----

void Tfrm_do_dossier_catalog_mtn::btn_dotypeClick() { pop_newsubClick(); }

void Tfrm_do_dossier_catalog_mtn::pop_newsubClick() {
    TOvTreeNode* node = tv_dotype->Selected();
    if (!node) return;
    std::string answer;
    if (!orvex::ui::uiService()->inputQuery("新增分类", "请输入分类名称:", answer) || answer.empty()) return;
    for (const QString& name : segments(QString::fromStdString(answer))) {
        if (TOvTreeNode* child = childNamed(node, name)) {
            node = child;
            tv_dotype->setCurrentItem(node);
            continue;
        }
        const QString full = node->kind == kTypeKind ? node->path + QLatin1Char('\\') + name : name;
        WorkParams().Clear();
        WorkParams().SetParam("datadictype", Variant(std::string(kTypeDictionary)));
        WorkParams().SetParam("name", Variant(full.toStdString()));
        LastResult = cio_sm_datadic_desc->Insert(GlobalParamstr(), WorkParams().GetData(), rstno, rststr, rstrs);
        if (LastResult == 0 || !rstrs.isRecordset() || rstrs.recordset()->recordCount() == 0) return;
        TOvTreeNode* child = addTypeNode(tv_dotype, node, name, firstRid(rstrs));
        child->SetCount(0);
        node->setExpanded(true);
        node = child;
        tv_dotype->setCurrentItem(node);
    }
    recountTypes();
}

void Tfrm_do_dossier_catalog_mtn::pop_delsubClick() {
    TOvTreeNode* node = tv_dotype->Selected();
    // The root 所有 is no type of the dictionary.
    if (!node || node->kind != kTypeKind) return;
    if (node->childCount() > 0) {
        utl_public::ShowMessageDlg("要删除的分类有子项,请先删除子项后再删除该分类!", orvex::ui::mbOK,
                                   orvex::ui::DialogKind::mtWarning);
        return;
    }
    if (utl_public::ShowMessageDlg("是否真的要删除所选分类?", orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) == orvex::ui::mrCancel)
        return;
    LastResult = cio_sm_datadic_desc->Delete(GlobalParamstr(), node->GetRid(), rstno, rststr, rstrs);
    if (LastResult == 0) return;
    // Its parent becomes the current type, so that the grid never filters by a type not shown.
    tv_dotype->setCurrentItem(node->Parent());
    delete node;
}

// ---- Dragging dossiers onto a type ----

bool Tfrm_do_dossier_catalog_mtn::DoTreeDragOver(TOvCheckBoxTreeView* tree, QObject*, const QPoint& pos,
                                                 QObject* source) {
    // Only the dossier grid's rows: the drop works on that grid's selection.
    if (source != grd_do_dossier_catalog) return false;
    TOvTreeNode* node = tree->NodeAtPoint(pos);
    if (!node || node->kind != kTypeKind) return false;
    const TOVDBGrids* grid = grd_do_dossier_catalog;
    if (grid->_RowCount() == 0 || grid->_RowIsEmpty()) return false;
    const QSignalBlocker quiet(tree);
    tree->setCurrentItem(node);
    return true;
}

void Tfrm_do_dossier_catalog_mtn::DoTreeDragMove(TOvCheckBoxTreeView* tree, QObject*, const QPoint& pos) {
    try {
        if (TOvTreeNode* node = tree->NodeAtPoint(pos)) {
            const QSignalBlocker quiet(tree);
            tree->setCurrentItem(node);
        }
    } catch (...) {
        // Showing where the drag is matters less than the drag itself.
    }
}

void Tfrm_do_dossier_catalog_mtn::DoTreeDragDrop(TOvCheckBoxTreeView* tree, QObject* sender, const QPoint& pos,
                                                 QObject* source) {
    if (!DoTreeDragOver(tree, sender, pos, source)) {
        reselectCurrentType();
        return;
    }
    reassignTypes(tree->NodeAtPoint(pos));
    recountTypes();
    // The grid still shows the current type; so does the tree again.
    reselectCurrentType();
}

void Tfrm_do_dossier_catalog_mtn::reassignTypes(TOvTreeNode* target) {
    TOVDBGrids* grid = grd_do_dossier_catalog;
    const std::string code = target->path.toStdString();
    // The dossiers the user dragged, named by bookmark before the filter goes off.
    std::vector<orvex::RecordsetView::Bookmark> marks;
    for (int i = 0; i < grid->SelectedCount(); ++i) marks.push_back(grid->SelectedBookmark(i));
    if (marks.empty()) marks.push_back(grid->Bookmark());
    const int panelWidth = panels_[2]->width();
    const int row = grid->_row();
    const bool filtered = grid->GetFiltered();
    grid->set_Refresh(false);
    grid->setEnabled(false);
    grid->SetFiltered(false);
    delete progress_;
    progress_ = new QProgressBar(panels_[3]);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, static_cast<int>(marks.size()));
    progress_->setTextVisible(false);
    progress_->setGeometry(panels_[3]->rect());
    progress_->show();
    ++progressBarsShown_;
    auto restore = [&] {
        grid->SetFiltered(filtered);
        grid->set_Refresh(true);
        if (row > 0 && row <= grid->_RowCount()) grid->set_row(row);
        grid->setEnabled(true);
        panels_[2]->setFixedWidth(panelWidth);
        panels_[1]->clear();
        delete progress_;
        progress_ = nullptr;
    };
    try {
        const int total = static_cast<int>(marks.size());
        for (int i = 1; i <= total; ++i) {
            panels_[1]->setText(QString::asprintf("正在更新分类,共 %d 条, 当前 %d 条.", total, i));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!grid->GotoBookmark(marks[static_cast<std::size_t>(i - 1)])) continue;
            DossierPart().SetRID();
            WorkParams().Clear();
            // The row's values as they are; an empty cell is left out, so the column keeps it.
            for (const char* column : {"name", "fnumber", "dotype", "hfyear", "htyear", "limter", "hposition", "descr"}) {
                const Variant value = DossierPart().FieldValue(column);
                if (!value.isNull() && !value.isEmpty()) WorkParams().SetParam(column, value);
            }
            WorkParams().SetParam("dotype", Variant(code));
            // A failure has been shown by the client object; the next dossier is tried.
            LastResult =
                cio_do_dossier_catalog->Update(GlobalParamstr(), CurrentDossierRid(), WorkParams().GetData(), rstno, rststr, rstrs);
            if (LastResult == 0) continue;
            grid->SetFieldValue(QLatin1String(kTypeField), Variant(code));
            progress_->setValue(i);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
