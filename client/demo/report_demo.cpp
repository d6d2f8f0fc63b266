// The sample report over sixty people, for screenshots under Xvfb (scripts/report-demo):
//   report_demo <picture.png> [grid|page|long|mdi]
// shows the preview window of the sample template at page width (with "page" a whole page), with
// "long" the preview of five records of six memos of 65,000 letters each, with "grid" the
// report as a grid built from the template's master bands and filled by running it, or with "mdi"
// the preview as a child window of an MDI area, its title bar showing the name the preview is
// given when the window printing it leaves the title unset.
#include <memory>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "client/controls/qt_ui_service.h"
#include "client/reports/ovreport.h"
#include "client/reports/report_preview.h"
#include "client/reports/rept_format.h"
#include "client/reports/rept_source.h"

namespace {
std::shared_ptr<orvex::Recordset> people() {
    auto rows = std::make_shared<orvex::Recordset>(std::vector<orvex::FieldDef>{
        {"name", orvex::AdoType::adVarChar, 20}, {"dept", orvex::AdoType::adVarChar, 40}, {"amount", orvex::AdoType::adDouble, 0}});
    const char* depts[] = {"财务部", "人事部", "档案室", "信息中心"};
    for (int i = 1; i <= 60; ++i)
        rows->appendRow({orvex::Variant("人员" + std::to_string(i)), orvex::Variant(depts[i % 4]),
                         orvex::Variant(1000.0 + i * 12.5)});
    return rows;
}

// Five records of six memos, each computing a text of 65,000 letters.
QByteArray longTexts() {
    QString source = QStringLiteral("page\nband MasterData name=MD height=40 dataset=5\n");
    for (int m = 0; m < 6; ++m)
        source += QStringLiteral("memo name=M%1 left=%2 width=120 height=40 frame=all text=\"[LINE#] [UPPERCASE('%3')]\"\n")
                      .arg(m)
                      .arg(m * 120)
                      .arg(QStringLiteral("word ").repeated(13000));
    const ReptSource parsed = parseReptSource(source);
    const std::string bytes = writeRept(parsed.document, parsed.sectionNames, {});
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("report-demo.png");
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool gridMode = mode == QLatin1String("grid");
    const bool mdiMode = mode == QLatin1String("mdi");
    QFile file(QStringLiteral(ORVEX_REPORT_TEMPLATE_DIR "/sample.rept"));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = mode == QLatin1String("long") ? longTexts() : file.readAll();
    orvex::MemoryStream stream;
    stream.write(bytes.data(), static_cast<std::size_t>(bytes.size()));

    QMdiArea area;
    QMdiSubWindow* printing = nullptr;
    if (mdiMode) {
        area.resize(1000, 740);
        printing = area.addSubWindow(new QWidget);
        printing->setWindowTitle(QStringLiteral("人员维护"));
        area.show();
    }
    TOvReport report(printing ? printing->widget() : nullptr);
    report.setObjectName(QStringLiteral("rpt_people"));
    report.LoadFromMemoryStream(stream);
    if (mdiMode) report.MDIPreview = true;
    else report.Title = QStringLiteral("人员一览表");
    report.OperatorName = QStringLiteral("张三");
    report.Company = QStringLiteral("奥维克斯公司");
    if (TOvSecColumn* section = report.Sections().FindSection(QStringLiteral("MastSec"))) section->SetRecordset(people());

    QWidget* shown = &report;
    if (gridMode) {
        report.BuildGridColumns();
        report.RefreshGrid();
        report.setWindowTitle(QStringLiteral("借阅历史 (报表网格)"));
        report.resize(760, 420);
        report.show();
    } else {
        TfrPreviewForm* form = report.ShowReport();
        if (!form) return 1;
        if (mdiMode) {
            form->parentWidget()->setGeometry(40, 30, 900, 660);
            shown = &area;
        } else {
            form->resize(1000, 740);
            shown = form;
        }
        if (mode == QLatin1String("page")) form->previewWidget()->fitInView();
        else form->previewWidget()->fitToWidth();
    }
    QTimer::singleShot(1000, [&] {
        QPixmap picture = shown->screen()->grabWindow(0);
        if (picture.isNull() || picture.width() < 10) picture = shown->grab();
        picture.save(output);
        app.quit();
    });
    return app.exec();
}
