/*
 * Implements the import and export component: the constructor builds the import window, the
 * setters pass columns, field definitions and title to its grid, and ShowImportForm runs it
 * modally. ExportGrid copies the stored grid's rows into a temporary grid laid out like the import
 * grid and saves that.
 */
#include "client/grid/ovimpexp.h"

#include "client/grid/ovdbgrids.h"

TImpExp::TImpExp(QObject* owner) : QObject(owner) { CreateImportForm(); }

TImpExp::~TImpExp() = default;

TfrmImport* TImpExp::CreateImportForm() {
    form_ = std::make_unique<TfrmImport>();
    // An empty stored title keeps the window's own title.
    form_->setWindowTitle(title_.isEmpty() ? form_->windowTitle() : title_);
    // OnImport is read at each press, so a handler set after the window is created still runs.
    form_->ImportCallback = [this](QObject* sender) {
        if (OnImport) OnImport(sender);
    };
    return form_.get();
}

void TImpExp::SetColumns(const GridColumns& columns) { form_->grdimport()->AssignColumns(columns); }

void TImpExp::SetFieldDefs(const std::vector<orvex::FieldDef>& defs) { form_->grdimport()->UseOwnDataSet(defs); }

void TImpExp::ResetImportGrid() { form_->grdimport()->ResetDataSet(); }

void TImpExp::SetTitle(const QString& title) {
    title_ = title;
    form_->setWindowTitle(title);
}

int TImpExp::ShowImportForm() {
    form_->Title = title_;
    return form_->exec();
}

TDBGridEh* TImpExp::GetImportDataSet() const { return form_->grdimport(); }

bool TImpExp::ShowProgress(int total, int current) { return !form_ || form_->ShowImportProgress(total, current); }

void TImpExp::ExportGrid() {
    // Nothing is written when no source grid was set or it has since been destroyed.
    if (!source_) return;
    // A grid without owner and display, laid out like the import grid, over the stored grid's rows.
    TOVDBGrids grid;
    grid.AssignColumns(form_->grdimport()->Columns());
    orvex::Variant rows;
    source_->GetDataNode(rows);
    // The record set takes the source rows' fields before the rows are appended into it.
    grid.UseOwnDataSet(rows.recordset()->fields());
    grid.AppendRecords(rows);
    grid.SaveAs();
}
