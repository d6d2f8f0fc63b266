/*
 * Runs the import dialog: a toolbar with open, import and exit, an editable grid, and a status bar
 * whose middle panel holds a progress bar only while a command runs. OpenImportFile asks the UI
 * service for a file, picks kind 2 for a txt or csv name and 1 otherwise, and hands the grid to
 * ImportGridFile with callbacks that write the status panel and report read progress.
 * btn_insertClick runs ImportCallback with the insert button as sender. Both commands are
 * bracketed by PlaceProgressBar and freeProgressBar. Any std::exception is kept and shown in an
 * error box only after the buttons and bar are restored.
 */
#include "client/grid/dbimport.h"

#include <exception>

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/controls/progress_box.h"
#include "client/grid/grid_import.h"
#include "client/grid/ovdbgrids.h"
#include "platform/ui_service.h"

namespace {

const QString kCaption = QStringLiteral("导入");
const QString kOpenTitle = QStringLiteral("导入文件...");
const QString kOpenFilter = QStringLiteral("Execl文件(*.xlsx;*.xls)|*.xlsx;*.xls|文本文件(*.txt;*.csv)|*.txt;*.csv");
const QString kImportProgress = QStringLiteral("正在导入数据...共%1条,当前第%2条.");
const QString kReadProgress = QStringLiteral("正在读取Excel中的数据...共%1条,当前%2条.");
// While the file itself is read, before its rows are counted.
const QString kReading = QStringLiteral("正在读取Excel中的数据...");
const QString kDone = QStringLiteral("完成.");
const QString kCanceled = QStringLiteral("已取消.");

// Makes a fixed 60×30 tool button owned by the bar and adds it to the bar, so the caller keeps
// only the pointer.
QToolButton* button(QToolBar* bar, const QString& name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setFixedSize(60, 30);
    bar->addWidget(b);
    return b;
}

}  // namespace

TfrmImport::TfrmImport(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(kCaption);
    resize(674, 408);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("CoolBar1"));
    btnOpen_ = button(bar, QStringLiteral("btnOpen"), QStringLiteral("打开"), QStringLiteral("打开数据文件"));
    btnInsert_ = button(bar, QStringLiteral("btn_insert"), QStringLiteral("导入"), QStringLiteral("将列表中的数据导入到数据库中"));
    btnExit_ = button(bar, QStringLiteral("btn_exit"), QStringLiteral("退出"), QStringLiteral("退出"));
    layout->addWidget(bar);

    // The action list as designed; only 打开 does something.
    auto action = [this](const QString& name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        return a;
    };
    action(QStringLiteral("aimport"), QStringLiteral("导入"));
    action(QStringLiteral("amodify"), QStringLiteral("修改"))->setVisible(false);
    action(QStringLiteral("ahelp"), QStringLiteral("帮助"));
    action(QStringLiteral("aexit"), QStringLiteral("退出"));
    QAction* aOpen = action(QStringLiteral("aOpen"), QStringLiteral("打开"));
    connect(aOpen, &QAction::triggered, this, [this] { OpenImportFile(); });
    // The open button triggers the action instead of calling OpenImportFile itself, so both reach
    // the command by the same route.
    connect(btnOpen_, &QToolButton::clicked, aOpen, &QAction::trigger);
    connect(btnInsert_, &QToolButton::clicked, this, [this] { btn_insertClick(); });
    connect(btnExit_, &QToolButton::clicked, this, [this] { btn_exitClick(); });

    grid_ = new TOVDBGrids(this);
    grid_->setObjectName(QStringLiteral("grdimport"));
    grid_->set_SingleRowColor(15463147);
    grid_->set_DoubleRowColor(clWindow);
    grid_->set_HighlightColor(0x808080);  // clGray
    grid_->set_MultiColor(true);
    grid_->set_UseSumRow(false);
    grid_->set_UseEmptyRow(false);
    grid_->set_UseMultiTitle(false);
    grid_->_CopyMuVisible = false;
    grid_->set_OrderVisible(false);
    grid_->_NavMuVisible = true;
    grid_->set_Refresh(false);
    grid_->set_RowIsEmpty(true);
    grid_->set_ReadOnly(false);  // the operator may correct a cell before 导入
    layout->addWidget(grid_, 1);

    sbbottom_ = new QStatusBar(this);
    sbbottom_->setObjectName(QStringLiteral("sbbottom"));
    sbbottom_->setSizeGripEnabled(false);
    panel1_ = new QLabel(sbbottom_);
    panel1_->setObjectName(QStringLiteral("sbbottom_panel1"));
    panel1_->setFixedWidth(300);
    panel2_ = new QWidget(sbbottom_);
    panel2_->setObjectName(QStringLiteral("sbbottom_panel2"));
    panel2_->setFixedWidth(300);
    // The zero-margin layout is what lets PlaceProgressBar add a bar that fills the 300-pixel
    // panel.
    new QHBoxLayout(panel2_);
    panel2_->layout()->setContentsMargins(0, 0, 0, 0);
    panel3_ = new QLabel(sbbottom_);
    panel3_->setFixedWidth(50);
    sbbottom_->addWidget(panel1_);
    sbbottom_->addWidget(panel2_);
    sbbottom_->addWidget(panel3_);
    layout->addWidget(sbbottom_);
    // Escape clicks the exit button, so it goes through btn_exitClick and its RebuildDataSet
    // before the dialog closes.
    btnExit_->setShortcut(Qt::Key_Escape);
    // Window-modal on this dialog; showProgress asks it when to redraw and whether 取消 was pressed.
    box_ = std::make_unique<ProgressBox>(this, Qt::WindowModal, kCaption);
}

TfrmImport::~TfrmImport() = default;

QString TfrmImport::statusText() const { return panel1_->text(); }

void TfrmImport::setButtonsEnabled(bool on) {
    btnOpen_->setEnabled(on);
    btnInsert_->setEnabled(on);
    btnExit_->setEnabled(on);
}

void TfrmImport::PlaceProgressBar() {
    // Repainting first shows the status bar as it stands before the bar appears in the middle
    // panel.
    sbbottom_->repaint();
    progress_ = new QProgressBar(panel2_);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(false);
    progress_->setMinimum(0);
    progress_->setValue(0);
    panel2_->layout()->addWidget(progress_);
    progress_->show();
}

void TfrmImport::freeProgressBar() {
    // Nulled after deleting, because showProgress tests progress_ to decide whether there is a bar
    // to move.
    delete progress_;
    progress_ = nullptr;
    box_->finish();
}

void TfrmImport::OpenImportFile() {
    // Placed before the file dialog opens, so freeProgressBar below is paired with it on every
    // path, a cancelled dialog included.
    PlaceProgressBar();
    orvex::ui::FileDialogRequest request;
    // An empty Title falls back to the default caption.
    request.title = (Title.isEmpty() ? kOpenTitle : Title).toStdString();
    request.filter = kOpenFilter.toStdString();
    std::string chosen;
    QString failure;
    if (orvex::ui::uiService()->openFileDialog(request, chosen)) {
        // The buttons are disabled only once a file is chosen; the enable below runs on every
        // path.
        setButtonsEnabled(false);
        QString fileName = QString::fromStdString(chosen);
        // Without a filter index from the dialog, the name's extension tells the kind; a bare name
        // is a workbook.
        const QString suffix = QFileInfo(fileName).suffix().toLower();
        // A bare name such as "data" becomes "data.xlsx". The suffix is still empty, so kind is 1,
        // while "a.CSV" lowers to "csv" and gives kind 2.
        if (suffix.isEmpty()) fileName += QStringLiteral(".xlsx");
        const std::uint8_t kind = suffix == QLatin1String("txt") || suffix == QLatin1String("csv") ? 2 : 1;
        panel1_->setText(QStringLiteral("正在打开Excel, 请稍候..."));
        // Lets the status text paint before the read blocks the event loop.
        QCoreApplication::processEvents();
        grid_->set_Refresh(false);
        try {
            ImportGridFile(
                kind, grid_, fileName, [this](QObject*, const QString& text) { ShowStatus(text); },
                [this](QObject*, int total, int current) { return ShowReadProgress(total, current); }, true,
                [this](QObject*) { return box_->tellWaiting(kReading); });
        } catch (const std::exception& error) {
            // Only std::exception is caught here; the text waits until the widgets are restored
            // below.
            failure = QString::fromUtf8(error.what());
        }
        grid_->set_Refresh(true);
        // Moves to row 1 only when the file gave rows, so an empty grid is left untouched.
        if (grid_->_RowCount() > 0) grid_->set_row(1);
    }
    setButtonsEnabled(true);
    freeProgressBar();
    // Refresh is turned back on here too, covering the path where no file was chosen.
    grid_->set_Refresh(true);
    panel1_->clear();
    // A text file that could not be read: the rows read so far stay, and the operator is told why.
    if (!failure.isEmpty())
        orvex::ui::uiService()->messageBox("错误", failure.toStdString(), orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
}

void TfrmImport::btn_insertClick() {
    setButtonsEnabled(false);
    PlaceProgressBar();
    QString failure;
    bool failed = false;
    // With no callback set nothing runs, and the panel reads 完成. unless the box reports a cancel.
    if (ImportCallback) {
        try {
            ImportCallback(btnInsert_);
        } catch (const std::exception& error) {
            failed = true;
            failure = QString::fromUtf8(error.what());
        }
    }
    // Read before freeProgressBar calls box_->finish().
    const bool canceled = box_->canceled();
    setButtonsEnabled(true);
    freeProgressBar();
    // "完成." only when the handler finished; otherwise its message stays for the operator.
    panel1_->setText(failed ? failure : canceled ? kCanceled : kDone);
    if (failed) orvex::ui::uiService()->messageBox("错误", failure.toStdString(), orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
}

void TfrmImport::btn_exitClick() {
    grid_->RebuildDataSet();
    reject();
}

bool TfrmImport::ShowImportProgress(int total, int current) { return showProgress(kImportProgress, total, current); }

bool TfrmImport::ShowReadProgress(int total, int current) { return showProgress(kReadProgress, total, current); }

bool TfrmImport::showProgress(const QString& text, int total, int current) {
    // Between the box's tellings the row changes nothing on the screen: the status panel, the bar
    // and the box each lay themselves out again for a new text or value, which cost the import
    // several times what it takes to read the rows.
    if (!box_->due(current, total)) return box_->turn();
    // %1 takes the total and %2 the current row: total 500 and current 120 give
    // "正在导入数据...共500条,当前第120条.".
    const QString told = text.arg(total).arg(current);
    panel1_->setText(told);
    // Outside a command's bracket there is no bar, and only the panel and the box are told.
    if (progress_) {
        progress_->setMaximum(total);
        progress_->setValue(current);
    }
    return box_->tell(told, current, total);
}

void TfrmImport::ShowStatus(const QString& text) {
    panel1_->setText(text);
    QCoreApplication::processEvents();
}
