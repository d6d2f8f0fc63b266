#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "client/grid/custom_dbgrideh.h"
#include "client/grid/dbimport.h"
#include "platform/recordset.h"

class TDBGridEh;

// The import and export component of a maintenance window: it owns the import window, lays its grid
// out like the window's grid, shows it, and raises OnImport when the operator presses "导入"; for
// export it writes a grid's rows to a file the operator names. Main thread only.
class TImpExp : public QObject {
    Q_OBJECT
public:
    explicit TImpExp(QObject* owner = nullptr);
    ~TImpExp() override;

    // Frees the current import window and creates a new one hooked to OnImport; returns it.
    TfrmImport* CreateImportForm();
    TfrmImport* ImportForm() const { return form_.get(); }
    // The import grid's columns become copies of these.
    void SetColumns(const GridColumns& columns);
    // The import grid gets a record set of its own with these field definitions.
    void SetFieldDefs(const std::vector<orvex::FieldDef>& defs);
    // The import grid's record set, created anew and empty.
    void ResetImportGrid();
    void SetTitle(const QString& title);
    QString Title() const { return title_; }
    // Hands the title to the window and shows it modally; returns the window's result.
    int ShowImportForm();
    // The grid behind the import window, whose rows the handler walks, sends and deletes.
    TDBGridEh* GetImportDataSet() const;
    // Tells the import window's progress; false once the operator cancelled (see TfrmImport).
    bool ShowProgress(int total, int current);
    // The grid whose rows ExportGrid writes (not owned).
    void SetDataSource(TDBGridEh* source) { source_ = source; }
    // Writes the stored grid's rows, in the import grid's columns, to a file the operator names
    // (TDBGridEh::SaveAs). Export failures propagate as EExportError.
    void ExportGrid();

    TNotifyEvent OnImport;

private:
    std::unique_ptr<TfrmImport> form_;
    QPointer<TDBGridEh> source_;
    QString title_;
};

// The component as the windows place it.
class TOvImpExp : public TImpExp {
    Q_OBJECT
public:
    using TImpExp::TImpExp;
};
