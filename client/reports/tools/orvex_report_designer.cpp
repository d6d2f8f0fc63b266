// orvex-report-designer FILE.rept [--data SECTION=FILE.csv ...]: authors report templates.
#include <cstdio>
#include <memory>

#include <QApplication>

#include "client/controls/qt_translations.h"
#include "client/controls/qt_ui_service.h"
#include "client/controls/guarded_application.h"
#include "client/reports/designer/designer_program.h"
#include "client/reports/designer/report_designer.h"

int main(int argc, char** argv) {
    // An exception that a handler lets through is reported and the designer goes on.
    orvex::client::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvex-report-designer"));
    orvex::client::LoadQtTranslations();
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    TfrDesignerForm* designer = nullptr;
    try {
        designer = openDesignerProgram(arguments);
    } catch (const DesignerProgramError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    designer->show();
    return app.exec();
}
