// The report designer on the sample template with people bound to MastSec, for screenshots under
// Xvfb: designer_demo <picture.png> [sections|bands]
// shows the designer with a data memo selected, the "DB fields" window open and the operator's
// name chosen in the list of functions and variables, or with
// "sections" the section dialog over it, or with "bands" the new band dialog.
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "client/controls/qt_translations.h"
#include "client/controls/qt_ui_service.h"
#include "client/reports/designer/designer_page.h"
#include "client/reports/designer/designer_program.h"
#include "client/reports/designer/report_designer.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("designer-demo"));
    orvex::client::LoadQtTranslations();  // Qt's own buttons in Chinese, as in the programs
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("designer-demo.png");
    const bool sections = argc > 2 && QLatin1String(argv[2]) == QLatin1String("sections");
    const bool bands = argc > 2 && QLatin1String(argv[2]) == QLatin1String("bands");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员一览表.rept"));
    const QString csv = dir.filePath(QStringLiteral("people.csv"));
    if (!QFile::copy(QStringLiteral(ORVEX_REPORT_TEMPLATE_DIR "/sample.rept"), file)) return 1;
    QFile data(csv);
    if (!data.open(QIODevice::WriteOnly)) return 1;
    data.write("name,dept,amount\n张三,财务部,1200.5\n李四,人事部,980\n王五,档案室,1500\n");
    data.close();

    TfrDesignerForm* designer = openDesignerProgram({file, QStringLiteral("--data"), QStringLiteral("MastSec=") + csv});
    designer->resize(1280, 800);
    designer->show();
    designer->showDbFields();
    designer->page()->setSelection({{2, 1}});
    // The function list with the operator's name chosen, its description shown under the list.
    const auto found = designer->functionTree()->findItems(QStringLiteral("OperatorName"), Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) designer->functionTree()->setCurrentItem(found.first());
    const auto grab = [designer, output] {
        QPixmap shot = designer->screen()->grabWindow(0);
        shot.save(output);
        QApplication::exit(0);
    };
    if (sections || bands) {
        QTimer::singleShot(300, designer, [designer, sections] {
            if (sections) designer->showSectionDialog();
            else designer->showNewBandDialog();
        });
        QTimer::singleShot(900, designer, grab);
    } else {
        QTimer::singleShot(600, designer, grab);
    }
    return app.exec();
}
