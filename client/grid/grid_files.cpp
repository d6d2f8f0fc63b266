// The grid's file commands: saving to a workbook, a text file or a web page, and storing values by
// column caption for the importers.
#include <QCoreApplication>
#include <QFileInfo>

#include "client/grid/dbgrideh.h"
#include "client/grid/ovdbgridimpexp.h"
#include "platform/ui_service.h"

namespace {

const QString kExcelFilter = QStringLiteral("*.xlsx|*.xlsx");
const QString kSaveAsTitle = QStringLiteral("另存为...");
const QString kSaveAsFilter = QStringLiteral(
    "Excel文件(*.xlsx)|*.xlsx|文本文件(*.txt)|*.txt|CSV文件(*.csv)|*.csv|网页文件(*.htm, *.html, *.mht)|*.html;*.htm;*.mht");

bool confirmed(const QString& question) {
    return orvex::ui::uiService()->messageDialog(question.toStdString(), orvex::ui::DialogKind::mtConfirmation,
                                                 orvex::ui::mbYes | orvex::ui::mbNo) == orvex::ui::mrYes;
}

// A workbook is written in the .xlsx format, so its name ends so: a name without extension gets
// it, and the older format's ".xls" becomes ".xlsx" (a program opening a ".xls" expects the older
// format inside).
QString workbookName(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty()) return fileName + QStringLiteral(".xlsx");
    if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0) return fileName.chopped(3) + QStringLiteral("xlsx");
    return fileName;
}

// The kind of file a chosen name asks for; a workbook's name is given its ending.
TExportFileType kindOfName(QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty() || suffix == QLatin1String("xls")) {
        fileName = workbookName(fileName);
        return csXls;
    }
    if (suffix == QLatin1String("txt")) return csText;
    if (suffix == QLatin1String("csv")) return csCsv;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html") || suffix == QLatin1String("mht")) return csHtml;
    return csXls;
}

}  // namespace

QString TDBGridEh::FieldByTitle(const QString& title) const {
    for (const auto& column : Columns()) {
        if (column->TitleCaption.compare(title, Qt::CaseInsensitive) != 0) continue;
        return FieldCanModify(column->FieldName) ? column->FieldName : QString();
    }
    return {};
}

void TDBGridEh::SetFieldByTitle(const QString& title, const orvex::Variant& value) {
    const QString field = FieldByTitle(title);
    if (!field.isEmpty()) SetFieldValue(field, value);
}

void TDBGridEh::SaveAsExcel() {
    TOvExportDialog dialog(this);
    dialog.setDBGridEh(this);
    dialog.ExportType = csXls;
    dialog.Filter = kExcelFilter;
    if (!dialog.Execute()) return;
    QCoreApplication::processEvents();
    const QString fileName = workbookName(dialog.FileName);
    if (QFileInfo::exists(fileName) && !confirmed(fileName + QStringLiteral(" 已存在，是否覆盖?"))) return;
    dialog.Export(fileName);
}

void TDBGridEh::SaveAs() {
    TOvExportDialog exporter(this);
    orvex::ui::FileDialogRequest request;
    request.title = kSaveAsTitle.toStdString();
    request.filter = kSaveAsFilter.toStdString();
    std::string chosen;
    if (!orvex::ui::uiService()->saveFileDialog(request, chosen)) return;
    QString fileName = QString::fromStdString(chosen);
    exporter.ExportType = kindOfName(fileName);
    if (QFileInfo::exists(fileName) && !confirmed(QStringLiteral("文件已存在，是否覆盖?"))) return;
    exporter.setDBGridEh(this);
    exporter.Export(fileName);
}
