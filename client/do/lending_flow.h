#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "client/do/do_interior_dialogs.h"

#include "platform/variant.h"

class LongRunProgress;
class QPushButton;
class QSplitter;
class QTabBar;
class TablePart;
class Tcio_do_interior_catalog;
class Tcio_do_interior_inout_his;
class Tcio_sm_file;
class TOVDBGrids;
class TOvCheckBoxTreeView;
class TOvReport;
class TPartsWindow;
class TPlacedDialog;

// The dossier window's lending: 借阅, 归还 and 转移 over the ticked files, the reminder page of
// files out on loan by their due date, and the history page that prints the current file's
// lendings. It owns the current file number, the lending dialogs' routines, the reminder tree's and
// the history page's behaviour and shows a lent file in red in both file grids; the window owns the
// widgets and lays them out. A walk over ticked files reports the file it stopped at as an error.
// Main thread only.
class LendingFlow : public QObject {
public:
    // The window's widgets the flow works on.
    struct Widgets {
        TOVDBGrids* files;             // the file part's grid, page 0
        TOVDBGrids* hints;             // the reminder grid, page 2
        TOvCheckBoxTreeView* hintTree;  // the reminder tree beside it
        QSplitter* hintSplitter;
        TOvReport* history;            // the history page's report, page 1
        QPushButton* historyPrint;
        QTabBar* pages;                // the tab set that selects the page
    };
    // files is the window's file part; the walks show their progress through progress.
    // rereadDossier shows the current dossier as the database holds it now (it leaves the window
    // when it is gone): called when a ticked file has left it for another dossier.
    LendingFlow(TPartsWindow& window, TablePart& files, const Widgets& widgets, LongRunProgress& progress,
                std::function<void()> rereadDossier);
    ~LendingFlow() override;

    // The client objects and the dialogs, made by the window with its others; then the reminder
    // tree's keys and the history report's names and template. Raises "报表定义错误，请检查报表格式！"
    // for a template without sections.
    void Prepare(std::unique_ptr<Tcio_sm_file> files, std::unique_ptr<Tcio_do_interior_inout_his> history,
                 Tcio_do_interior_catalog* fileObject, Tfrm_do_interior_his_outreg* lendDialog,
                 Tfrm_do_interior_his_inreg* returnDialog);
    // The reminder page: its tree, its root's filter, its rows.
    void ShowReminders();
    // The file grid's current row taken: its number is the one the history page shows.
    void TakeFileRow();
    const std::string& CurrentFileNumber() const { return curFileNumber_; }

    // 借阅 (the file grid's ticked files), 归还 and 转移 (the ticked files of the page shown): the
    // check, then the dialog, whose OK walks the files.
    void Lend();
    void GiveBack();
    void Transfer();
    // The history page shown: the current file's lendings.
    void ShowHistory();

private:
    struct Kind;
    // A file as the database holds it now: deleted, or its dossier, its lending state and current
    // borrower.
    struct StoredFile {
        bool gone;
        std::int32_t dossier;
        std::int32_t finter;
        std::string fstate;
        std::string borrower;
    };
    // A ticked file the walk acts on, as the grid shows it.
    struct TickedFile {
        std::int32_t rid;
        std::int32_t finter;  // the lending the clerk saw
        std::string name;
        std::string borrower;
    };
    void applyHintFilter();
    bool reloadHints();
    void printHistory();
    // The grid that return and transfer work on by the page shown (none on the history page), and
    // the other one of the two.
    TOVDBGrids* lendingGrid() const;
    TOVDBGrids* otherGrid(const TOVDBGrids* grid) const;
    // The ticked files of the grid before a dialog opens, judged as the database holds them (the
    // rows, and the dossier a file left, show that first): none, or one the kind refuses, stops
    // with its box.
    bool checkTicked(TOVDBGrids* grid, const Kind& kind);
    // Why the kind refuses the file, seen out on lending seenLending (0: on the shelf) in dossier
    // seenDossier (0: in any), as the database holds it; empty when it does not.
    std::string refusalReason(const Kind& kind, std::int32_t seenLending, std::int32_t seenDossier,
                              const StoredFile& file) const;
    // The reason for a file that another desk moved to the dossier: its name, as stored now.
    std::string movedTo(std::int32_t dossier) const;
    // Reads the file's row as the file grid's query does and shows it wherever either grid holds
    // it; a file the database no longer holds leaves both. nullopt when the question failed (told
    // once), the grids unchanged. Each grid keeps its filter and its current row.
    std::optional<StoredFile> showStoredFile(std::int32_t rid);
    void showInGrid(TOVDBGrids* grid, std::int32_t rid, const orvex::Variant& rows);
    // The kind's operation over the ticked files of the grid that it applies to (a return or a
    // transfer naming the lending each row shows), in one call: all are taken or none. The files'
    // new lending states go into the grid and, found by rid, into the other grid. A refusal shows
    // every file's rows as the server now holds them (gone when it holds none), then the server's
    // text, which names every file refused and why; for one file an error with the flow's failure
    // text follows. True when the walk went through.
    bool walkTicked(const Kind& kind, TOVDBGrids* grid, TOVDBGrids* other);
    // The current row of the file grid or the reminder grid (the one holding the file) as the
    // server now reads it, its tick kept; unchanged when the server no longer lists it there.
    void refreshLendingRow(TOVDBGrids* grid, std::int32_t rid);
    // The grid's ticked files the kind acts on, in the grid's order (the progress stepped past the
    // others); moves the grid's current row.
    std::vector<TickedFile> actingFiles(const Kind& kind, TOVDBGrids* grid);
    // The work bag names the files: one by its own keys, several as the list the server takes in
    // one transaction (shared/lending_files.h).
    void putFiles(const Kind& kind, const std::vector<TickedFile>& acting);
    void openDialog(TPlacedDialog* dialog, const QString& caption, void (LendingFlow::*ok)());
    // The dialogs' OK routines.
    void lendTicked();
    void returnTicked();
    void transferTicked();
    // Return and transfer: the check of the page's grid, then the dialog; the dialog's OK on that
    // grid. The history page has no grid: the dialog opens unchecked and its OK does nothing.
    void openForPage(const Kind& kind, TPlacedDialog* dialog, const QString& caption, void (LendingFlow::*ok)());
    void walkPage(const Kind& kind, TPlacedDialog* dialog);

    bool eventFilter(QObject* watched, QEvent* event) override;

    TPartsWindow& window_;
    TablePart& files_;
    Widgets w_;
    LongRunProgress& progress_;
    std::function<void()> rereadDossier_;
    std::unique_ptr<Tcio_sm_file> fileStore_;
    std::unique_ptr<Tcio_do_interior_inout_his> historyObject_;
    Tcio_do_interior_catalog* fileObject_ = nullptr;
    QPointer<Tfrm_do_interior_his_outreg> lendDialog_;
    QPointer<Tfrm_do_interior_his_inreg> returnDialog_;
    std::string curFileNumber_;
    // The outputs of the last server call.
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
};
