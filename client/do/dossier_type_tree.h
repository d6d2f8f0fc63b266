#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>

#include "platform/variant.h"

class LongRunProgress;
class QLabel;
class QMenu;
class QPoint;
class TablePart;
class Tcio_do_dossier_catalog;
class Tcio_sm_datadic_desc;
class TOVDBGrids;
class TOvCheckBoxTreeView;
class TOvEdit;
class TOvTreeNode;
class TPartsWindow;

// The dossier window's type tree and quick filter: the types of the dictionary "案卷分类" as a tree
// under the root 所有, each node counting the loaded dossiers of its type and its sub-types. The
// selected node filters the dossier grid, 案卷检索 narrows it further by a text searched for as
// typed, its menu adds and deletes types, and dossiers dragged onto a node take its type on the
// server. It owns the current type, the menu and the tree's and the search edit's behaviour; the
// window owns the widgets and lays them out. Two type names are one type when they differ only in
// the letter case of A to Z (sameTypeName): such names are one node, which shows the dossiers of
// every spelling the dictionary holds for it. Main thread only; a child of the window.
class DossierTypeTree : public QObject {
public:
    // The tree and the edit are the window's; dossiers is its dossier part; nodePanel is the status
    // panel that names the current node; the drop's loop shows its bar through progress.
    DossierTypeTree(TPartsWindow& window, TablePart& dossiers, TOvCheckBoxTreeView* tree, TOvEdit* search,
                    QLabel* nodePanel, LongRunProgress& progress);
    ~DossierTypeTree() override;

    // The client objects of the dictionary and of the dossiers, made by the window with its others.
    void SetClientObjects(std::unique_ptr<Tcio_sm_datadic_desc> dictionary, Tcio_do_dossier_catalog* dossiers);

    // The tree anew from the dictionary, its root current, so every dossier shows.
    void Build();
    // Counts the loaded dossiers of every node.
    void Count();
    // Counts again after dossiers or types changed, and names the current node with its new count
    // in the status bar.
    void Recount();

    // The type path of the current node: "" while the root 所有 is current.
    const std::string& CurrentPath() const { return curTypePath_; }
    // The dossier grid's filter the last selection set: "" for the root.
    const std::string& CurrentFilter() const { return curTypeFilter_; }
    QMenu* Menu() const { return menu_; }

    // Takes the tree's current node as the current type and filters the dossier grid to it.
    void Select();
    // Asks for a type name (segments joined by "\") and adds what is new below the current node.
    // A path another desk has stored since is shown with that desk's row, and the rest goes on.
    void AddTypes();
    // Deletes the current node's type when the dictionary holds no sub-type of it now, after
    // asking: every row the dictionary holds for its name then, whatever rid the tree read. A type
    // refused for its sub-types shows the sub-types the dictionary holds. A node whose name is gone
    // from the dictionary leaves the tree, deleted here or elsewhere.
    void DeleteType();

    // The drag of dossiers onto the tree; pos is in the tree's viewport, source is what is dragged.
    // Over: whether a drop there is taken (the node under pos is then shown selected). Move: shows
    // the node under pos selected. Drop: every selected dossier takes the node's type, then the
    // tree counts again.
    bool DragOver(TOvCheckBoxTreeView* tree, const QPoint& pos, QObject* source);
    void DragMove(TOvCheckBoxTreeView* tree, const QPoint& pos);
    void DragDrop(TOvCheckBoxTreeView* tree, const QPoint& pos, QObject* source);
    // Shows the node of the current type selected again, without filtering anew.
    void ReselectCurrent();

private:
    TOVDBGrids* grid() const;
    // The node of the current type path (the root for ""); nullptr when the tree has none.
    TOvTreeNode* currentNode() const;
    // Status panel 1: "当前节点：" and the current type's caption with its count.
    void showCurrentNode();
    void searchChanged();
    void reassignTypes(TOvTreeNode* target);

    // A row of the dictionary: the type path's names and the row's rid.
    struct StoredType {
        QStringList names;
        std::int32_t rid = 0;
    };
    // A new dictionary row of the type path, or the row the dictionary holds for it already
    // (stored by another desk since, perhaps in another letter case); nullopt when refused
    // otherwise or unread (told once).
    std::optional<StoredType> storeType(const QString& path);
    // The dictionary's types as the database holds them now, in the order it gives them; nullopt
    // when they could not be read (told once).
    std::optional<std::vector<StoredType>> storedTypes() const;
    // The first row of a type path, as the tree is built: rid 0 when there is none.
    std::optional<StoredType> storedRow(const QString& path) const;
    // The nodes of the types, the current node untouched; the spellings of every node's path.
    void fill(const std::vector<StoredType>& types);
    // The tree anew from the types, the node of the path current (or its nearest ancestor shown),
    // the grid filtered to it and every node counted.
    void showStored(const std::vector<StoredType>& types, const QString& path);
    // The node of a type path by sameTypeName; nullptr when the tree shows none.
    TOvTreeNode* nodeOf(const QString& path) const;
    // The dossier grid's filter for a type path: the dossiers of every spelling of it the
    // dictionary held when the tree was read or took a new type, or a loaded dossier holds, and
    // of their sub-types.
    std::string predicateOf(const QString& path) const;
    // The spellings of the types the loaded dossiers hold, read from every row the grid holds
    // (its filter aside), by sameTypeName: a dossier keeps the spelling it was stored with, which
    // the dictionary may no longer hold.
    void learnLoadedSpellings();

    TPartsWindow& window_;
    TablePart& dossiers_;
    TOvCheckBoxTreeView* tree_;
    TOvEdit* search_;
    QLabel* nodePanel_;
    LongRunProgress& progress_;
    QMenu* menu_ = nullptr;
    std::unique_ptr<Tcio_sm_datadic_desc> dictionary_;
    Tcio_do_dossier_catalog* dossierObject_ = nullptr;
    std::string curTypePath_;
    std::string curTypeFilter_;
    // The spellings of each type path the dictionary holds, by the path's folded key.
    std::map<std::string, std::set<QString>> spellings_;
    // The same of the loaded dossiers' types, as they were last counted or filtered.
    std::map<std::string, std::set<QString>> loadedSpellings_;
    // The outputs of the last server call.
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
    int LastResult = 0;
};
