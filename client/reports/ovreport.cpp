/*
 * Implements the report component: a grid that keeps a template document and named sections with
 * their record sets, and turns them into prepared reports, previews and grid rows. Templates are
 * read with readRept into a shared ReportDocument and written with writeRept; EditDocument copies
 * the document before a change while another holder shares it. environment() connects the engine
 * to the sections' data sets, the macro variables and memo measurement, and previewEnvironment
 * copies the data so a preview can outlive later loads. BuildGridColumns derives grid columns from
 * the first page's master header, data and footer memos. RefreshGrid fills the grid's two record
 * sets by running the engine and catching each data and footer band's output.
 */
#include "client/reports/ovreport.h"

#include <algorithm>
#include <deque>

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "client/reports/memo_text.h"
#include "client/reports/report_preview.h"
#include "client/reports/report_printer.h"
#include "client/reports/rept_format.h"
#include "platform/clock.h"
#include "platform/ui_service.h"

namespace {

// A copy of the records a data set shows, in the order it shows them, on the record it stands on;
// `held` grows by what the copy holds: its cells and their texts and bytes.
void copyShownRecords(const orvex::RecordsetView& from, orvex::RecordsetView& to, std::size_t& held) {
    // The copy takes the source's fields, and held grows by the copy's own size once. Each cell
    // adds its size plus its text's or bytes' size. For example, 2 rows of 3 fields with one
    // 10-character text add sizeof(to) + 6 × sizeof(Variant) + 10.
    to.reset(from.fields());
    held += sizeof(to);
    for (std::size_t row = 0; row < from.recordCount(); ++row) {
        std::vector<orvex::Variant> values;
        values.reserve(from.fields().size());
        for (std::size_t field = 0; field < from.fields().size(); ++field) {
            const orvex::Variant& cell = from.cellAt(row, field);
            held += sizeof(cell);
            if (cell.type() == orvex::VarType::Text) held += cell.text().size();
            if (cell.type() == orvex::VarType::ByteArray) held += cell.bytes().size();
            values.push_back(cell);
        }
        to.appendRow(std::move(values));
    }
    // The copy is left on the record the source stands on, not on the last appended row.
    to.setRecNo(from.recNo());
}

// MacSec's rows become macro variables, and MastSec is re-sorted with the grid in titleClicked.
const QString kMacroSection = QStringLiteral("MacSec");
const QString kMasterSection = QStringLiteral("MastSec");
// Shown in place of the engine's message when the failing memo lies in a footer band.
const char kScriptCalcError[] = "Script Calc Error!";

// The record-set type of a memo's field type; false for a type outside the list.
bool adoTypeOf(std::int32_t fieldType, orvex::AdoType& type) {
    using orvex::AdoType;
    // Blob and Graphic share one type, Memo and FmtMemo another, and Variant maps to a wide
    // string. On false the caller still makes the grid column but gives the record sets no field
    // for it.
    switch (fieldType) {
        case ftString: type = AdoType::adVarChar; return true;
        case ftSmallint: type = AdoType::adSmallInt; return true;
        case ftInteger: type = AdoType::adInteger; return true;
        case ftWord: type = AdoType::adUnsignedSmallInt; return true;
        case ftBoolean: type = AdoType::adBoolean; return true;
        case ftFloat: type = AdoType::adDouble; return true;
        case ftCurrency: type = AdoType::adCurrency; return true;
        case ftBCD: type = AdoType::adNumeric; return true;
        case ftDate: type = AdoType::adDBDate; return true;
        case ftTime: type = AdoType::adDBTime; return true;
        case ftDateTime: type = AdoType::adDBTimeStamp; return true;
        case ftBytes: type = AdoType::adBinary; return true;
        case ftVarBytes: type = AdoType::adVarBinary; return true;
        case ftBlob: case ftGraphic: type = AdoType::adLongVarBinary; return true;
        case ftMemo: case ftFmtMemo: type = AdoType::adLongVarChar; return true;
        case ftFixedChar: type = AdoType::adChar; return true;
        case ftWideString: type = AdoType::adVarWChar; return true;
        case ftLargeint: type = AdoType::adBigInt; return true;
        case ftVariant: type = AdoType::adVarWChar; return true;
        default: return false;
    }
}

// Only these text types carry FieldSize into the field definition; every other type gets size 0.
bool sizedType(std::int32_t fieldType) {
    return fieldType == ftString || fieldType == ftMemo || fieldType == ftFmtMemo || fieldType == ftFixedChar ||
           fieldType == ftWideString;
}

// left/right/centre and vertically centred give a column alignment; other alignments none.
bool columnAlignment(std::int32_t alignment, TAlignment& result) {
    // The low two bits hold the horizontal alignment and the next two the vertical one. Only
    // vertically centred memos give a result; frtaMiddle with frtaRight, for example, gives
    // taRightJustify. On false, result is left as it was.
    if ((alignment & 12) != frtaMiddle) return false;
    switch (alignment & 3) {
        case frtaLeft: result = taLeftJustify; return true;
        case frtaRight: result = taRightJustify; return true;
        case frtaCenter: result = taCenter; return true;
        default: return false;
    }
}

// A null band gives an empty list. Only memo views are kept, in the band's order, and the pointers
// point into the band.
std::vector<const TOvMemoView*> memosOf(const TOvSecView* band) {
    std::vector<const TOvMemoView*> memos;
    if (band)
        for (const TOvMemoView& view : band->Views)
            if (view.kind == ViewKind::Memo) memos.push_back(&view);
    return memos;
}

// A grid text stored into a field of its type; a text the field cannot take is stored without
// thousands separators, or as null, so that one odd memo does not lose the row.
orvex::Variant fieldValue(const orvex::FieldDef& field, const QString& text) {
    // An empty text becomes null for a non-text field, while a text field still gets the empty
    // string.
    if (text.isEmpty() && !orvex::isTextType(field.type)) return orvex::Variant::null();
    // The text is tried as given and then with every comma removed. A value such as "1,234.50" can
    // thus pass on the second try; when both conversions throw, the cell is null.
    for (const QString& candidate : {text, QString(text).remove(',')}) {
        try {
            return orvex::Recordset::convertForField(field, orvex::Variant(candidate.toStdString()));
        } catch (const orvex::RecordsetError&) {
        } catch (const orvex::VariantError&) {
        }
    }
    return orvex::Variant::null();
}

bool isDataBand(TSecType type) { return type == stMasterData || type == stDetailData || type == stSubDetailData; }
bool isFooterBand(TSecType type) {
    return type == stMasterFooter || type == stDetailFooter || type == stSubDetailFooter || type == stGroupFooter;
}

}  // namespace

// The grid gets dataSet2_ as its second source. This report's designer settings become the current
// ones, so the report created last wins.
TOvReport::TOvReport(QWidget* parent) : TRptDBGrid(parent), document_(std::make_shared<ReportDocument>()) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    SetDataSource2(&dataSet2_);
    TOvDesigner::setCurrent(&designer_);
    // A column's display format turns its numbers into the report's notation before rounding.
    gridModel()->setValueFormat([this](int column, const QString& text) {
        const QString& format = Column(column)->DisplayFormat;
        // An empty format or empty text is shown as it is; the ok flag is not consulted, so
        // formatNumberText's result is used either way.
        if (format.isEmpty() || text.isEmpty()) return text;
        bool ok = false;
        return formatNumberText(format, text, ok);
    });
}

TOvReport::~TOvReport() {
    // Cleared only while still current, so destroying an older report leaves a newer report's
    // settings in place.
    if (TOvDesigner::current() == &designer_) TOvDesigner::setCurrent(nullptr);
}

ReportDocument& TOvReport::EditDocument() {
    // Copy on write: while another shared_ptr holds the document, the change goes to a fresh copy,
    // and the other holder keeps the unchanged one.
    if (document_.use_count() > 1) document_ = std::make_shared<ReportDocument>(*document_);
    return *document_;
}

void TOvReport::showError(const QString& text) const {
    orvex::ui::uiService()->messageBox(kReptErrorCaption, text.toStdString(), orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
}

void TOvReport::LoadFromMemoryStream(orvex::MemoryStream& stream) {
    // Clearing the sections first makes LoadFromStream add new ones; the position is rewound so
    // the whole stream is read.
    sections_.Clear();
    stream.setPosition(0);
    LoadFromStream(stream);
}

bool TOvReport::LoadFromStream(orvex::MemoryStream& stream) {
    const auto& bytes = stream.bytes();
    // Reading starts at the stream's position, clamped to its size, so a position past the end
    // gives empty data. The stream is left at its end whether reading succeeds or not.
    const std::size_t from = std::min(stream.position(), bytes.size());
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()) + from, bytes.size() - from);
    stream.setPosition(bytes.size());
    ReptContent content;
    try {
        content = readRept(data);
    } catch (const ReptFormatError& e) {
        // A refused template leaves an empty document, and templateRefused_ keeps ShowReport from
        // reporting the emptiness a second time. The sections are not touched.
        document_ = std::make_shared<ReportDocument>();
        templateRefused_ = true;
        // Missing components and a template over the size bound are told as they are; any other
        // fault as a broken template.
        const bool told = dynamic_cast<const ReptMissingComponents*>(&e) || dynamic_cast<const ReptTooLarge*>(&e);
        showError(told ? QString::fromUtf8(e.what()) : QString::fromUtf8(kReptBrokenMessage));
        return false;
    }
    // Existing sections are reused by index and renamed; a name with no section at its index adds
    // one.
    const bool hadSections = sections_.Count() > 0;
    for (int i = 0; i < content.sectionNames.size(); ++i) {
        TOvSecColumn* section = hadSections ? sections_.GetSection(i) : nullptr;
        if (!section) section = sections_.Add();
        section->SetSectionName(content.sectionNames[i]);
    }
    document_ = std::make_shared<ReportDocument>(std::move(content.document));
    templateRefused_ = false;
    return true;
}

// The member stream is cleared and reused, so the returned reference holds only the latest
// template. The section names are written in order with the current time.
orvex::MemoryStream& TOvReport::SaveToMemoryStream() {
    stream_.clear();
    QStringList names;
    for (int i = 0; i < sections_.Count(); ++i) names << sections_.GetSection(i)->SectionName();
    const std::string bytes = writeRept(*document_, names, orvex::clock::now());
    stream_.write(bytes.data(), bytes.size());
    stream_.setPosition(0);
    return stream_;
}

std::vector<std::pair<QString, QString>> TOvReport::MacroVariables() const {
    std::vector<std::pair<QString, QString>> variables;
    const TOvSecColumn* macro = sections_.FindSection(kMacroSection);
    if (!macro) return variables;
    const orvex::RecordsetView& set = macro->DataSet();
    // The macro section needs at least two fields: column 0 gives each name and column 1 its
    // value, both as trimmed display text. With no such section or fewer fields the list is empty.
    if (set.fields().size() < 2) return variables;
    for (std::size_t row = 0; row < set.recordCount(); ++row)
        variables.emplace_back(GridModel::displayText(set.cellAt(row, 0)).trimmed(),
                               GridModel::displayText(set.cellAt(row, 1)).trimmed());
    return variables;
}

ReportEnvironment TOvReport::environment() const {
    ReportEnvironment env;
    // Sections are found here with FindExact, and the pointer refers to the section's live data
    // set.
    env.findDataSet = [this](const QString& name) -> const orvex::RecordsetView* {
        const TOvSecColumn* section = sections_.FindExact(name);
        return section ? &section->DataSet() : nullptr;
    };
    env.macroVariables = MacroVariables();
    env.operatorName = OperatorName;
    env.company = Company;
    env.onGetValue = OnGetValue;
    // The engine measures memos with the same function that draws them, so layout and drawing
    // agree.
    env.memoHeight = MemoTextHeight;
    return env;
}

QString TOvReport::MissingDataBand() const {
    for (int i = 0; i < sections_.Count(); ++i) {
        const TOvSecColumn& section = *sections_.GetSection(i);
        const TSecType type = section.SectionType();
        // Only master, detail, subdetail and cross data sections are checked, and each is looked
        // for on every page. The first one without a band gives the message naming its band type
        // and section; the result is empty when all have one.
        if (type != stMasterData && type != stDetailData && type != stSubDetailData && type != stCrossData) continue;
        // Which data set the band runs over is the preparation's to judge; it names a wrong one.
        bool found = false;
        for (const ReportPage& page : document_->Pages)
            found = found || page.findBand(type);
        if (!found)
            return QStringLiteral("报表缺少%1带，数据集 \"%2\" 的记录无处输出").arg(bandTypeCaption(type), section.SectionName());
    }
    return {};
}

bool TOvReport::refusedForPrinting() const {
    const QString missing = MissingDataBand();
    // The message is shown here, and true means printing is refused.
    if (!missing.isEmpty()) showError(QStringLiteral("无法打印：%1。").arg(missing));
    return !missing.isEmpty();
}

bool TOvReport::PrepareReport(PreparedReport& report) {
    // The engine runs only when no data band is missing.
    return !refusedForPrinting() && prepare(report, environment());
}

bool TOvReport::prepare(PreparedReport& report, const ReportEnvironment& environment) {
    try {
        // Only ReportError is turned into a message and false; other exceptions propagate to the
        // caller.
        report = ReportEngine().prepare(document_, environment);
        return true;
    } catch (const ReportError& e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
}

ReportEnvironment TOvReport::previewEnvironment(std::size_t& dataBytes) const {
    // The preview writes its pages after this component may have loaded other data or gone: it
    // keeps the data sets as they are now.
    auto sets = std::make_shared<std::deque<std::pair<QString, orvex::RecordsetView>>>();
    // dataBytes starts at 0 and sums the copies of all sections. The deque is held by a shared_ptr
    // that the lookup captures, so the copies live as long as the environment's function does.
    dataBytes = 0;
    for (int i = 0; i < sections_.Count(); ++i) {
        const TOvSecColumn* section = sections_.GetSection(i);
        sets->emplace_back();
        sets->back().first = section->SectionName();
        copyShownRecords(section->DataSet(), sets->back().second, dataBytes);
    }
    ReportEnvironment env = environment();
    env.findDataSet = [sets](const QString& name) -> const orvex::RecordsetView* {
        // The name must match exactly, and the first section with that name wins.
        for (const auto& [each, set] : *sets)
            if (each == name) return &set;
        return nullptr;
    };
    // What the open previews hold counts towards the bound of this one: a few previews each just
    // under it cannot exhaust the desktop's memory together.
    env.maxPreparedBytes = TfrPreviewForm::OpenPreviewsBound();
    env.heldElsewhere = TfrPreviewForm::HeldByOpenPreviews();
    return env;
}

TfrPreviewForm* TOvReport::ShowReport() {
    // Nothing to show is no preview: a template that could not be read was told as it was read.
    if (document_->empty()) {
        // An empty document always returns null, but the message is shown only when the template
        // was not refused while being read.
        if (!templateRefused_) showError(QString::fromUtf8(kNoPagesMessage));
        return nullptr;
    }
    if (refusedForPrinting()) return nullptr;
    std::size_t dataBytes = 0;
    ReportEnvironment previewed = previewEnvironment(dataBytes);
    PreparedReport report;
    try {
        // With an OnGetValue handler, the report is prepared directly and no progress window is
        // shown.
        if (OnGetValue) {
            // The handler answers while the report is prepared, when it and what it reads are here.
            report = ReportEngine().prepare(document_, previewed);
        } else {
            // The report is laid out and its first page written before the window opens, so that
            // a page past the bound is refused here; a long layout turns the event loop as it
            // goes, and a long first page is written in slices, both with their progress, which a
            // cancel ends.
            const auto firstPage = [&](const OutputProgress& progress) {
                // The layout calls going as it proceeds, which reports progress without counts. A
                // stop ends the layout with ReportStopped, and firstPage then returns false.
                previewed.going = [&progress] { return progress(0, 0); };
                try {
                    report = ReportEngine().layOut(document_, std::move(previewed));
                } catch (const ReportStopped&) {
                    return false;
                }
                // The copied data counts towards what the prepared report holds, so the preview
                // bound includes it.
                report.heldBytes += dataBytes;
                // writePage returns false until page 0 is finished within a slice, and each
                // unfinished slice reports the page count. A cancel returns false and no preview
                // is made.
                while (!report.empty() && !report.writePage(0, writingSliceFromNow()))
                    if (!progress(0, static_cast<int>(report.pages.size()))) return false;
                return true;
            };
            // The window becomes the progress owner only while visible. A false result, cancel or
            // refusal, returns null without a message.
            if (!TfrPreviewForm::RunWithProgress(window()->isVisible() ? window() : nullptr, Qt::ApplicationModal, QStringLiteral("预览"),
                                                 QStringLiteral("正在生成预览"), firstPage))
                return nullptr;
        }
    } catch (const ReportError& e) {
        showError(QString::fromUtf8(e.what()));
        return nullptr;
    }
    // A window that printed without naming the report leaves it its own name.
    const QString title = Title == QLatin1String(kUntitled) ? document_->Info.Name : Title;
    QString caption = QStringLiteral("预览");
    if (!title.isEmpty()) caption += QStringLiteral(" - ") + title;
    auto* form = new TfrPreviewForm(std::move(report), caption);
    lastPreview_ = form;
    // With MDIPreview, the first ancestor that is a subwindow of an MDI area receives the form as
    // a new subwindow, and ModalPreview is then not applied. Without such an ancestor, the form
    // opens on its own below.
    if (MDIPreview)
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* window = qobject_cast<QMdiSubWindow*>(w); window && window->mdiArea()) {
                QMdiSubWindow* child = window->mdiArea()->addSubWindow(form);
                child->showNormal();
                return form;
            }
    if (ModalPreview) form->setWindowModality(Qt::ApplicationModal);
    form->show();
    return form;
}

void TOvReport::BuildGridColumns() {
    // Writing the template also refreshes stream_. A written template of 59 bytes or fewer leaves
    // the columns and fields as they are.
    if (SaveToMemoryStream().size() <= 59) return;
    editColumns().clear();
    fieldNames_.clear();
    const ReportPage& page = document_->Pages.front();
    const TOvSecView* headerBand = page.findBand(stMasterHeader);
    if (headerBand) set_UseMultiTitle(headerBand->UseMultiTitle);
    std::vector<const TOvMemoView*> headers = memosOf(headerBand);
    std::vector<const TOvMemoView*> data = memosOf(page.findBand(stMasterData));
    const std::vector<const TOvMemoView*> footers = memosOf(page.findBand(stMasterFooter));
    // Columns are built only when header and data memo counts are equal and non-zero and the
    // footers number at most the headers squared. Three headers and three data memos, for example,
    // allow up to nine footers. Otherwise the cleared columns are announced as they are.
    if (headers.size() != data.size() || headers.empty() || headers.size() * headers.size() < footers.size()) {
        gridModel()->columnsChanged();
        return;
    }
    // Sorting both lists by Left pairs each header with the data memo under it, position by
    // position.
    auto byLeft = [](const TOvMemoView* a, const TOvMemoView* b) { return a->Left < b->Left; };
    std::sort(headers.begin(), headers.end(), byLeft);
    std::sort(data.begin(), data.end(), byLeft);
    set_UseSumRow(!footers.empty());
    std::vector<orvex::FieldDef> fields;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const TOvMemoView& header = *headers[i];
        auto column = std::make_unique<TColumnEh>();
        column->Label = column->TitleCaption = header.TreeText;
        columnAlignment(header.Alignment, column->TitleAlignment);
        columnAlignment(data[i]->Alignment, column->Alignment);
        column->FieldName = header.FieldName.trimmed();
        column->Width = header.Width;
        // Any display format becomes two decimals, with a thousands separator only when the
        // header's format has a comma.
        if (!header.DisplayFormat.isEmpty())
            column->DisplayFormat = header.DisplayFormat.contains(',') ? QStringLiteral(",#0.00") : QStringLiteral("#0.00");
        column->Visible = header.Visible;
        fieldNames_ << header.FieldName;
        // A footer memo whose trimmed field name matches the column's, ignoring case, marks the
        // column for a static footer that RefreshGrid fills.
        for (const TOvMemoView* footer : footers)
            if (footer->FieldName.trimmed().compare(column->FieldName, Qt::CaseInsensitive) == 0)
                column->FooterValueType = fvtStaticText;
        editColumns().push_back(std::move(column));
        orvex::AdoType type;
        // A column without a record-set type stays in the grid but adds no field, so both record
        // sets get the same narrower field list.
        if (!adoTypeOf(header.FieldType, type)) continue;
        fields.push_back({header.FieldName.toStdString(), type,
                          sizedType(header.FieldType) ? static_cast<std::int32_t>(header.FieldSize) : 0, true});
    }
    records().reset(fields);
    dataSet2_.reset(fields);
    applyColumns();
}

void TOvReport::applyColumns() {
    gridModel()->columnsChanged();
    // Widths and hidden states are applied after the model learns of the new columns.
    for (int i = 0; i < ColumnCount(); ++i) {
        horizontalHeader()->resizeSection(i, Column(i)->Width);
        setColumnHidden(i, !Column(i)->Visible);
    }
    repaintAll();
}

void TOvReport::RefreshGrid() {
    // Both record sets must have fields. Their rows are cleared only when both hold some.
    if (records().fields().empty() || dataSet2_.fields().empty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (records().recordCount() > 0 && dataSet2_.recordCount() > 0) {
        records().clearRows();
        dataSet2_.clearRows();
    }
    // The static footers are emptied first, so a footer band that does not run leaves them blank.
    for (const auto& column : Columns())
        if (column->FooterValueType == fvtStaticText) column->FooterValue.clear();
    ReportEnvironment env = environment();
    env.onBandOutput = [&](const TOvSecView& band, const PreparedObject* objects, std::size_t count) {
        // Each data band's output adds one row to both sets: computed values to records(), shown
        // texts to dataSet2_. Fields without a matching memo stay null, and a memo counts only
        // when its untrimmed field name is in fieldNames_ and the set has that field.
        if (isDataBand(band.Type)) {
            std::vector<orvex::Variant> computed(records().fields().size(), orvex::Variant::null());
            std::vector<orvex::Variant> shown = computed;
            for (std::size_t i = 0; i < count; ++i) {
                const TOvMemoView& memo = *objects[i].view;
                if (memo.kind != ViewKind::Memo || !fieldNames_.contains(memo.FieldName)) continue;
                const int field = records().findField(memo.FieldName.toStdString());
                if (field < 0) continue;
                const orvex::FieldDef& def = records().fields()[static_cast<std::size_t>(field)];
                computed[static_cast<std::size_t>(field)] = fieldValue(def, objects[i].computed.trimmed());
                shown[static_cast<std::size_t>(field)] = fieldValue(def, objects[i].text.trimmed());
            }
            records().appendRow(std::move(computed));
            dataSet2_.appendRow(std::move(shown));
        } else if (isFooterBand(band.Type)) {
            // For each column, the last footer memo that matches it sets its value.
            for (const auto& column : Columns())
                for (std::size_t i = 0; i < count; ++i)
                    // Matched as BuildGridColumns matched them, so every footer it made gets its value.
                    if (objects[i].view->kind == ViewKind::Memo &&
                        column->FieldName.compare(objects[i].view->FieldName.trimmed(), Qt::CaseInsensitive) == 0)
                        column->FooterValue = objects[i].computed.trimmed();
        }
    };
    try {
        // The prepared report itself is discarded; only the band callbacks matter. Rows added
        // before a failure stay.
        ReportEngine().prepare(document_, env);
    } catch (const ReportError& e) {
        // A failure inside a footer's computation is reported as the script error it is.
        bool inFooter = false;
        // The failing memo is looked up by name on every page, and a match in any footer band
        // gives the script error text.
        for (const ReportPage& page : document_->Pages)
            for (const TOvSecView& band : page.Bands)
                for (const TOvMemoView& view : band.Views)
                    if (view.Name == e.memoName && isFooterBand(band.Type)) inFooter = true;
        showError(inFooter ? QString::fromLatin1(kScriptCalcError) : QString::fromUtf8(e.what()));
    }
    // Both sets are moved to their first record before the model reloads and the current row is
    // synchronised.
    records().first();
    dataSet2_.first();
    gridModel()->reload();
    syncCurrentRow();
    repaintAll();
    QApplication::restoreOverrideCursor();
}

void TOvReport::titleClicked(int index) {
    // Sorting needs a valid column and rows in both sets. The marker toggles: a column marked
    // ascending sorts descending, and any other state sorts ascending, so clicks go ASC, DESC,
    // ASC. The base handler runs in every case.
    if (index >= 0 && index < ColumnCount() && records().recordCount() > 0 && dataSet2_.recordCount() > 0) {
        TColumnEh& column = *Column(index);
        const bool descending = column.SortMarker == smUpEh;
        for (const auto& other : Columns()) other->SortMarker = smNoneEh;
        column.SortMarker = descending ? smDownEh : smUpEh;
        const std::string sort = column.FieldName.toStdString() + (descending ? " DESC" : " ASC");
        records().setSort(sort);
        dataSet2_.setSort(sort);
        // The master section is sorted by the same field when it has one. A RecordsetError leaves
        // its order unchanged while the grid is still sorted.
        if (TOvSecColumn* master = sections_.FindSection(kMasterSection)) {
            try {
                master->DataSet().setSort(sort);
            } catch (const orvex::RecordsetError&) {
                // The section shows other fields than the grid; its order stays.
            }
        }
        gridModel()->reload();
        syncCurrentRow();
        repaintAll();
    }
    TRptDBGrid::titleClicked(index);
}

