#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "client/do/do_dossier_dialogs.h"
#include "client/do/do_interior_dialogs.h"
#include "client/windows/parts_window.h"
#include "platform/variant.h"

class DossierTypeTree;
class LendingFlow;
class LongRunProgress;
class QLabel;
class QMenu;
class QPoint;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QWidget;
class Tcio_do_dossier_catalog;
class TOVDBGrids;
class TOvCheckBoxTreeView;
class TOvEdit;
class TOvReport;
class TOvStatus;

// The archive clerk's window, a window of two linked table parts: the dossiers above (the master
// part) and the files of the current dossier below (the detail part: the file grid holds every
// file and shows the current dossier's through its filter). Adding, editing, the file delete
// loop, printing the lists, layout save, help and exit are the parts' and the pattern's. What is
// its own: the type tree and the quick filter over the dossiers (DossierTypeTree), the destroying
// and merging of ticked dossiers, the lending walks over ticked files with the reminder and
// history pages behind the tab set on the status bar (LendingFlow). A loop over ticked rows
// reports the row it stopped at as an error, shows its progress in status panel 3 and lets the
// window paint after each row. This class lays the widgets out, declares the parts and wires the
// buttons; what it hands out belongs to it. Main thread only; an MDI child, freed on close.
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

    TOVDBGrids* DossierGrid() const { return grd_do_dossier_catalog; }
    TOVDBGrids* FileGrid() const { return grd_do_interior_catalog; }
    TOVDBGrids* HintGrid() const { return grd_do_interior_hint; }
    Tfrm_do_interior_catalog_gaf* FileDialog() const { return fileDialog_; }
    Tfrm_do_interior_his_outreg* OutregDialog() const { return outregDialog_; }
    Tfrm_do_interior_his_inreg* InregDialog() const { return inregDialog_; }
    QLabel* DossierHeading() const { return dossierDialog_->Label1; }
    // Status panels 0 to 3; nullptr for another index.
    QLabel* StatusPanel(int index) const;
    QTabBar* FileHintTabs() const { return ts_filehint; }
    QStackedWidget* FileHintPages() const { return nb_filehint; }
    QSplitter* TypeSplitter() const { return spl_type; }
    QSplitter* FileSplitter() const { return spl_file; }
    // The number of progress bars shown while the window ran, for the long loops' watchers.
    int ProgressBarsShown() const;

    // The type tree and the quick filter.
    TOvCheckBoxTreeView* TypeTree() const { return tv_dotype; }
    TOvEdit* SearchEdit() const { return edt_check; }
    QMenu* TypeMenu() const;
    // The type tree's current path: "" while the root 所有 is current.
    const std::string& CurrentTypePath() const;
    // The dossier grid's filter the last tree selection set: "" for the root.
    const std::string& CurrentTypeFilter() const;
    // Takes the tree's current node as the current type and filters the dossier grid to it.
    void tv_dotypeClick();
    // A drag of dossiers over the type tree and its drop (sender is not looked at): see
    // DossierTypeTree::DragOver and DragDrop.
    bool DoTreeDragOver(TOvCheckBoxTreeView* tree, QObject* sender, const QPoint& pos, QObject* source);
    void DoTreeDragDrop(TOvCheckBoxTreeView* tree, QObject* sender, const QPoint& pos, QObject* source);

    // Lending: the reminder tree, the history page.
    TOvCheckBoxTreeView* HintTree() const { return tv_hinttype; }
    TOvReport* HistoryReport() const { return rpt_do_interior_inout_his; }
    QPushButton* HistoryPrintButton() const { return btn_rptPrint; }
    // The number of the file grid's current file, whose lendings the history page shows.
    const std::string& CurrentFileNumber() const;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The two parts: the dossiers, and the current dossier's files.
    TablePart& DossierPart() const { return Part(0); }
    TablePart& FilePart() const { return Part(1); }

    QPushButton* addButton(QWidget* bar, const char* name, const QString& caption, const QString& hint,
                           std::function<void()> handler);
    void buildForm();
    void createDialogs();
    void declareParts();
    // Whether any loaded row of the grid, shown by its filter or not, has the rid in the field.
    // Moves the grid's cursor.
    bool holdsRow(TOVDBGrids* grid, const char* field, std::int32_t rid);
    // Removes every loaded row of the grid, shown by its filter or not, with the rid in the field.
    void dropRows(TOVDBGrids* grid, const char* field, std::int32_t rid);
    // The files the database holds in the dossier now, each named on a line of its own ("" for
    // none, or when they could not be read); those the file grid lacks are appended to it.
    std::string storedFiles(std::int32_t dossier);
    // The current dossier as the database holds it now: gone (destroyed or merged by another
    // desk), it leaves the grid and no dossier is current.
    void rereadDossier();
    // Whether the database still holds the current dossier, before files are added to it; when it
    // does not, the dialog closes, the dossier leaves the window and the clerk is told its name.
    bool dossierStillHeld();
    // On the reminder page, 归还 and 转移 enabled while it lists files (the file grid's rule
    // elsewhere).
    void setReminderButtons();
    // The merge dialog in step with the dossier selection, and the dossier dialog's heading.
    void fillDossierHeading(bool rowSelected);
    void ts_filehintChange(int index);
    // The type tree counts again (DossierTypeTree::Recount); the lending takes the file grid's row.
    void recountTypes();
    void file_SetFileNumber();

    void showDialog(TPlacedDialog* dialog, const QString& caption, void (Tfrm_do_dossier_catalog_mtn::*ok)());

    void destroyDossiers(QWidget* sender);
    void btn_hbClick();
    // The merge dialog's OK routine.
    void MergeDossiers();
    // After the server refused the merge's target: the dossier the dialog was read from (0: none)
    // as the database holds it now, then the refusal told over it.
    void showRefusedTarget(std::int32_t readTarget, const std::string& refusal);

    // The parts' own client objects, for the window's departures (destroy, merge).
    Tcio_do_dossier_catalog* cio_do_dossier_catalog = nullptr;
    // The outputs of the departures' last server call.
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;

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

    // The long loops' frame (status panel 0, the bar in panel 3), the type tree and the lending:
    // made with the layout, gone before the widgets they work on.
    std::unique_ptr<LongRunProgress> progress_;
    std::unique_ptr<DossierTypeTree> types_;
    std::unique_ptr<LendingFlow> lending_;
};
