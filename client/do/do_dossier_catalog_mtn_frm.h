#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QPointer>
#include <QRect>

#include "client/do/do_dossier_dialogs.h"
#include "client/do/do_interior_dialogs.h"
#include "client/windows/parts_window.h"
#include "platform/variant.h"

class QLabel;
class QMenu;
class QPoint;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QWidget;
class Tcio_do_dossier_catalog;
class Tcio_do_interior_catalog;
class Tcio_do_interior_inout_his;
class Tcio_sm_datadic_desc;
class Tcio_sm_file;
class TOVDBGrids;
class TOvCheckBoxTreeView;
class TOvEdit;
class TOvReport;
class TOvStatus;
class TOvTreeNode;

// The archive clerk's window, a window of two linked table parts: the dossiers above (the master
// part) and the files of the current dossier below (the detail part: the file grid holds every
// file and shows the current dossier's through its filter). Adding, editing, the file delete
// loop, printing the lists, layout save, help and exit are the parts' and the pattern's. What is
// its own: the type tree and the quick filter over the dossiers, the destroying and merging of
// ticked dossiers, the lending walks over ticked files, and the reminder and history pages behind
// the tab set on the status bar. A loop over ticked rows reports the row it stopped at as an
// error, shows its progress in status panel 3 and lets the window paint after each row. Main
// thread only; an MDI child, freed on close.
class Tfrm_do_dossier_catalog_mtn : public TPartsWindow {
    Q_OBJECT
public:
    // The dossiers and their files.
    static constexpr int kParts = 2;

    explicit Tfrm_do_dossier_catalog_mtn(QWidget* owner = nullptr);
    ~Tfrm_do_dossier_catalog_mtn() override;

    // Dialogs, bags, the five client objects, the dialogs' lists, the report's names, the three
    // grids' layouts and button states; true.
    bool InitForm() override;
    // "newrid": the last dossier this window created (by 立卷 or as a merge's target), 0 for none.
    void GetResultParamstr(orvex::Variant& result) override;

    void FormShow() override;
    void btn_dotypeClick();
    void btn_insertClick();
    void btn_updateClick();
    void btn_deleteClick();
    void btn_hbClick();
    void btn_printClick();
    void btn_fileaddClick();
    void btn_fileupdateClick();
    void btn_filedeleteClick();
    void btn_fileprintClick();
    void btn_outregClick();
    void btn_inregClick();
    void btn_moveClick();
    void btn_rptPrintClick();
    void ts_filehintChange(int index);

    // The merge dialog's OK routine.
    void MergeDossiers();

    // The two parts: the dossiers, and the current dossier's files.
    TablePart& DossierPart() const { return Part(0); }
    TablePart& FilePart() const { return Part(1); }
    TOVDBGrids* DossierGrid() const { return grd_do_dossier_catalog; }
    TOVDBGrids* FileGrid() const { return grd_do_interior_catalog; }
    TOVDBGrids* HintGrid() const { return grd_do_interior_hint; }
    Tfrm_do_dossier_catalog_gaf* DossierDialog() const { return dossierDialog_; }
    Tfrm_do_dossier_catalog_coali* MergeDialog() const { return mergeDialog_; }
    Tfrm_do_interior_catalog_gaf* FileDialog() const { return fileDialog_; }
    Tfrm_do_interior_his_outreg* OutregDialog() const { return outregDialog_; }
    Tfrm_do_interior_his_inreg* InregDialog() const { return inregDialog_; }
    QLabel* DossierHeading() const { return dossierDialog_->Label1; }
    TOvStatus* StatusBar() const { return st_info; }
    QLabel* StatusPanel(int index) const;
    QTabBar* FileHintTabs() const { return ts_filehint; }
    QStackedWidget* FileHintPages() const { return nb_filehint; }
    QSplitter* TypeSplitter() const { return spl_type; }
    QSplitter* FileSplitter() const { return spl_file; }
    QSplitter* HintTypeSplitter() const { return spl_hinttype; }
    // The type tree's current path: "" while the root 所有 is current.
    const std::string& CurrentTypePath() const { return curTypePath_; }
    std::int32_t CurrentDossierRid() const { return DossierPart().CurRid(); }
    const std::string& CurrentFileNumber() const { return curFileNumber_; }
    // The number of progress bars shown while the window ran, for the long loops' watchers.
    int ProgressBarsShown() const { return progressBarsShown_; }

    // ---- The type tree and the quick filter (do_dossier_catalog_mtn_types.cpp) ----
    // The tree of the dictionary "案卷分类" under the root 所有, each node counting the loaded
    // dossiers of its type and its sub-types; the selected node filters the dossier grid, 案卷检索
    // narrows it further by a text searched for as typed, and dossiers dragged onto a node take its
    // type on the server.
    TOvCheckBoxTreeView* TypeTree() const { return tv_dotype; }
    TOvEdit* SearchEdit() const { return edt_check; }
    QMenu* TypeMenu() const { return pp_dotype; }
    // The dossier grid's filter the last tree selection set: "" for the root.
    const std::string& CurrentTypeFilter() const { return curTypeFilter_; }
    // Takes the tree's current node as the current type and filters the dossier grid to it.
    void tv_dotypeClick();
    // Asks for a type name (segments joined by "\") and adds what is new below the current node.
    void pop_newsubClick();
    // Deletes the current node's type when it has no sub-types, after asking.
    void pop_delsubClick();
    void edt_checkChange();
    // The drag of dossiers onto the tree; pos is in the tree's viewport, source is what is dragged.
    // Over: whether a drop there is taken (the node under pos is then shown selected). Move: shows
    // the node under pos selected. Drop: every selected dossier takes the node's type, then the
    // tree counts again.
    virtual bool DoTreeDragOver(TOvCheckBoxTreeView* tree, QObject* sender, const QPoint& pos, QObject* source);
    virtual void DoTreeDragMove(TOvCheckBoxTreeView* tree, QObject* sender, const QPoint& pos);
    virtual void DoTreeDragDrop(TOvCheckBoxTreeView* tree, QObject* sender, const QPoint& pos, QObject* source);

private:
    void buildTypeParts();
    void buildTypeTree();
    // The node of the current type path (the root for ""); nullptr when the tree has none.
    TOvTreeNode* currentTypeNode() const;
    // Shows the node of the current type selected again, without filtering anew.
    void reselectCurrentType();
    // Status panel 1: "当前节点：" and the current type's caption with its count.
    void showCurrentNode();
    void reassignTypes(TOvTreeNode* target);
    QMenu* pp_dotype = nullptr;
    // ---- end of the type tree ----

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(QWidget* bar, const char* name, const QString& caption, const QString& hint,
                           void (Tfrm_do_dossier_catalog_mtn::*handler)());
    void buildForm();
    void createDialogs();
    void declareParts();
    // Whether any loaded row of the grid, shown by its filter or not, has the rid in the field.
    // Moves the grid's cursor.
    bool holdsRow(TOVDBGrids* grid, const char* field, std::int32_t rid);
    // The merge dialog in step with the dossier selection, and the dossier dialog's heading.
    void fillDossierHeading(bool rowSelected);
    void file_SetFileNumber();
    // Counts the loaded dossiers of every node of the type tree.
    void countTypes();
    // Counts again after dossiers or types changed, and names the current node with its new
    // count in the status bar.
    void recountTypes();

    // The dialog's edits into the operation bag: empty edits give no key, or an empty text.
    void editsToBag(TPlacedDialog* dialog, bool emptyAsText);
    void showDialog(TPlacedDialog* dialog, const QString& caption, void (Tfrm_do_dossier_catalog_mtn::*ok)());

    void destroyDossiers(QWidget* sender);

    // The long loops' frame: hourglass, status text, disabled grid, the progress bar in panel 3.
    void beginLong(TOVDBGrids* grid, int total);
    void stepLong();
    void endLong(TOVDBGrids* grid);
    void setStatus(const QString& text);

    std::unique_ptr<Tcio_sm_file> cio_sm_file;
    std::unique_ptr<Tcio_sm_datadic_desc> cio_sm_datadic_desc;
    std::unique_ptr<Tcio_do_interior_inout_his> cio_do_interior_inout_his;
    // The parts' own client objects, for the window's departures (merge, type, lending).
    Tcio_do_dossier_catalog* cio_do_dossier_catalog = nullptr;
    Tcio_do_interior_catalog* cio_do_interior_catalog = nullptr;
    // The outputs of the departures' last server call.
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
    int LastResult = 0;
    std::string curTypePath_;
    std::string curTypeFilter_;
    std::string curFileNumber_;

    QWidget* pnl_button = nullptr;
    QSplitter* spl_type = nullptr;
    QWidget* pnl_type = nullptr;
    QTabWidget* pc_type = nullptr;
    TOvCheckBoxTreeView* tv_dotype = nullptr;
    QSplitter* spl_file = nullptr;
    TOVDBGrids* grd_do_dossier_catalog = nullptr;
    QWidget* pnl_filter = nullptr;
    TOvEdit* edt_check = nullptr;
    QStackedWidget* nb_filehint = nullptr;
    TOVDBGrids* grd_do_interior_catalog = nullptr;
    QWidget* pnl_his = nullptr;
    QPushButton* btn_rptPrint = nullptr;
    TOvReport* rpt_do_interior_inout_his = nullptr;
    QSplitter* spl_hinttype = nullptr;
    TOvCheckBoxTreeView* tv_hinttype = nullptr;
    TOVDBGrids* grd_do_interior_hint = nullptr;
    TOvStatus* st_info = nullptr;
    QLabel* panels_[4] = {};
    QTabBar* ts_filehint = nullptr;

    QPointer<Tfrm_do_dossier_catalog_gaf> dossierDialog_;
    QPointer<Tfrm_do_dossier_catalog_coali> mergeDialog_;
    QPointer<Tfrm_do_interior_catalog_gaf> fileDialog_;
    QPointer<Tfrm_do_interior_his_outreg> outregDialog_;
    QPointer<Tfrm_do_interior_his_inreg> inregDialog_;

    QProgressBar* progress_ = nullptr;
    int progressBarsShown_ = 0;

    // ---- Lending, the reminder page and the history page (do_dossier_catalog_mtn_lending.cpp) ----
public:
    // The lending dialog's OK after 借阅 or 转移, the return dialog's OK after 归还.
    void LendFiles();
    void ReturnFiles();
    void TransferFiles();
    // A node of the reminder tree picked (by a click or by the Up and Down keys): its filter on
    // the reminder grid, with today from the client's clock.
    void tv_hinttypeClick();
    TOvCheckBoxTreeView* HintTree() const { return tv_hinttype; }
    TOvReport* HistoryReport() const { return rpt_do_interior_inout_his; }
    QPushButton* HistoryPrintButton() const { return btn_rptPrint; }

private:
    struct LendingFlow;
    // The reminder tree's keys and the history report's template; raises "报表定义错误，请检查
    // 报表格式！" for a template without sections.
    void prepareLending();
    void buildHintTree();
    void applyHintFilter();
    bool reloadHints();
    void refreshHistory();
    // The grid that return and transfer work on by the page shown (none on the history page), and
    // the other one of the two.
    TOVDBGrids* lendingGrid() const;
    TOVDBGrids* otherGrid(const TOVDBGrids* grid) const;
    // The ticked files of the grid before a dialog opens: none, or one the flow refuses, stops
    // with its box.
    bool checkTicked(TOVDBGrids* grid, const LendingFlow& flow);
    // The flow's operation for each ticked file of the grid that it applies to; the file's new
    // lending state goes into the grid and, found by rid, into the other grid. The first file the
    // server refuses ends the walk with an error, its rows showing what the server now holds.
    // True when the walk went through.
    bool walkTicked(const LendingFlow& flow, TOVDBGrids* grid, TOVDBGrids* other);
    // The current row of the file grid or the reminder grid (the one holding the file) as the
    // server now reads it, its tick kept; unchanged when the server no longer lists it there.
    void refreshLendingRow(TOVDBGrids* grid, std::int32_t rid);
    void openLendingDialog(TPlacedDialog* dialog, const QString& caption, void (Tfrm_do_dossier_catalog_mtn::*ok)());
    // Return and transfer: the check of the page's grid, then the dialog; the dialog's OK on that
    // grid. The history page has no grid: the dialog opens unchecked and its OK does nothing.
    void openForPage(const LendingFlow& flow, TPlacedDialog* dialog, const QString& caption,
                     void (Tfrm_do_dossier_catalog_mtn::*ok)());
    void walkPage(const LendingFlow& flow, TPlacedDialog* dialog);
};
