/*
 * Builds the dossier catalogue's add/edit, merge and query dialogs. Each constructor hands a
 * WindowDeclaration of fields to its base class. It then fixes the form's size, places OK and
 * Cancel, turns the input method on for the Chinese text fields and calls LimitInCharacters over
 * the edits. The add/edit form places its edits by hand, while the merge and query forms lay
 * theirs on a three-by-three grid through cell.
 */
#include "client/do/do_dossier_dialogs.h"

#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>

#include "client/controls/ovedit.h"

namespace {

// Shared by the add/edit and merge forms, which both edit do_dossier_catalog under the caption
// 案卷维护; the query form sets queryCaption and queryFields instead.
WindowDeclaration dossierDialog(std::vector<EditDeclaration> edits) {
    WindowDeclaration d;
    d.table = "do_dossier_catalog";
    d.dialogCaption = "案卷维护";
    d.edits = std::move(edits);
    return d;
}

// The three-column rows of the merge and query forms: the edits' left edges and widths.
EditPlace cell(int row, int column, int columns = 1) {
    // row must be 0 to 2, and column plus columns at most 3. A span runs to the right edge of its
    // last column: cell(0, 0, 2) gives right = 226 + 90 = 316 and returns {68, 12, 248}.
    constexpr int top[] = {12, 42, 72};
    constexpr int left[] = {68, 226, 382};
    constexpr int width[] = {90, 90, 86};
    const int right = left[column + columns - 1] + width[column + columns - 1];
    return {left[column], top[row], right - left[column]};
}

WindowDeclaration addEditDeclaration() {
    return dossierDialog({PlainEdit("name", "案卷题名", 60).Required().At({72, 28, 245}),
                          PlainEdit("fnumber", "案卷号", 12).Required().At({72, 56, 80}),
                          MemoryEdit("limter", "案卷期限", "案卷期限", 8).At({224, 56, 93}),
                          PlainEdit("hfyear", "年度从", 12).At({72, 84, 80}),
                          PlainEdit("htyear", "至", 12).At({224, 84, 93}),
                          PlainEdit("hposition", "存放位置", 24).At({72, 112, 245}),
                          PlainEdit("descr", "备注", 60).At({72, 140, 245})});
}

WindowDeclaration mergeDeclaration() {
    return dossierDialog({PlainEdit("name", "案卷题名", 60).Required().At(cell(0, 0, 2)),
                          PlainEdit("fnumber", "案卷号", 12).Required().At(cell(0, 2)),
                          MemoryEdit("dotype", "案卷分类", "案卷分类", 40).At(cell(1, 0)),
                          PlainEdit("hfyear", "年度从", 12).At(cell(1, 1)),
                          PlainEdit("htyear", "年度至", 12).At(cell(1, 2)),
                          MemoryEdit("limter", "案卷期限", "案卷期限", 8).At(cell(2, 0)),
                          PlainEdit("hposition", "存放位置", 24).At(cell(2, 1)),
                          PlainEdit("descr", "备注", 60).At(cell(2, 2))});
}

WindowDeclaration queryDeclaration() {
    WindowDeclaration d;
    d.table = "do_dossier_catalog";
    d.queryCaption = "模糊查询案卷";
    // No field is Required here, and the years take 4 characters against 12 in the merge form.
    // hposition spans the last two cells, giving {226, 72, 242}, as the query has no descr.
    d.queryFields = {PlainEdit("name", "案卷题名", 60).At(cell(0, 0, 2)),
                     PlainEdit("fnumber", "案卷号", 12).At(cell(0, 2)),
                     MemoryEdit("dotype", "案卷分类", "案卷分类", 40).At(cell(1, 0)),
                     PlainEdit("hfyear", "年度从", 4).At(cell(1, 1)),
                     PlainEdit("htyear", "年度至", 4).At(cell(1, 2)),
                     MemoryEdit("limter", "案卷期限", "案卷期限", 8).At(cell(2, 0)),
                     PlainEdit("hposition", "存放位置", 24).At(cell(2, 1, 2))};
    return d;
}

// The text fields a clerk types Chinese into switch the input method on.
void takeInputMethod(TMaintenanceDialog& dialog, std::initializer_list<const char*> columns) {
    // Columns without an edit in the dialog are skipped, and fields not named keep their edit's
    // own setting.
    for (const char* column : columns)
        if (DeclaredEdit* edit = dialog.Edit(column)) edit->control()->setAttribute(Qt::WA_InputMethodEnabled, true);
}

}  // namespace

Tfrm_do_dossier_catalog_gaf::Tfrm_do_dossier_catalog_gaf(QWidget* owner)
    : TPlacedDialog(addEditDeclaration(), "frm_do_dossier_catalog_gaf", true, owner) {
    FixDialogForm(this, 329, 190);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 6, 305, 18);
    PlaceDialogButtons(OkButton(), CancelButton(), {146, 166, 80, 22}, {236, 166, 80, 22});
    // limter, hfyear and htyear are not named, so their input method is left as their edits set
    // it.
    takeInputMethod(*this, {"name", "fnumber", "hposition", "descr"});
    LimitInCharacters(Edits());
}

Tfrm_do_dossier_catalog_coali::Tfrm_do_dossier_catalog_coali(QWidget* owner)
    : TPlacedDialog(mergeDeclaration(), "frm_do_dossier_catalog_coali", true, owner) {
    FixDialogForm(this, 476, 139);
    PlaceDialogButtons(OkButton(), CancelButton(), {290, 106, 80, 24}, {382, 106, 80, 24});
    takeInputMethod(*this, {"name", "fnumber", "hposition", "descr"});
    LimitInCharacters(Edits());
}

Tfrm_do_dossier_catalog_gbf::Tfrm_do_dossier_catalog_gbf(QWidget* owner) : TQueryDialog(queryDeclaration(), owner) {
    FixDialogForm(this, 478, 139);
    PlaceDeclaredEdits(Edits());
    for (auto& edit : Edits()) {
        const std::string& column = edit.declaration().column;
        if (column == "hfyear" || column == "htyear") {
            // Edits that are not TOvEdit are skipped. The year edits get the digital format on top
            // of their 4-character limit.
            if (auto* year = qobject_cast<TOvEdit*>(edit.control())) year->set_FmtStr(TFmtType::etDigital);
        }
        // dotype and limter are not named here, so their input method is left as their edits set
        // it.
        if (column == "name" || column == "fnumber" || column == "hposition")
            edit.control()->setAttribute(Qt::WA_InputMethodEnabled, true);
    }
    LimitInCharacters(Edits());
    PlaceDialogButtons(OkButton(), CancelButton(), {292, 106, 80, 24}, {384, 106, 80, 24});
}

// Exports the query under the name do_dossier_catalog_gbf, with DialogQuery naming
// Tfrm_do_dossier_catalog_gbf as the dialog it shows.
ORVEX_QUERY_EXPORTS(do_dossier_catalog_gbf, GlobalQueryExport, DialogQuery<Tfrm_do_dossier_catalog_gbf>{})
