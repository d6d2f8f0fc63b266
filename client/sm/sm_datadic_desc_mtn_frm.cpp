#include "client/sm/sm_datadic_desc_mtn_frm.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QString>

#include "client/calls/cio_sm_datadic_desc.h"
#include "client/calls/ufo_datadic.h"
#include "client/controls/ovdbcombobox.h"
#include "client/controls/ovedit.h"
#include "platform/recordset.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

const char* const kDefaultFlagDictionary = "缺省标志";
const char* const kNotDefault = "非缺省";

QString cellText(const orvex::Recordset& rows, const char* field) {
    const int index = rows.findField(field);
    if (index < 0) return {};
    const Variant& value = rows.value(static_cast<std::size_t>(index));
    return QString::fromStdString(utl_public::VarToTrimmedText(value.isEmpty() || value.isNull() ? "" : value.toText()));
}

}  // namespace

Tfrm_sm_datadic_desc_mtn::Tfrm_sm_datadic_desc_mtn(QWidget* owner)
    : TValueGridWindow({"frm_sm_datadic_desc_mtn", "数据字典说明维护", "pnl_UIO", "datadictype", "字典分类",
                        "grd_sm_datadic_desc",
                        {{"name", QStringLiteral("字典名称"), 80},
                         {"Code", QStringLiteral("查询代码"), 60},
                         {"defflag", QStringLiteral("缺省标志"), 60},
                         {"Descr", QStringLiteral("字典说明"), 300}},
                        true, "字典名称"},
                       owner) {
    resize(640, 420);
    edt_datadictype = KeyEdit();
    grd_sm_datadic_desc = Grid();
    const auto edit = [&](auto* control, const char* name, const char* caption, int top) {
        control->setObjectName(QLatin1String(name));
        control->_EditLabel()->setCaption(QString::fromUtf8(caption));
        control->setGeometry(72, top, 176, 25);
        return control;
    };
    edt_Code = edit(new TOvEdit(EditPanel()), "edt_Code", "查询代码", 46);
    edt_Code->SetMaxLength(12);
    edt_defflag = edit(new TOvSysCode(EditPanel()), "edt_defflag", "缺省标志", 80);
    edt_defflag->installEventFilter(this);
    edt_Descr = edit(new TOvEdit(EditPanel()), "edt_Descr", "字典说明", 114);
    edt_Descr->SetMaxLength(100);
    // A dictionary value is its name alone on the server: nothing would keep a query code, a
    // default flag or a description, so these edits take no input.
    for (QWidget* unstored : {static_cast<QWidget*>(edt_Code), static_cast<QWidget*>(edt_defflag),
                              static_cast<QWidget*>(edt_Descr)})
        unstored->setEnabled(false);
}

std::unique_ptr<TableOperations> Tfrm_sm_datadic_desc_mtn::CreateClient(const std::string& host) {
    return std::make_unique<ClientObjectOperations<Tcio_sm_datadic_desc>>(host);
}

int Tfrm_sm_datadic_desc_mtn::QueryMatchBy(const Variant& params) {
    return static_cast<ClientObjectOperations<Tcio_sm_datadic_desc>&>(Client()).object().QueryMatchBy(
        GlobalParams.GetData(), params, rstno, rststr, rstrs);
}

bool Tfrm_sm_datadic_desc_mtn::InitForm() {
    PrepareCall();
    OpenGrid();
    edt_Init(NameEdit(), "name");
    edt_Init(edt_Code, "Code");
    edt_defflag_Init();
    edt_Init(edt_Descr, "Descr");
    // Last: a dictionary fixed by the call bag is listed as it is set.
    edt_Init(edt_datadictype, "datadictype");
    SetEdits();
    SetButtonState();
    return true;
}

void Tfrm_sm_datadic_desc_mtn::edt_Init(TOvEdit* edit, const char* key) {
    const Variant value = CallParams.GetParam(key);
    if (value.isEmpty()) return;
    edit->SetValue(value);
    edit->setEnabled(false);
}

void Tfrm_sm_datadic_desc_mtn::edt_defflag_Init() {
    Variant items;
    if (GetDataDicItems(GlobalParams.GetData(), kDefaultFlagDictionary, items) && items.isRecordset()) {
        orvex::Recordset& rows = *items.recordset();
        // Dictionary values carry a name only; it is their key as well.
        for (rows.first(); !rows.eof(); rows.next()) {
            const QString name = cellText(rows, "name");
            const QString code = cellText(rows, "code");
            edt_defflag->_Items().AddItem(name, Variant((code.isEmpty() ? name : code).toStdString()));
        }
    }
    if (const Variant value = CallParams.GetParam("defflag"); !value.isEmpty()) edt_defflag->SetValue(value);
}

void Tfrm_sm_datadic_desc_mtn::SetEdits() {
    const auto follow = [&](TOvCustomDBEdit* edit, const char* key) {
        if (CallParams.GetParam(key).isEmpty()) edit->SetValue(CellValue(key));
    };
    follow(NameEdit(), "name");
    follow(edt_Code, "Code");
    follow(edt_defflag, "defflag");
    follow(edt_Descr, "Descr");
}

// The name and the dictionary: the columns a value row has.
TOvParameters Tfrm_sm_datadic_desc_mtn::EditValues(bool) {
    TOvParameters values;
    values.SetParam("name", TextOrEmpty(NameEdit()->GetValue()));
    values.SetParam("datadictype", edt_datadictype->GetValue());
    return values;
}

void Tfrm_sm_datadic_desc_mtn::SetFocusToFirstEdit() {
    for (QWidget* edit : {static_cast<QWidget*>(NameEdit()), static_cast<QWidget*>(edt_defflag),
                          static_cast<QWidget*>(edt_Code), static_cast<QWidget*>(edt_Descr)})
        if (edit->isEnabled()) {
            edit->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// A value's place is its use count, highest first: the server judges the move on the counts as
// stored now, among the values the grid shows, and stores it by raising counts (never lowering one
// that another desk raised meanwhile), or refuses it when the counts changed since they were read.
// Either way the dictionary is read again, so the grid shows the counts and the order the server
// holds, which may have raised values beyond the two exchanged.
bool Tfrm_sm_datadic_desc_mtn::ExchangeRows(int row, int other) {
    if (!TValueGridWindow::ExchangeRows(row, other)) return false;
    ListValues();
    return true;
}

void Tfrm_sm_datadic_desc_mtn::btn_exitClick() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
}

// Inside the desktop the window fills its frame, maximised, as a working area rather than a box.
void Tfrm_sm_datadic_desc_mtn::showEvent(QShowEvent* event) {
    TValueGridWindow::showEvent(event);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && !maximised_) {
        maximised_ = true;
        frame->showMaximized();
    }
}

bool Tfrm_sm_datadic_desc_mtn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edt_defflag && event->type() == QEvent::FocusIn && edt_defflag->text().isEmpty())
        edt_defflag->SetValue(Variant(std::string(kNotDefault)));
    return TValueGridWindow::eventFilter(watched, event);
}
