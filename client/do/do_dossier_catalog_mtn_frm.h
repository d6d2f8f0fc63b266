#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QPointer>
#include <QRect>

#include "client/forms/ovform.h"
#include "client/do/do_dossier_dialogs.h"
#include "client/do/do_interior_dialogs.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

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

// The archive clerk's window: the dossiers above, the files of the current dossier below (the file
// grid holds every file and shows the current dossier's through its own filter), the reminder and
// history pages behind the tab set on the status bar. Dossiers are destroyed and merged by their
// ticks; files are added, edited and deleted by the grid's selection; both lists print through
// their report templates. Every write goes through the dossier server's client objects with the
// global bag first; a failed call has been shown once by the client object and stops the action.
// A loop over ticked rows reports the row it stopped at as an error, shows its progress in status
// panel 3 and lets the window paint after each row. Main thread only; an MDI child, freed on close.
class Tfrm_do_dossier_catalog_mtn : public TOvForm {
    Q_OBJECT
public:
    explicit Tfrm_do_dossier_catalog_mtn(QWidget* owner = nullptr);
    ~Tfrm_do_dossier_catalog_mtn() override;

    // Dialogs, bags, the five client objects, the dialogs' lists, the report's names, the three
    // grids' layouts and button states; true.
    bool InitForm() override;
    // "newrid": the last dossier this window created (by 立卷 or as a merge's target), 0 for none.
    void GetResultParamstr(orvex::Variant& result) override;

    void FormShow();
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
    void btn_helpClick();
    void btn_exitClick();
    void btn_rptPrintClick();
    void ts_filehintChange(int index);

    // The dialogs' OK routines.
    void InsertDossier();
    void UpdateDossier();
    void MergeDossiers();
    void InsertFile();
    void UpdateFile();

    QPushButton* Button(const char* name) const;
    TOVDBGrids* DossierGrid() const { return grd_do_dossier_catalog; }
    TOVDBGrids* FileGrid() const { return grd_do_interior_catalog; }
    TOVDBGrids* HintGrid() const { return grd_do_interior_hint; }
    Tfrm_do_dossier_catalog_gaf* DossierDialog() const { return dossierDialog_; }
    Tfrm_do_dossier_catalog_coali* MergeDialog() const { return mergeDialog_; }
    Tfrm_do_interior_catalog_gaf* FileDialog() const { return fileDialog_; }
    Tfrm_do_interior_his_outreg* OutregDialog() const { return outregDialog_; }
    Tfrm_do_interior_his_inreg* InregDialog() const { return inregDialog_; }
    QLabel* DossierHeading() const { return dossierDialog_->Label1; }
    TOvReport* Report() const { return report_; }
    TOvStatus* StatusBar() const { return st_info; }
    QLabel* StatusPanel(int index) const;
    QTabBar* FileHintTabs() const { return ts_filehint; }
    QStackedWidget* FileHintPages() const { return nb_filehint; }
    QSplitter* TypeSplitter() const { return spl_type; }
    QSplitter* FileSplitter() const { return spl_file; }
    QSplitter* HintTypeSplitter() const { return spl_hinttype; }
    // The type tree's current path: "" while the root 所有 is current.
    const std::string& CurrentTypePath() const { return curTypePath_; }
    std::int32_t CurrentDossierRid() const { return curDossierRid_; }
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
    // Shows the node of the current type selected again, without filtering anew.
    void reselectCurrentType();
    void reassignTypes(TOvTreeNode* target);
    QMenu* pp_dotype = nullptr;
    // ---- end of the type tree ----

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(QWidget* bar, const char* name, const QString& caption, const QString& hint,
                           void (Tfrm_do_dossier_catalog_mtn::*handler)());
    void buildForm();
    void createDialogs();
    TOVDBGrids* makeGrid(const char* name, std::uint32_t highlight);
    void loadLayout(TOVDBGrids* grid, const std::string& file);
    bool reload(TOVDBGrids* grid);
    // One row by its rid through the grid's query with the macro set: fetched, appended, or put
    // in place of the row at a record number. A failed query changes nothing.
    bool fetchRow(TOVDBGrids* grid, const char* macro, std::int32_t rid, orvex::Variant& rows);
    void appendRow(TOVDBGrids* grid, const char* macro, std::int32_t rid);
    // Whether any loaded row of the grid, shown by its filter or not, has the rid in the field.
    // Moves the grid's cursor.
    bool holdsRow(TOVDBGrids* grid, const char* field, std::int32_t rid);
    void replaceRow(TOVDBGrids* grid, const char* macro, std::int32_t rid, int row);
    orvex::Variant dossierValue(const std::string& column) const;
    orvex::Variant fileValue(const std::string& column) const;

    void dossier_SetRID();
    void dossier_SetEdit();
    void dossier_SetButtonState();
    void dossier_OnDataScroll();
    void file_SetEdit();
    void file_SetButtonState();
    void file_SetFileNumber();
    void file_OnDataScroll();
    void applyFileFilter();
    void recountTypes();

    // The dialog's edits into the operation bag: empty edits give no key, or an empty text.
    void editsToBag(TPlacedDialog* dialog, bool emptyAsText);
    void focusFirstEdit(TPlacedDialog* dialog);
    void showDialog(TPlacedDialog* dialog, const QString& caption, void (Tfrm_do_dossier_catalog_mtn::*ok)());

    void destroyDossiers(QWidget* sender);
    void deleteFiles(QWidget* sender);
    void printGrid(TOVDBGrids* grid, const std::string& title);
    void saveLayout(TOVDBGrids* grid, const std::string& file);

    // The long loops' frame: hourglass, status text, disabled grid, the progress bar in panel 3.
    void beginLong(TOVDBGrids* grid, int total);
    void stepLong();
    void endLong(TOVDBGrids* grid);
    void setStatus(const QString& text);

    TOvParameters GlobalParams, CallParams, WorkParams;
    std::unique_ptr<Tcio_sm_file> cio_sm_file;
    std::unique_ptr<Tcio_do_dossier_catalog> cio_do_dossier_catalog;
    std::unique_ptr<Tcio_sm_datadic_desc> cio_sm_datadic_desc;
    std::unique_ptr<Tcio_do_interior_catalog> cio_do_interior_catalog;
    std::unique_ptr<Tcio_do_interior_inout_his> cio_do_interior_inout_his;
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
    int LastResult = 0;

    std::int32_t curDossierRid_ = 0;
    std::int32_t curFileRid_ = 0;
    std::int32_t newDossierRid_ = 0;
    std::int32_t newFileRid_ = 0;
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
    TOvReport* report_ = nullptr;

    QPointer<Tfrm_do_dossier_catalog_gaf> dossierDialog_;
    QPointer<Tfrm_do_dossier_catalog_coali> mergeDialog_;
    QPointer<Tfrm_do_interior_catalog_gaf> fileDialog_;
    QPointer<Tfrm_do_interior_his_outreg> outregDialog_;
    QPointer<Tfrm_do_interior_his_inreg> inregDialog_;

    QProgressBar* progress_ = nullptr;
    int progressBarsShown_ = 0;
    bool shown_ = false;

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
    // lending state goes into the grid and, found by rid, into the other grid. True when the walk
    // went through.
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
