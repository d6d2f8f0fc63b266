// The types are paths ("A\X" is X below A). All filtering is the dossier grid's own filter over the
// rows it holds; nothing is asked of the server but the dictionary and the writes.
#include "client/do/dossier_type_tree.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

#include "client/calls/cio_do_dossier_catalog.h"
#include "client/calls/cio_sm_datadic_desc.h"
#include "client/calls/ufo_datadic.h"
#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/ovedit.h"
#include "client/do/long_run_progress.h"
#include "client/forms/application.h"
#include "client/grid/ovdbgrids.h"
#include "client/windows/parts_window.h"
#include "client/windows/table_part.h"
#include "platform/codepage.h"
#include "platform/record_filter.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

const char* const kTypeField = "do_dossier_catalog_dotype";
const char* const kTypeDictionary = "案卷分类";
const char* const kHasSubTypes = "要删除的分类有子项,请先删除子项后再删除该分类!";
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

// Two type names are one type when they differ only in the letter case of A to Z ("E" and "e"),
// as the dictionary's key of the dossier types and the server's recorder judge them; any other
// character compares as it stands. Every name typed, read or shown is matched by this rule.
bool sameTypeName(const QString& one, const QString& other) {
    return orvex::codepage::equalsIgnoreCase(one.toStdString(), other.toStdString());
}

// A type path's key under that rule: its names joined, A to Z lower-cased.
std::string typeKey(const QStringList& names) {
    return orvex::codepage::asciiLower(names.join(QLatin1Char('\\')).toStdString());
}

bool samePath(const QStringList& one, const QStringList& other) { return typeKey(one) == typeKey(other); }

TOvTreeNode* childNamed(TOvTreeNode* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (sameTypeName(parent->Child(i)->BaseText(), name)) return parent->Child(i);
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

// Hands the drag events over the tree's viewport to the type tree's drag methods.
class TypeTreeDrops : public QObject {
public:
    TypeTreeDrops(DossierTypeTree* types, TOvCheckBoxTreeView* tree, const TOVDBGrids* dossierGrid)
        : QObject(tree), types_(types), tree_(tree), dossierGrid_(dossierGrid) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                const QPoint pos = drag->position().toPoint();
                bool taken = false;
                orvex::client::Guarded([&] {
                    if (event->type() == QEvent::DragMove) types_->DragMove(tree_, pos);
                    taken = types_->DragOver(tree_, pos, drag->source());
                });
                // The drag stays with the tree while it is the dossier grid's, so that moving on
                // to a type node after entering over the root or empty space is still seen.
                if (taken || (event->type() == QEvent::DragEnter && drag->source() == dossierGrid_)) {
                    drag->setDropAction(Qt::CopyAction);
                    drag->accept();
                } else {
                    drag->ignore();
                }
                return true;
            }
            case QEvent::DragLeave:
                orvex::client::Guarded([this] { types_->ReselectCurrent(); });
                return true;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const QPoint pos = drop->position().toPoint();
                // Copy: the grid that started the drag keeps its rows.
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                orvex::client::Guarded([&] { types_->DragDrop(tree_, pos, drop->source()); });
                return true;
            }
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    DossierTypeTree* types_;
    TOvCheckBoxTreeView* tree_;
    const TOVDBGrids* dossierGrid_;
};

}  // namespace

DossierTypeTree::DossierTypeTree(TPartsWindow& window, TablePart& dossiers, TOvCheckBoxTreeView* tree, TOvEdit* search,
                                 QLabel* nodePanel, LongRunProgress& progress)
    : QObject(&window), window_(window), dossiers_(dossiers), tree_(tree), search_(search), nodePanel_(nodePanel),
      progress_(progress) {
    // The tree filters by the selected node; its nodes carry no check boxes.
    tree_->setCheckBoxes(false);
    tree_->setAcceptDrops(true);
    tree_->viewport()->setAcceptDrops(true);
    tree_->viewport()->installEventFilter(new TypeTreeDrops(this, tree_, grid()));
    // A node becomes the current type however it was selected: a click, the arrow keys, or the
    // window itself after adding or deleting a type.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { orvex::client::Guarded([this] { Select(); }); });
    connect(tree_, &QTreeWidget::itemClicked, this, [this] { orvex::client::Guarded([this] { Select(); }); });

    menu_ = new QMenu(tree_);
    menu_->setObjectName(QStringLiteral("pp_dotype"));
    QAction* newsub = menu_->addAction(QStringLiteral("新增子项"));
    newsub->setObjectName(QStringLiteral("pop_newsub"));
    connect(newsub, &QAction::triggered, this, [this] { orvex::client::Guarded([this] { AddTypes(); }); });
    QAction* delsub = menu_->addAction(QStringLiteral("删除分类"));
    delsub->setObjectName(QStringLiteral("pop_delsub"));
    connect(delsub, &QAction::triggered, this, [this] { orvex::client::Guarded([this] { DeleteType(); }); });
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(tree_->viewport()->mapToGlobal(pos)); });

    connect(search_, &QLineEdit::textChanged, this, [this] { orvex::client::Guarded([this] { searchChanged(); }); });
}

DossierTypeTree::~DossierTypeTree() = default;

void DossierTypeTree::SetClientObjects(std::unique_ptr<Tcio_sm_datadic_desc> dictionary, Tcio_do_dossier_catalog* dossiers) {
    dictionary_ = std::move(dictionary);
    dossierObject_ = dossiers;
}

TOVDBGrids* DossierTypeTree::grid() const { return dossiers_.Grid(); }

// ---- The tree ----

void DossierTypeTree::Build() {
    const auto types = storedTypes();
    {
        const QSignalBlocker quiet(tree_);
        fill(types ? *types : std::vector<StoredType>{});
        tree_->setCurrentItem(tree_->topLevelItem(0));
    }
    Select();
}

void DossierTypeTree::fill(const std::vector<StoredType>& types) {
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    spellings_.clear();
    TOvTreeNode* root = tree_->AddChild(nullptr, QStringLiteral("所有"));
    root->SetBaseText(QStringLiteral("所有"));
    root->kind = kRootKind;
    tree_->TextSlots[0] = QLatin1String(kTypeField);
    tree_->TextSlots[1] = QStringLiteral("dotype");
    tree_->TextSlots[2] = QString::fromUtf8(kTypeDictionary);
    // The most used value first; a path's missing ancestors carry no row (rid 0) until their own
    // value comes, whose rid they then carry: deleting a node deletes its own row, whatever order
    // the values came in, and a node without one has none to delete. A name stored in two letter
    // cases is one node, named as the first row spells it.
    std::set<const TOvTreeNode*> ownRow;
    for (const StoredType& type : types) {
        TOvTreeNode* node = root;
        for (qsizetype i = 0; i < type.names.size(); ++i) {
            TOvTreeNode* child = childNamed(node, type.names[i]);
            node = child ? child : addTypeNode(tree_, node, type.names[i], 0);
            const QStringList prefix = type.names.mid(0, i + 1);
            spellings_[typeKey(prefix)].insert(prefix.join(QLatin1Char('\\')));
        }
        if (node != root && ownRow.insert(node).second) node->SetRid(type.rid);
    }
    tree_->expandAll();
}

void DossierTypeTree::showStored(const std::vector<StoredType>& types, const QString& path) {
    {
        const QSignalBlocker quiet(tree_);
        fill(types);
        TOvTreeNode* node = nullptr;
        for (QStringList names = segments(path); !node && !names.isEmpty(); names.removeLast())
            node = nodeOf(names.join(QLatin1Char('\\')));
        tree_->setCurrentItem(node ? node : static_cast<TOvTreeNode*>(tree_->topLevelItem(0)));
    }
    Select();
    Recount();
}

TOvTreeNode* DossierTypeTree::nodeOf(const QString& path) const {
    const QStringList wanted = segments(path);
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        auto* node = static_cast<TOvTreeNode*>(*it);
        if (node->kind == kTypeKind && samePath(segments(node->path), wanted)) return node;
    }
    return nullptr;
}

std::string DossierTypeTree::predicateOf(const QString& path) const {
    std::set<QString> spelt{path};
    const std::string key = typeKey(segments(path));
    for (const auto* known : {&spellings_, &loadedSpellings_})
        if (const auto it = known->find(key); it != known->end()) spelt.insert(it->second.begin(), it->second.end());
    std::string predicate;
    for (const QString& spelling : spelt)
        predicate += (predicate.empty() ? "" : " OR ") + typePredicate(spelling.toStdString());
    return spelt.size() == 1 ? predicate : "(" + predicate + ")";
}

void DossierTypeTree::learnLoadedSpellings() {
    TOVDBGrids* grid = this->grid();
    Variant all;
    {
        const auto held = grid->HoldDataScroll();
        const bool filtered = grid->GetFiltered();
        grid->SetFiltered(false);
        grid->GetDataNode(all);
        grid->SetFiltered(filtered);
    }
    loadedSpellings_.clear();
    if (!all.isRecordset()) return;
    const orvex::Recordset& rows = *all.recordset();
    const int field = rows.fieldIndex(kTypeField);
    if (field < 0) return;
    std::set<QString> types;
    for (std::size_t row = 0; row < rows.recordCount(); ++row) types.insert(QString::fromStdString(rows.cell(row, field).toText()));
    // Every leading part of a stored path is a spelling of its node: "e\X" also shows under E.
    for (const QString& type : types) {
        const QStringList parts = type.split(QLatin1Char('\\'));
        for (qsizetype n = 1; n <= parts.size(); ++n) {
            const QString prefix = parts.mid(0, n).join(QLatin1Char('\\'));
            if (const QStringList names = segments(prefix); !names.isEmpty()) loadedSpellings_[typeKey(names)].insert(prefix);
        }
    }
}

void DossierTypeTree::Recount() {
    try {
        Count();
    } catch (...) {
        showCurrentNode();
        throw;
    }
    // The current node's caption carries its count: the status bar says the same as the tree.
    showCurrentNode();
}

void DossierTypeTree::Count() {
    TOVDBGrids* grid = this->grid();
    const QString filter = grid->GetFilter();
    const bool filtered = grid->GetFiltered();
    const auto mark = grid->Bookmark();
    const bool onEmptyRow = grid->_RowIsEmpty();
    learnLoadedSpellings();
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
        for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
            auto* node = static_cast<TOvTreeNode*>(*it);
            if (node->kind == kTypeKind) {
                grid->SetFilter(QString::fromStdString(predicateOf(node->path)));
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

TOvTreeNode* DossierTypeTree::currentNode() const {
    const QString path = QString::fromStdString(curTypePath_);
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        auto* node = static_cast<TOvTreeNode*>(*it);
        if (node->path == path && (node->kind == kTypeKind) == !path.isEmpty()) return node;
    }
    return nullptr;
}

void DossierTypeTree::showCurrentNode() {
    if (const TOvTreeNode* node = currentNode()) nodePanel_->setText(QStringLiteral("当前节点：") + node->Text());
}

void DossierTypeTree::Select() {
    TOvTreeNode* node = tree_->Selected();
    if (!node) return;
    curTypePath_ = node->path.toStdString();
    nodePanel_->setText(QStringLiteral("当前节点：") + node->Text());
    TOVDBGrids* grid = this->grid();
    if (node->kind == kTypeKind) {
        learnLoadedSpellings();
        grid->SetFilter(QString::fromStdString(predicateOf(node->path)));
        grid->SetFiltered(true);
    } else {
        grid->SetFiltered(false);
        grid->SetFilter(QString());
    }
    curTypeFilter_ = grid->GetFilter().toStdString();
}

void DossierTypeTree::ReselectCurrent() {
    if (TOvTreeNode* node = currentNode()) {
        const QSignalBlocker quiet(tree_);
        tree_->setCurrentItem(node);
    }
}

// ---- The quick filter ----

void DossierTypeTree::searchChanged() {
    const std::string text = search_->text().toStdString();
    TOVDBGrids* grid = this->grid();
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

void DossierTypeTree::AddTypes() {
    TOvTreeNode* node = tree_->Selected();
    if (!node) return;
    std::string answer;
    if (!orvex::ui::uiService()->inputQuery("新增分类", "请输入分类名称:", answer) || answer.empty()) return;
    for (const QString& name : segments(QString::fromStdString(answer))) {
        TOvTreeNode* child = childNamed(node, name);
        // A type shown only as the parent of others has no row of its own: named, it gets one.
        if (!child || child->GetRid() == 0) {
            const QString full = child ? child->path : (node->kind == kTypeKind ? node->path + QLatin1Char('\\') + name : name);
            const std::optional<StoredType> stored = storeType(full);
            if (!stored) return;
            for (qsizetype i = 0; i < stored->names.size(); ++i) {
                const QStringList prefix = stored->names.mid(0, i + 1);
                spellings_[typeKey(prefix)].insert(prefix.join(QLatin1Char('\\')));
            }
            if (!child) {
                // Named as the dictionary spells it.
                child = addTypeNode(tree_, node, stored->names.isEmpty() ? name : stored->names.last(), stored->rid);
                child->SetCount(0);
                node->setExpanded(true);
            }
            child->SetRid(stored->rid);
        }
        node = child;
        tree_->setCurrentItem(node);
    }
    Recount();
}

std::optional<DossierTypeTree::StoredType> DossierTypeTree::storeType(const QString& path) {
    // A name the dictionary holds already, in whatever letter case, is that type: nothing is
    // stored, also where the database's key would not refuse the second spelling.
    std::optional<StoredType> stored = storedRow(path);
    if (!stored || stored->rid != 0) return stored;
    TOvParameters& work = window_.WorkParams();
    work.Clear();
    work.SetParam("datadictype", Variant(std::string(kTypeDictionary)));
    work.SetParam("name", Variant(path.toStdString()));
    LastResult = dictionary_->InsertUntold(window_.GlobalParamstr(), work.GetData(), rstno, rststr, rstrs);
    if (LastResult != 0) return StoredType{segments(path), firstRid(rstrs)};
    // Refused: a path another desk has stored since is the type asked for, and the node stands
    // for that desk's row; any other refusal is told.
    stored = storedRow(path);
    if (stored && stored->rid == 0) {
        orvex::client::showFailure(rststr);
        return std::nullopt;
    }
    return stored;
}

void DossierTypeTree::DeleteType() {
    TOvTreeNode* node = tree_->Selected();
    if (!node) return;
    // The root 所有 is no type of the dictionary: nothing to delete, and with types below it it is
    // refused with the words of a type that has sub-types.
    if (node->kind != kTypeKind) {
        if (node->childCount() > 0)
            utl_public::ShowMessageDlg(kHasSubTypes, orvex::ui::mbOK, orvex::ui::DialogKind::mtWarning);
        return;
    }
    // The sub-types are those the dictionary holds now, not those the tree read: refused, the
    // tree shows them.
    const QString path = node->path;
    const auto before = storedTypes();
    if (!before) return;
    const QStringList names = segments(path);
    for (const StoredType& type : *before)
        if (type.names.size() > names.size() && samePath(type.names.mid(0, names.size()), names)) {
            utl_public::ShowMessageDlg(kHasSubTypes, orvex::ui::mbOK, orvex::ui::DialogKind::mtWarning);
            showStored(*before, path);
            return;
        }
    if (utl_public::ShowMessageDlg("是否真的要删除所选分类?", orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) == orvex::ui::mrCancel)
        return;
    // Judged by name on the rows the dictionary holds once the clerk said yes: every spelling of
    // the type goes, stored under whatever rid. The node's own row, gone from them, is asked for
    // anyway while no other name holds it, so the server says it is gone.
    const auto now = storedTypes();
    if (!now) return;
    std::vector<std::int32_t> rows;
    bool ridRenamed = false;
    for (const StoredType& type : *now) {
        if (samePath(type.names, names)) rows.push_back(type.rid);
        else if (type.rid == node->GetRid()) ridRenamed = true;
    }
    if (rows.empty() && node->GetRid() != 0 && !ridRenamed) rows.push_back(node->GetRid());
    for (std::int32_t rid : rows)
        if ((LastResult = dictionary_->Delete(window_.GlobalParamstr(), rid, rstno, rststr, rstrs)) == 0) {
            // Refused (the server has said why): the tree shows what the dictionary holds now,
            // and a type gone from it, deleted here or elsewhere, leaves it.
            if (const auto after = storedTypes()) showStored(*after, path);
            return;
        }
    if (ridRenamed) {
        // Another desk renamed the type: nothing of its name is left to delete, and the tree
        // shows the dictionary.
        showStored(*now, path);
        return;
    }
    // Its parent becomes the current type, so that the grid never filters by a type not shown.
    tree_->setCurrentItem(node->Parent());
    delete node;
}

std::optional<std::vector<DossierTypeTree::StoredType>> DossierTypeTree::storedTypes() const {
    Variant items;
    if (!GetDataDicItems(window_.GlobalParamstr(), kTypeDictionary, items)) return std::nullopt;
    std::vector<StoredType> types;
    if (!items.isRecordset()) return types;
    orvex::Recordset& rows = *items.recordset();
    const int nameField = rows.findField("Name");
    const int ridField = rows.findField("Rid");
    for (std::size_t row = 0; nameField >= 0 && ridField >= 0 && row < rows.recordCount(); ++row)
        types.push_back({segments(QString::fromStdString(rows.cell(row, static_cast<std::size_t>(nameField)).toText())),
                         rows.cell(row, static_cast<std::size_t>(ridField)).toInt32()});
    return types;
}

std::optional<DossierTypeTree::StoredType> DossierTypeTree::storedRow(const QString& path) const {
    const auto types = storedTypes();
    if (!types) return std::nullopt;
    // The first row of the path, as Build gives its node the first.
    const QStringList wanted = segments(path);
    for (const StoredType& type : *types)
        if (samePath(type.names, wanted)) return type;
    return StoredType{wanted, 0};
}

// ---- Dragging dossiers onto a type ----

bool DossierTypeTree::DragOver(TOvCheckBoxTreeView* tree, const QPoint& pos, QObject* source) {
    // Only the dossier grid's rows: the drop works on that grid's selection.
    const TOVDBGrids* grid = this->grid();
    if (source != grid) return false;
    TOvTreeNode* node = tree->NodeAtPoint(pos);
    if (!node || node->kind != kTypeKind) return false;
    if (grid->_RowCount() == 0 || grid->_RowIsEmpty()) return false;
    const QSignalBlocker quiet(tree);
    tree->setCurrentItem(node);
    return true;
}

void DossierTypeTree::DragMove(TOvCheckBoxTreeView* tree, const QPoint& pos) {
    try {
        if (TOvTreeNode* node = tree->NodeAtPoint(pos)) {
            const QSignalBlocker quiet(tree);
            tree->setCurrentItem(node);
        }
    } catch (...) {
        // Showing where the drag is matters less than the drag itself.
    }
}

void DossierTypeTree::DragDrop(TOvCheckBoxTreeView* tree, const QPoint& pos, QObject* source) {
    if (!DragOver(tree, pos, source)) {
        ReselectCurrent();
        return;
    }
    reassignTypes(tree->NodeAtPoint(pos));
    Recount();
    // The grid still shows the current type; so does the tree again.
    ReselectCurrent();
}

void DossierTypeTree::reassignTypes(TOvTreeNode* target) {
    TOVDBGrids* grid = this->grid();
    const std::string code = target->path.toStdString();
    // The dossiers the user dragged, named by bookmark before the filter goes off.
    std::vector<orvex::RecordsetView::Bookmark> marks;
    for (int i = 0; i < grid->SelectedCount(); ++i) marks.push_back(grid->SelectedBookmark(i));
    if (marks.empty()) marks.push_back(grid->Bookmark());
    const int row = grid->_row();
    const bool filtered = grid->GetFiltered();
    grid->set_Refresh(false);
    grid->setEnabled(false);
    grid->SetFiltered(false);
    progress_.ShowBar(static_cast<int>(marks.size()));
    auto restore = [&] {
        grid->SetFiltered(filtered);
        grid->set_Refresh(true);
        if (row > 0 && row <= grid->_RowCount()) grid->set_row(row);
        grid->setEnabled(true);
        nodePanel_->clear();
        progress_.RemoveBar();
    };
    TOvParameters& work = window_.WorkParams();
    try {
        const int total = static_cast<int>(marks.size());
        for (int i = 1; i <= total; ++i) {
            nodePanel_->setText(QString::asprintf("正在更新分类,共 %d 条, 当前 %d 条.", total, i));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!grid->GotoBookmark(marks[static_cast<std::size_t>(i - 1)])) continue;
            dossiers_.SetRID();
            work.Clear();
            // The drag changes the type and nothing else, and only while the database holds the
            // type the row showed.
            work.SetParam("dotype", Variant(code));
            dossiers_.SetRowAsRead(work, {"dotype"});
            LastResult =
                dossierObject_->UpdateUntold(window_.GlobalParamstr(), dossiers_.CurRid(), work.GetData(), rstno, rststr, rstrs);
            // The row as stored: another desk's changes beside the new type, or what the refusal
            // was for (a dossier destroyed meanwhile leaves the grid); then the refusal is told,
            // and the next dossier is tried.
            dossiers_.ShowStoredRow();
            if (LastResult == 0) {
                if (!rststr.empty()) {
                    // Told over the grid as it filters and paints its rows, the loop's frame then back.
                    grid->SetFiltered(filtered);
                    grid->set_Refresh(true);
                    orvex::client::showFailure(rststr);
                    grid->set_Refresh(false);
                    grid->SetFiltered(false);
                }
                continue;
            }
            progress_.SetBar(i);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
