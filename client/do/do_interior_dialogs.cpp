/*
 * Builds the dossier window's file form, its lending/transfer form and its return form. Each
 * constructor passes a table and its placed edits to TPlacedDialog, then sets the title and fixed
 * size. It styles any count edits through countEdit, sets the input method by edit kind, calls
 * LimitInCharacters and places OK and Cancel. The file form also keeps the rid of its dossier, set
 * by SetDossier.
 */
#include "client/do/do_interior_dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

#include "client/controls/classctrls.h"
#include "client/controls/ovfloatedit.h"

namespace {

// No caption is declared; each constructor sets its window title itself.
WindowDeclaration declaration(const char* table, std::vector<EditDeclaration> edits) {
    WindowDeclaration d;
    d.table = table;
    d.edits = std::move(edits);
    return d;
}

EditDeclaration counter(const char* column, const char* label) {
    // Counts are integer edits of at most 10 characters; pagecount and fjends are declared through
    // it.
    EditDeclaration d = IntegerEdit(column, label);
    d.maxLength = 10;
    return d;
}

// A count of pages or days: right-aligned with the calculator's button, never negative.
TOvIntegerEdit* countEdit(TMaintenanceDialog& dialog, const char* column) {
    // Precondition: the column is declared in this dialog as an integer edit, since both the edit
    // and the cast result are dereferenced directly.
    auto* edit = qobject_cast<TOvIntegerEdit*>(dialog.Edit(column)->control());
    edit->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->EditButton()->set_Visible(true);
    edit->set_MustCorr(true);
    return edit;
}

// Every text field of these forms takes Chinese; the date fields take only digits.
void setInputMethods(TMaintenanceDialog& dialog) {
    // MemoryEdit fields count as text and get the input method. Integer edits such as pagecount
    // and fjends are switched off along with the dates.
    for (auto& edit : dialog.Edits())
        edit.control()->setAttribute(Qt::WA_InputMethodEnabled, edit.declaration().kind != EditKind::Date &&
                                                                    edit.declaration().kind != EditKind::Integer);
}

}  // namespace

Tfrm_do_interior_catalog_gaf::Tfrm_do_interior_catalog_gaf(QWidget* owner)
    : TPlacedDialog(declaration("do_interior_catalog",
                                {PlainEdit("name", "文件名", 60).Required().At({70, 28, 398}),
                                 PlainEdit("fnumber", "文件号", 12).Required().At({70, 54, 160}),
                                 PlainEdit("duty", "责任者", 36).At({308, 54, 160}),
                                 PlainEdit("fsource", "文件来源", 36).At({70, 80, 160}),
                                 DateEdit("fdate", "文件日期").At({308, 80, 160}),
                                 MemoryEdit("limter", "文件期限", "文件期限", 8).At({70, 106, 160}),
                                 MemoryEdit("secretlvl", "文件密级", "文件密级", 8).At({308, 106, 160}),
                                 PlainEdit("pages", "文件页次", 8).At({70, 132, 160}),
                                 counter("pagecount", "文件页数").At({308, 132, 160}),
                                 PlainEdit("descr", "备注", 60).At({70, 158, 398})}),
                    "frm_do_interior_catalog_gaf", true, owner) {
    setWindowTitle(QStringLiteral("文件维护"));
    FixDialogForm(this, 478, 213);
    // Shows only the prefix until SetDossier appends the dossier's name.
    Label1 = new QLabel(QStringLiteral("案卷目录："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 6, 454, 18);
    countEdit(*this, "pagecount");
    setInputMethods(*this);
    LimitInCharacters(Edits());
    PlaceDialogButtons(OkButton(), CancelButton(), {296, 187, 80, 22}, {388, 187, 80, 22});
}

void Tfrm_do_interior_catalog_gaf::SetDossier(std::int64_t rid, const QString& name) {
    // DossierRid returns 0 until this is called.
    dossierRid_ = rid;
    Label1->setText(QStringLiteral("案卷目录：") + name);
}

Tfrm_do_interior_his_outreg::Tfrm_do_interior_his_outreg(QWidget* owner)
    : TPlacedDialog(declaration("do_interior_his",
                                {DateEdit("fjdate", "借阅日期").Required().At({68, 8, 96}),
                                 MemoryEdit("fjperson", "借阅人员", "借阅人员", 12).Required().At({226, 8, 80}),
                                 counter("fjends", "借阅期限").Required().At({68, 34, 80}),
                                 PlainEdit("fjdescr", "借阅说明", 60).At({68, 60, 238})}),
                    "frm_do_interior_his_outreg", true, owner) {
    setWindowTitle(QStringLiteral("借阅历史维护"));
    FixDialogForm(this, 314, 115);
    countEdit(*this, "fjends");
    auto* days = new QLabel(QStringLiteral("天"), this);
    days->setObjectName(QStringLiteral("lbl_fjends_unit"));
    // Just right of the fjends edit, which ends at 68 + 80 = 148, on the same row.
    days->setGeometry(152, 38, 20, 16);
    setInputMethods(*this);
    LimitInCharacters(Edits());
    PlaceDialogButtons(OkButton(), CancelButton(), {134, 89, 80, 22}, {226, 89, 80, 22});
}

Tfrm_do_interior_his_inreg::Tfrm_do_interior_his_inreg(QWidget* owner)
    : TPlacedDialog(declaration("do_interior_his", {DateEdit("fdate", "归还日期").Required().At({70, 8, 110})}),
                    "frm_do_interior_his_inreg", false, owner) {
    setWindowTitle(QStringLiteral("借阅历史维护"));
    FixDialogForm(this, 259, 68);
    setInputMethods(*this);
    LimitInCharacters(Edits());
    PlaceDialogButtons(OkButton(), CancelButton(), {78, 40, 80, 22}, {168, 40, 80, 22});
}
