/*
 * The report designer window: a zoomable page in a scroll area in the centre, an object inspector
 * docked on the left, and docks of database fields and of functions and variables on the right.
 * Every edit of the page goes through beginChange(), which keeps a copy of the current page as the
 * single undo step and returns the editable page, and then through changed(), which marks the
 * report modified, drops selected objects that no longer exist, lays the page out again and
 * refreshes the tools. Preview and field insertion are enabled only while the master section has a
 * recordset. Saving and closing hand a template stream to the report's handlers, refusing while a
 * data band is missing. Zoom, grid, dock visibility and recent fonts persist under the current
 * user's registry.
 */
#include "client/reports/designer/report_designer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/reports/designer/new_band_dialog.h"
#include "client/reports/designer/property_panel.h"
#include "client/reports/designer/secmtn.h"
#include "client/reports/ovreport.h"
#include "client/reports/report_preview.h"
#include "client/reports/rept_source.h"
#include "platform/registry.h"
#include "platform/ui_service.h"

namespace {

// The macro section is the one section shared by all non-data bands and the source of the macro
// variables; the master section's recordset decides whether the data tools are enabled.
const QString kMacroSection = QStringLiteral("MacSec");
const QString kMasterSection = QStringLiteral("MastSec");
const char kFieldMime[] = "application/x-orvex-report-field";
// Thrown by addMacroVariables when the macro rows have fewer than two columns or a row has an
// empty name.
const char kMacroRecordError[] = "ReportLabel Record Error!";
const char kFontKey[] = "\\Software\\Orvex Information Technology\\OvReport\\Font";
// rememberFont keeps at most this many font names, most recent first.
constexpr int kRecentFontCount = 8;
// Used as the status text by save() and as the warning by closeEvent when the report has no
// handler to take the template.
const char kNothingSaved[] = "没有保存：报表没有接收模板的处理程序。";

// The field-type code a record-set field stands for.
std::int32_t fieldTypeOf(orvex::AdoType type) {
    using orvex::AdoType;
    // Signed and unsigned types of the same width map to one code each, e.g. adTinyInt gives
    // ftSmallint and adUnsignedTinyInt gives ftWord; any type not listed falls to ftString.
    switch (type) {
        case AdoType::adSmallInt: case AdoType::adTinyInt: return ftSmallint;
        case AdoType::adInteger: return ftInteger;
        case AdoType::adUnsignedSmallInt: case AdoType::adUnsignedTinyInt: return ftWord;
        case AdoType::adBoolean: return ftBoolean;
        case AdoType::adDouble: case AdoType::adSingle: return ftFloat;
        case AdoType::adCurrency: return ftCurrency;
        case AdoType::adNumeric: case AdoType::adDecimal: return ftBCD;
        case AdoType::adDBDate: return ftDate;
        case AdoType::adDBTime: return ftTime;
        case AdoType::adDBTimeStamp: case AdoType::adDate: return ftDateTime;
        case AdoType::adBinary: return ftBytes;
        case AdoType::adVarBinary: return ftVarBytes;
        case AdoType::adLongVarBinary: return ftBlob;
        case AdoType::adLongVarChar: case AdoType::adLongVarWChar: return ftMemo;
        case AdoType::adChar: case AdoType::adWChar: return ftFixedChar;
        case AdoType::adVarWChar: case AdoType::adBSTR: return ftWideString;
        case AdoType::adBigInt: return ftLargeint;
        default: return ftString;
    }
}

// Sections a band type adds: the data bands always, an overlay under its band's name, every
// other type one macro section.
QString sectionNameFor(TSecType type) {
    // Only the four data band types get a name here; every other type returns an empty string,
    // which insertBand reads as having no section of its own.
    switch (type) {
        case stMasterData: return QStringLiteral("MastSec");
        case stDetailData: return QStringLiteral("DtlSec");
        case stSubDetailData: return QStringLiteral("SubDtlSec");
        case stCrossData: return QStringLiteral("CrsSec");
        default: return {};
    }
}

// Wraps the text in single quotes and doubles any quote inside it, e.g. it's becomes 'it''s';
// addMacroVariables stores variable values this way.
QString quotedText(QString text) { return '\'' + text.replace('\'', QStringLiteral("''")) + '\''; }

// The fields a field-tree item stands for: (section, field), or empty for a section row.
QStringList fieldOfItem(const QTreeWidgetItem* item) {
    // Only second-level items, a field under its section row, yield a pair; a top-level section
    // row or a null item yields an empty list.
    if (!item || !item->parent()) return {};
    return {item->parent()->text(0), item->text(0)};
}

// The field tree starts a drag carrying "section\nfield".
class FieldTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        // Only the first dragged item counts; returning null for a section row means no drag data
        // is produced, so section rows cannot be dragged.
        const QStringList field = items.isEmpty() ? QStringList() : fieldOfItem(items.first());
        if (field.isEmpty()) return nullptr;
        auto* data = new QMimeData;
        // The section and field are joined by a newline and sent as UTF-8, e.g. section MastSec
        // and field Name become "MastSec\nName".
        data->setData(kFieldMime, field.join('\n').toUtf8());
        return data;
    }
};

// The list: each category of functions with its functions (name and description), then the system
// variables. An entry carries what a double click writes into a memo.
void fillFunctionTree(QTreeWidget* tree) {
    // Two top-level nodes: the functions, grouped under one child per category, and the system
    // variables.
    auto* functions = new QTreeWidgetItem(tree, {QStringLiteral("函数")});
    QTreeWidgetItem* category = nullptr;
    for (const DesignerFunction& function : TfrDesignerForm::functionList()) {
        // A new category node starts whenever an entry's category differs from the previous one,
        // so functionList must keep entries of one category together; a category that reappears
        // later gets a second node.
        if (!category || category->text(0) != function.category)
            category = new QTreeWidgetItem(functions, {function.category});
        auto* item = new QTreeWidgetItem(category, {function.syntax, function.description});
        item->setToolTip(1, function.description);
        // UserRole holds the text a double click inserts; top-level and category nodes leave it
        // empty, which both tree handlers use to ignore them.
        item->setData(0, Qt::UserRole, function.syntax);
    }
    auto* variables = new QTreeWidgetItem(tree, {QStringLiteral("系统变量")});
    for (const QString& name : TfrDesignerForm::systemVariableNames()) {
        auto* item = new QTreeWidgetItem(variables, {name});
        item->setData(0, Qt::UserRole, name);
    }
    tree->expandAll();
    tree->resizeColumnToContents(0);
}

}  // namespace

// Built once on the first call and shared afterwards; each entry is category, syntax and
// description, in the order the tree shows them.
const std::vector<DesignerFunction>& TfrDesignerForm::functionList() {
    static const std::vector<DesignerFunction> functions = {
        {QStringLiteral("统计"), QStringLiteral("SUM(<X>)"), QStringLiteral("返回数据带上表达式 X 的合计")},
        {QStringLiteral("统计"), QStringLiteral("COUNT()"), QStringLiteral("返回数据带输出的记录数")},
        {QStringLiteral("统计"), QStringLiteral("AVG(<X>)"), QStringLiteral("返回数据带上表达式 X 的平均值")},
        {QStringLiteral("统计"), QStringLiteral("MIN(<X>)"), QStringLiteral("返回数据带上表达式 X 的最小值")},
        {QStringLiteral("统计"), QStringLiteral("MAX(<X>)"), QStringLiteral("返回数据带上表达式 X 的最大值")},
        {QStringLiteral("字符串"), QStringLiteral("TRIM(<X>)"), QStringLiteral("返回去掉首尾空格的字符串 X")},
        {QStringLiteral("字符串"), QStringLiteral("UPPERCASE(<X>)"), QStringLiteral("返回转换为大写的字符串 X")},
        {QStringLiteral("字符串"), QStringLiteral("LOWERCASE(<X>)"), QStringLiteral("返回转换为小写的字符串 X")},
        {QStringLiteral("字符串"), QStringLiteral("STR(<X>)"), QStringLiteral("返回数值 X 的字符串")},
        {QStringLiteral("格式"), QStringLiteral("FORMATFLOAT(<Fmt>, <X>)"), QStringLiteral("按格式 Fmt 返回数值 X 的字符串")},
        {QStringLiteral("格式"), QStringLiteral("FORMATDATETIME(<Fmt>, <X>)"), QStringLiteral("按格式 Fmt 返回日期时间 X 的字符串")},
        {QStringLiteral("逻辑"), QStringLiteral("IIF(<X>, <Y>, <Z>)"), QStringLiteral("X 为真时返回 Y，否则返回 Z")},
        {QStringLiteral("其它"), QStringLiteral("OperatorName"), QStringLiteral("返回操作员名称,使用时请设置该属性")},
        {QStringLiteral("其它"), QStringLiteral("Company"), QStringLiteral("返回公司的名称,使用时请设置该属性")},
    };
    return functions;
}

// These names are inserted into a memo as they stand, bracketed by insertIntoMemo.
QStringList TfrDesignerForm::systemVariableNames() {
    return {QStringLiteral("页#"),     QStringLiteral("日期"),     QStringLiteral("时间"),
            QStringLiteral("行#"),     QStringLiteral("累计行#"), QStringLiteral("列#"),
            QStringLiteral("当前行#"), QStringLiteral("总页数"),   QStringLiteral("操作员名称"),
            QStringLiteral("公司名称")};
}

// Works only when exactly one object is selected and it is a memo view; anything else returns
// false and leaves the page untouched.
bool TfrDesignerForm::insertIntoMemo(const QString& text) {
    const auto selection = page_->selection();
    // A view index below zero means the selected object is a band itself.
    if (selection.size() != 1 || selection.front().view < 0) return false;
    const DesignerObject o = selection.front();
    if (reportPage().Bands[o.band].Views[o.view].kind != ViewKind::Memo) return false;
    // The text is appended in square brackets, e.g. SUM(<X>) adds "[SUM(<X>)]" after the memo's
    // text; beginChange keeps the page as it was, so undo removes it.
    beginChange().Bands[o.band].Views[o.view].Memo += QLatin1Char('[') + text + QLatin1Char(']');
    changed();
    // changed() does not reload the inspector, so this shows the memo's new text.
    selectionChanged();
    return true;
}

// An empty file name falls back to the report's title, which then appears in the window title and
// the save messages.
TfrDesignerForm::TfrDesignerForm(TOvReport* report, const QString& fileName, QWidget* parent)
    : QMainWindow(parent), report_(report), fileName_(fileName.isEmpty() ? report->Title : fileName) {
    setObjectName(QStringLiteral("frDesignerForm"));
    // The window deletes itself once closed, so callers must not keep its pointer past closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("报表设计器 - ") + fileName_);
    TOvDesigner::setCurrent(&report_->Designer());

    page_ = new DesignerPage(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidget(page_);
    scroll->setBackgroundRole(QPalette::Mid);
    setCentralWidget(scroll);
    // Every selection change on the page reloads the inspector through selectionChanged.
    connect(page_, &DesignerPage::selectionChanged, this, &TfrDesignerForm::selectionChanged);

    inspector_ = new TObjectInspector(this);
    auto* inspectorDock = new QDockWidget(QStringLiteral("对象查看器"), this);
    inspectorDock->setObjectName(QStringLiteral("InspectorDock"));
    auto* inspectorScroll = new QScrollArea(inspectorDock);
    inspectorScroll->setWidget(inspector_);
    // Resizable so the inspector follows the dock's width and height.
    inspectorScroll->setWidgetResizable(true);
    inspectorDock->setWidget(inspectorScroll);
    addDockWidget(Qt::LeftDockWidgetArea, inspectorDock);
    // Each edit in the inspector is written back into the page by inspectorEdited.
    connect(inspector_, &TObjectInspector::edited, this, &TfrDesignerForm::inspectorEdited);

    dbFields_ = new QDockWidget(QStringLiteral("数据库字段"), this);
    dbFields_->setObjectName(QStringLiteral("DBFields"));
    fieldTree_ = new FieldTree(dbFields_);
    fieldTree_->setObjectName(QStringLiteral("FieldTree"));
    fieldTree_->setHeaderHidden(true);
    fieldTree_->setDragEnabled(true);
    // The field tree is only a drag source and accepts no drops.
    fieldTree_->setDragDropMode(QAbstractItemView::DragOnly);
    dbFields_->setWidget(fieldTree_);
    addDockWidget(Qt::RightDockWidgetArea, dbFields_);
    // Hidden until showDbFields; showEvent reopens it when the stored setting asks for it and data
    // is available.
    dbFields_->hide();
    functions_ = new QDockWidget(QStringLiteral("函数和变量"), this);
    functions_->setObjectName(QStringLiteral("FunctionsDock"));
    functionTree_ = new QTreeWidget(functions_);
    functionTree_->setObjectName(QStringLiteral("FunctionTree"));
    functionTree_->setColumnCount(2);
    functionTree_->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("说明")});
    fillFunctionTree(functionTree_);
    // A double click on an entry carrying insertion text puts it into the selected memo; when no
    // memo is selected insertIntoMemo returns false and nothing happens.
    connect(functionTree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString text = item->data(0, Qt::UserRole).toString();
        if (!text.isEmpty()) insertIntoMemo(text);
    });
    // The chosen entry's description stands under the list, whatever the dock's width.
    auto* functionPane = new QWidget(functions_);
    auto* functionLayout = new QVBoxLayout(functionPane);
    functionLayout->setContentsMargins(0, 0, 0, 0);
    functionLayout->addWidget(functionTree_, 1);
    auto* functionHint = new QLabel(functionPane);
    functionHint->setObjectName(QStringLiteral("FunctionHint"));
    functionHint->setWordWrap(true);
    // Three lines are reserved so the tree does not jump when a description appears or wraps.
    functionHint->setMinimumHeight(functionHint->fontMetrics().lineSpacing() * 3);
    functionHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    functionLayout->addWidget(functionHint);
    // Shows the entry's name and description on two lines, and nothing for nodes without insertion
    // text or when no item is current.
    connect(functionTree_, &QTreeWidget::currentItemChanged, functionHint, [functionHint](QTreeWidgetItem* item) {
        const QString text = item ? item->data(0, Qt::UserRole).toString() : QString();
        functionHint->setText(text.isEmpty() ? QString() : item->text(0) + QLatin1Char('\n') + item->text(1));
    });
    functions_->setWidget(functionPane);
    addDockWidget(Qt::RightDockWidgetArea, functions_);
    inspectorDock->setMinimumWidth(250);
    dbFields_->setMinimumWidth(160);
    functions_->setMinimumWidth(180);
    // Initial widths only; the minimum widths set just above still bound them.
    resizeDocks({inspectorDock, dbFields_, functions_}, {260, 180, 240}, Qt::Horizontal);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(status_, 1);
    // buildActions must come before updateTools, which uses the actions it creates; loadSettings
    // sets zoom, grid and recent fonts before the first inspector load and tool update.
    buildActions();
    loadSettings();
    selectionChanged();
    updateTools();
    resize(1100, 760);
}

TfrDesignerForm::~TfrDesignerForm() = default;

void TfrDesignerForm::buildActions() {
    // Each action is owned by the window and added to it, so its shortcut works in the window even
    // apart from the menus.
    auto action = [this](const QString& name, const QString& text, const QKeySequence& key, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        // The slot may take the checked state, as the snap toggle does, or take nothing.
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    QAction* saveAction = action("FileSave", "保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); });
    QAction* closeAction = action("FileExit", "关闭(&X)", QKeySequence(), [this] { close(); });
    previewAction_ = action("FilePreview", "预览(&V)", QKeySequence(Qt::Key_F5), [this] { preview(); });
    undoAction_ = action("EditUndo", "撤消(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo(); });
    QAction* deleteAction = action("EditDelete", "删除(&D)", QKeySequence(), [this] { deleteSelection(); });
    QAction* bandAction = action("InsertBand", "新建数据带...", QKeySequence(), [this] { showNewBandDialog(); });
    QAction* memoAction = action("InsertMemo", "插入文本框", QKeySequence(),
                                 [this] { page_->setTool(DesignerPage::Tool::Memo); });
    QAction* lineAction = action("InsertLine", "插入线条", QKeySequence(),
                                 [this] { page_->setTool(DesignerPage::Tool::Line); });
    dbFieldToolAction_ = action("InsertDBField", "插入数据库字段", QKeySequence(),
                                [this] { page_->setTool(DesignerPage::Tool::DBField); });
    dbFieldsAction_ = action("InsertFields", "数据库字段列表...", QKeySequence(Qt::Key_Insert), [this] { showDbFields(); });
    QAction* sectionAction = action("SectionDialog", "数据源(&M)...", QKeySequence(Qt::CTRL | Qt::Key_M),
                                    [this] { showSectionDialog(); });
    // Zoom moves by a factor of 1.25 each step, e.g. 1.0 to 1.25 to 1.5625; zooming out divides by
    // the same factor.
    QAction* zoomIn = action("ZoomIn", "放大", QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { setZoom(page_->zoom() * 1.25); });
    QAction* zoomOut = action("ZoomOut", "缩小", QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { setZoom(page_->zoom() / 1.25); });
    QAction* zoomReset = action("Zoom100", "100%", QKeySequence(Qt::CTRL | Qt::Key_0), [this] { setZoom(1.0); });
    // Toggling snap keeps the current grid size and stores the setting at once.
    QAction* snapAction = action("SnapToGrid", "对齐网格", QKeySequence(), [this](bool on) {
        page_->setGrid(page_->gridSize(), on);
        storeSettings();
    });
    snapAction->setCheckable(true);
    snapAction->setChecked(page_->snapToGrid());

    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addActions({saveAction, previewAction_});
    file->addSeparator();
    file->addAction(closeAction);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    edit->addActions({undoAction_, deleteAction});
    QMenu* insert = menuBar()->addMenu(QStringLiteral("插入(&I)"));
    insert->addActions({bandAction, memoAction, lineAction, dbFieldToolAction_, dbFieldsAction_});
    QMenu* tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    tools->addActions({sectionAction, zoomIn, zoomOut, zoomReset, snapAction});

    QToolBar* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->addActions({saveAction, previewAction_, undoAction_});
    bar->addSeparator();
    bar->addActions({bandAction, memoAction, lineAction, dbFieldToolAction_, dbFieldsAction_, sectionAction});
    bar->addSeparator();
    bar->addActions({zoomOut, zoomReset, zoomIn, snapAction});
}

// A document with no pages reads as a shared static empty page, so readers never need a page to
// exist.
const ReportPage& TfrDesignerForm::reportPage() const {
    static const ReportPage empty;
    const ReportDocument& document = report_->Document();
    return document.Pages.empty() ? empty : document.Pages.front();
}

// Goes through EditDocument and creates the first page if there is none, so every edit has a page
// to write to.
ReportPage& TfrDesignerForm::editPage() {
    ReportDocument& document = report_->EditDocument();
    if (document.Pages.empty()) document.Pages.emplace_back();
    return document.Pages.front();
}

// Undo is one level deep: each call replaces the previous copy, so only the latest change can be
// undone. It must be called before the page is modified, since it copies the page as it stands.
ReportPage& TfrDesignerForm::beginChange() {
    undoPage_ = std::make_unique<ReportPage>(reportPage());
    return editPage();
}

void TfrDesignerForm::changed() {
    modified_ = true;
    // The selection may point past a view or band the change removed.
    std::vector<DesignerObject> kept;
    const ReportPage& page = reportPage();
    // Keeps only objects whose band and view still exist; a band selection has view -1, which
    // passes the view test whenever its band exists. E.g. after band 2 of 3 is removed, {2, -1}
    // fails 2 < 2 and is dropped.
    for (const DesignerObject& o : page_->selection())
        if (o.band < static_cast<int>(page.Bands.size()) &&
            o.view < static_cast<int>(page.Bands[o.band].Views.size()))
            kept.push_back(o);
    // The page is laid out again before the filtered selection is set, so the selection refers to
    // the new layout.
    page_->relayout();
    page_->setSelection(std::move(kept));
    updateTools();
}

bool TfrDesignerForm::canUndo() const { return undoPage_ != nullptr; }

// Moves the copy back and clears it, so a second undo does nothing; the selection is cleared
// because indices in the restored page may differ, and changed() then disables the undo action.
void TfrDesignerForm::undo() {
    if (!undoPage_) return;
    editPage() = std::move(*undoPage_);
    undoPage_.reset();
    page_->setSelection({});
    changed();
}

// Returns prefix plus the first number from 1 not used by any band or view, e.g. Memo3 when Memo1
// and Memo2 exist; bands and views share one namespace.
QString TfrDesignerForm::uniqueName(const QString& prefix) const {
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        bool used = false;
        for (const TOvSecView& band : reportPage().Bands) {
            used = used || band.Name == name;
            for (const TOvMemoView& view : band.Views) used = used || view.Name == name;
        }
        if (!used) return name;
    }
}

int TfrDesignerForm::insertBand(TSecType type) {
    TOvSecView band;
    band.Type = type;
    band.Name = uniqueName(bandTypeName(type));
    // New bands start 40 units high.
    band.Height = 40;
    // A data band runs over the section made for it.
    band.DataSet = sectionNameFor(type);
    ReportPage& page = beginChange();
    page.Bands.push_back(band);
    const int index = static_cast<int>(page.Bands.size()) - 1;

    // The section added is the data band's own section, the band's name for an overlay, or the
    // macro section when that does not yet exist; e.g. a second page header adds nothing once
    // MacSec exists. A data band adds its section each time, and selectionChanged drops duplicate
    // names from the data-set list.
    QString section = band.DataSet;
    if (type == stOverlay) section = band.Name;
    bool add = !section.isEmpty();
    if (!add && !report_->Sections().FindSection(kMacroSection)) {
        section = kMacroSection;
        add = true;
    }
    if (add) {
        // Sections belong to the report, not the page, so the copy taken by beginChange above does
        // not hold them.
        TOvSecColumn* created = report_->Sections().Add();
        created->SetSectionName(section);
        created->SetSectionType(type);
    }
    // The new band is selected as a whole (view -1) before changed() filters the selection.
    page_->setSelection({{index, -1}});
    changed();
    refreshDbFields();
    return index;
}

// Returns -1 without any change for a band index out of range; a line gets only its top frame
// edge.
int TfrDesignerForm::insertView(int band, ViewKind kind, QRect rect) {
    if (band < 0 || band >= static_cast<int>(reportPage().Bands.size())) return -1;
    TOvMemoView view;
    view.kind = kind;
    view.Name = uniqueName(kind == ViewKind::Line ? QStringLiteral("Line") : QStringLiteral("Memo"));
    view.Left = rect.left();
    view.Top = rect.top();
    view.Width = rect.width();
    view.Height = rect.height();
    if (kind == ViewKind::Line) view.FrameTyp = frameTop;
    // The page returned by beginChange is edited, after the copy for undo has been kept.
    auto& views = beginChange().Bands[band].Views;
    views.push_back(view);
    const int index = static_cast<int>(views.size()) - 1;
    page_->setSelection({{band, index}});
    changed();
    return index;
}

// FindExact is tried first and FindSection only when that finds nothing; a missing section,
// recordset or field returns -1 and adds nothing.
int TfrDesignerForm::dropField(int band, QPoint at, const QString& section, const QString& field) {
    const TOvSecColumn* source = report_->Sections().FindExact(section);
    if (!source) source = report_->Sections().FindSection(section);
    if (!source || !source->GetRecordset()) return -1;
    const orvex::FieldDef* def = nullptr;
    // When several fields share the name, the last one found is used.
    for (const orvex::FieldDef& f : source->DataSet().fields())
        if (QString::fromStdString(f.name) == field) def = &f;
    if (!def) return -1;
    // The memo is 100 by 24 with its top-left at the drop point.
    const int index = insertView(band, ViewKind::Memo, QRect(at, QSize(100, 24)));
    if (index < 0) return -1;
    // insertView already kept the copy for undo, so these field settings go without a new copy and
    // one undo removes the memo together with them.
    TOvMemoView& memo = editPage().Bands[band].Views[index];
    memo.FieldName = field;
    // The field's defined size is narrowed to 16 bits.
    memo.FieldSize = static_cast<std::int16_t>(def->definedSize);
    memo.FieldType = fieldTypeOf(def->type);
    // The memo shows the field as [section."field"], e.g. [MastSec."Name"].
    memo.Memo = QStringLiteral("[") + section + QStringLiteral(".\"") + field + QStringLiteral("\"]");
    // The layout was already refreshed inside insertView; only a repaint and an inspector reload
    // are needed for the new field settings.
    page_->update();
    selectionChanged();
    return index;
}

void TfrDesignerForm::deleteSelection() {
    const std::vector<DesignerObject> selection = page_->selection();
    if (selection.empty()) return;
    // A band goes with every object in it, and a report without its data band prints no rows: it
    // goes only when the user says so.
    QStringList bands;
    for (const DesignerObject& o : selection)
        if (o.view < 0) bands << reportPage().Bands[o.band].Name;
    if (!bands.isEmpty() &&
        orvex::ui::uiService()->messageBox(
            "确认", QStringLiteral("确实要删除数据带 %1 及其中的全部对象吗?").arg(bands.join(QStringLiteral("、"))).toStdString(),
            orvex::ui::MB_YESNO | orvex::ui::MB_ICONQUESTION) != orvex::ui::IDYES)
        return;
    ReportPage& page = beginChange();
    // Views from the last, so earlier indices stay valid; bands after their views.
    std::vector<DesignerObject> order = selection;
    std::sort(order.begin(), order.end(), [](const DesignerObject& a, const DesignerObject& b) {
        return a.band != b.band ? a.band > b.band : a.view > b.view;
    });
    for (const DesignerObject& o : order) {
        if (o.view >= 0) page.Bands[o.band].Views.erase(page.Bands[o.band].Views.begin() + o.view);
        else page.Bands.erase(page.Bands.begin() + o.band);
    }
    page_->setSelection({});
    changed();
}

// The data-set list is every section name without duplicates; the inspector shows only the first
// selected object, or nothing when the selection is empty.
void TfrDesignerForm::selectionChanged() {
    const auto& selection = page_->selection();
    const ReportPage& page = reportPage();
    QStringList dataSets;
    for (int i = 0; i < report_->Sections().Count(); ++i) dataSets << report_->Sections().GetSection(i)->SectionName();
    dataSets.removeDuplicates();
    if (selection.empty()) {
        inspector_->load(nullptr, nullptr, dataSets);
        return;
    }
    const DesignerObject& o = selection.front();
    const TOvSecView& band = page.Bands[o.band];
    inspector_->load(&band, o.view >= 0 ? &band.Views[o.view] : nullptr, dataSets);
}

// Each inspector edit keeps a fresh undo copy first, so undo reverts only the latest edit; a
// changed font name is recorded as recent and the inspector's font list refreshed.
void TfrDesignerForm::inspectorEdited() {
    const auto selection = page_->selection();
    if (selection.empty()) return;
    const DesignerObject o = selection.front();
    TOvSecView& band = beginChange().Bands[o.band];
    TOvMemoView* view = o.view >= 0 ? &band.Views[o.view] : nullptr;
    const QString fontBefore = view ? view->FontName : QString();
    inspector_->store(band, view);
    if (view && view->FontName != fontBefore) {
        rememberFont(view->FontName);
        inspector_->setRecentFonts(recentFonts());
    }
    changed();
}

// Preview and field insertion are allowed only while the master section exists and has a
// recordset.
bool TfrDesignerForm::dataToolsEnabled() const {
    const TOvSecColumn* master = report_->Sections().FindSection(kMasterSection);
    return master && master->GetRecordset() != nullptr;
}

void TfrDesignerForm::updateTools() {
    const bool enabled = dataToolsEnabled();
    previewAction_->setEnabled(enabled);
    dbFieldToolAction_->setEnabled(enabled);
    dbFieldsAction_->setEnabled(enabled);
    // When data goes away while the field tool is active, the page falls back to the select tool.
    if (!enabled && page_->tool() == DesignerPage::Tool::DBField) page_->setTool(DesignerPage::Tool::Select);
    undoAction_->setEnabled(canUndo());
}

void TfrDesignerForm::showNewBandDialog() {
    TfrBandTypesForm dialog(this);
    // A type of stNone means the dialog was accepted without a band type, and nothing is inserted.
    if (dialog.exec() == QDialog::Accepted && dialog.selectedType() != stNone) insertBand(dialog.selectedType());
}

void TfrDesignerForm::showSectionDialog() {
    // Accepting refreshes the field tree and marks the report modified; tools are re-evaluated
    // whether or not the dialog was accepted.
    TSecMtn dialog(report_, this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok) {
        refreshDbFields();
        modified_ = true;
    }
    updateTools();
}

// Only sections with a recordset are listed; each top row shows ReportDataSetName, which becomes
// the section in the drag data that dropField looks up.
void TfrDesignerForm::refreshDbFields() {
    fieldTree_->clear();
    for (int i = 0; i < report_->Sections().Count(); ++i) {
        const TOvSecColumn* section = report_->Sections().GetSection(i);
        if (!section->GetRecordset()) continue;
        auto* item = new QTreeWidgetItem(fieldTree_, {section->ReportDataSetName()});
        for (const orvex::FieldDef& f : section->DataSet().fields())
            new QTreeWidgetItem(item, {QString::fromStdString(f.name)});
        item->setExpanded(true);
    }
}

// Stores settings right away so the dock's visibility is kept for the next opening.
void TfrDesignerForm::showDbFields() {
    if (!dataToolsEnabled()) return;
    refreshDbFields();
    dbFields_->show();
    dbFields_->raise();
    storeSettings();
}

// Returns null without data tools; otherwise keeps and returns the form ShowReport gives.
TfrPreviewForm* TfrDesignerForm::preview() {
    if (!dataToolsEnabled()) return nullptr;
    preview_ = report_->ShowReport();
    return preview_;
}

// A template that would print without the band of its data is not handed on: the stored one stays.
bool TfrDesignerForm::refusedForSaving() const {
    // An empty name from MissingDataBand means no data band is missing; otherwise the message
    // names it.
    const QString missing = report_->MissingDataBand();
    if (missing.isEmpty()) return false;
    orvex::ui::uiService()->messageBox(
        "错误", QStringLiteral("没有保存：%1。请先插入该数据带。").arg(missing).toStdString(),
        orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
    return true;
}

// Without a handler the status bar says nothing was saved; a handler that throws shows its
// message. Either way false is returned and the report stays modified.
bool TfrDesignerForm::save() {
    if (refusedForSaving()) return false;
    orvex::MemoryStream& stream = report_->SaveToMemoryStream();
    if (!report_->_OnDesignSaveReport) {
        status_->setText(QString::fromUtf8(kNothingSaved));
        return false;
    }
    try {
        report_->_OnDesignSaveReport(report_, stream);
    } catch (const std::exception& e) {
        // A handler that could not store the template leaves the changes unsaved, and says why.
        orvex::ui::uiService()->messageBox("错误", e.what(), orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
        return false;
    }
    modified_ = false;
    status_->setText(QStringLiteral("已保存 ") + fileName_);
    page_->update();
    return true;
}

// The status shows the page's resulting zoom as a rounded percent, e.g. 1.5625 becomes 156%.
void TfrDesignerForm::setZoom(double zoom) {
    page_->setZoom(zoom);
    status_->setText(QStringLiteral("%1%").arg(std::lround(page_->zoom() * 100)));
    storeSettings();
}

// Copies the macro section's rows into the document's variables under one category: column 0 is
// the name, trimmed, and column 1 the value, quoted. These variables are written outside
// beginChange, so undo does not cover them and modified_ is not set.
void TfrDesignerForm::addMacroVariables() {
    const TOvSecColumn* macro = report_->Sections().FindSection(kMacroSection);
    if (!macro || !macro->GetRecordset() || macro->DataSet().recordCount() == 0) return;
    const orvex::RecordsetView& set = macro->DataSet();
    // An empty name throws at its row, after the category and the rows before it were already
    // added.
    if (set.fields().size() < 2) throw std::runtime_error(kMacroRecordError);
    // Category entries start with a space, which is how the erase below finds where the category
    // ends.
    const QString category = QStringLiteral(" ") + kMacroSection;
    std::vector<ReportVariable>& variables = report_->EditDocument().Variables;
    // A second showing replaces the category instead of doubling it.
    const auto first = std::find_if(variables.begin(), variables.end(),
                                    [&](const ReportVariable& v) { return v.Name == category; });
    if (first != variables.end()) {
        // The category runs to the next name that starts with a space, e.g. [" MacSec", "A", "B",
        // " Other", "C"] loses the first three entries.
        auto last = first + 1;
        while (last != variables.end() && !last->Name.startsWith(' ')) ++last;
        variables.erase(first, last);
    }
    // The category entry itself holds an empty quoted string.
    variables.push_back({category, QStringLiteral("''")});
    for (std::size_t row = 0; row < set.recordCount(); ++row) {
        const QString name = GridModel::displayText(set.cellAt(row, 0)).trimmed();
        if (name.isEmpty()) throw std::runtime_error(kMacroRecordError);
        variables.push_back({name, quotedText(GridModel::displayText(set.cellAt(row, 1)))});
    }
}

// Runs its work only on the first showing: macro variables, whose errors are shown without
// stopping the window, then the designer's OnShow callback, then the field dock if it was stored
// as visible and data is available.
void TfrDesignerForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    try {
        addMacroVariables();
    } catch (const std::exception& e) {
        orvex::ui::uiService()->messageBox("错误", e.what(), orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
    }
    if (report_->Designer().OnShow) report_->Designer().OnShow();
    if (dbFieldsWanted_ && dataToolsEnabled()) showDbFields();
}

// The question is asked only when the report is modified and the designer has CloseQuery set;
// otherwise the window closes at once. Cancel keeps it open, No tells the handler with no stream,
// Yes saves through the close handler.
void TfrDesignerForm::closeEvent(QCloseEvent* event) {
    if (modified_ && report_->Designer().CloseQuery) {
        const std::string text = "保存变动 到 " + fileName_.toStdString() + "?";
        const int answer = orvex::ui::uiService()->messageBox(
            "确认", text, orvex::ui::MB_YESNOCANCEL | orvex::ui::MB_ICONQUESTION);
        if (answer == orvex::ui::IDCANCEL) {
            event->ignore();
            return;
        }
        if (answer == orvex::ui::IDNO) {
            if (report_->_OnCloseSaveReport) report_->_OnCloseSaveReport(report_, orvex::ui::IDNO, nullptr);
            closeResult_ = orvex::ui::mrCancel;
        } else if (report_->_OnCloseSaveReport) {
            // The refusal message has already been shown by refusedForSaving.
            if (refusedForSaving()) {
                // Stay open so the template can be mended, or closed with No.
                event->ignore();
                return;
            }
            orvex::MemoryStream& stream = report_->SaveToMemoryStream();
            try {
                report_->_OnCloseSaveReport(report_, orvex::ui::IDYES, &stream);
            } catch (const std::exception& e) {
                // The template was not stored: stay open so the changes are not lost.
                orvex::ui::uiService()->messageBox("错误", e.what(), orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
                event->ignore();
                return;
            }
            modified_ = false;
            closeResult_ = orvex::ui::mrOk;
        } else {
            // Nothing would receive the template: say so rather than report a save.
            orvex::ui::uiService()->messageBox("确认", kNothingSaved, orvex::ui::MB_OK | orvex::ui::MB_ICONWARNING);
            closeResult_ = orvex::ui::mrCancel;
        }
    }
    // Settings are stored on every close that is accepted.
    storeSettings();
    event->accept();
}

// Each application keeps its own zoom, grid and dock settings under its own name.
QString TfrDesignerForm::settingsKey() const {
    return QStringLiteral("Software\\OvReport\\") + QCoreApplication::applicationName();
}

// The recent fonts are one semicolon-separated value; empty parts are skipped and any registry
// failure yields an empty list.
QStringList TfrDesignerForm::recentFonts() {
    try {
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        if (!registry.openKey(kFontKey, false) || !registry.valueExists("Recent")) return {};
        return QString::fromStdString(registry.readString("Recent")).split(';', Qt::SkipEmptyParts);
    } catch (const std::exception&) {
        return {};
    }
}

// Moves the font to the front without duplicates and keeps the first eight, e.g. B;A plus A gives
// A;B; a write failure is ignored.
void TfrDesignerForm::rememberFont(const QString& font) {
    QStringList fonts = recentFonts();
    fonts.removeAll(font);
    fonts.prepend(font);
    while (fonts.size() > kRecentFontCount) fonts.removeLast();
    try {
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        registry.openKey(kFontKey, true);
        registry.writeString("Recent", fonts.join(';').toStdString());
    } catch (const std::exception&) {
    }
}

// Recent fonts are loaded first, so they reach the inspector even when the settings key is absent.
// Defaults are a grid of 4, snap on and the field dock hidden; zoom is stored as a percent, e.g.
// 125 becomes 1.25.
void TfrDesignerForm::loadSettings() {
    inspector_->setRecentFonts(recentFonts());
    try {
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        if (!registry.openKey(settingsKey().toStdString(), false)) return;
        if (registry.valueExists("Zoom")) page_->setZoom(registry.readInteger("Zoom") / 100.0);
        const int grid = registry.valueExists("GridSize") ? static_cast<int>(registry.readInteger("GridSize")) : 4;
        const bool snap = !registry.valueExists("SnapToGrid") || registry.readInteger("SnapToGrid") != 0;
        page_->setGrid(grid, snap);
        dbFieldsWanted_ = registry.valueExists("DBFieldsVisible") && registry.readInteger("DBFieldsVisible") != 0;
    } catch (const std::exception&) {
        // Settings are a convenience: a hive that cannot be read leaves the defaults.
    }
}

// Zoom is written as a rounded percent and the flags as 1 or 0; any registry failure is ignored.
void TfrDesignerForm::storeSettings() const {
    try {
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        registry.openKey(settingsKey().toStdString(), true);
        registry.writeInteger("Zoom", static_cast<std::uint32_t>(std::lround(page_->zoom() * 100)));
        registry.writeInteger("GridSize", static_cast<std::uint32_t>(page_->gridSize()));
        registry.writeInteger("SnapToGrid", page_->snapToGrid() ? 1 : 0);
        registry.writeInteger("DBFieldsVisible", dbFields_->isVisible() ? 1 : 0);
    } catch (const std::exception&) {
    }
}
