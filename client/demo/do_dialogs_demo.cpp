// The dossier window's dialogs, each filled as a clerk would fill it and saved as a picture, for
// screenshots under Xvfb: do_dialogs_demo <folder>.
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>

#include "client/do/do_dossier_dialogs.h"
#include "client/do/do_interior_dialogs.h"

using orvex::Variant;

namespace {

// Shows the dialog and lets pending events run, so it is laid out and painted before grab() takes
// its picture. It writes <folder>/<name>.png, prints whether that save succeeded, and hides the
// dialog again so the next one is grabbed alone.
void save(QWidget& dialog, const QString& folder, const char* name) {
    dialog.show();
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(QString::fromLatin1(name) + ".png");
    const bool saved = dialog.grab().save(file);
    std::printf("%s %s\n", saved ? "saved" : "NOT saved", file.toLocal8Bit().constData());
    dialog.hide();
}

// Sets each listed column's edit on the dialog to its value, in list order; the dialog is only
// filled and nothing is confirmed.
void fill(TPlacedDialog& dialog, std::initializer_list<std::pair<const char*, Variant>> values) {
    for (const auto& [column, value] : values) dialog.Edit(column)->setValue(value);
}

// Wraps the characters as a std::string Variant, the text form used for most fields here.
Variant text(const char* value) { return Variant(std::string(value)); }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Creates the folder and any missing parents; with no argument the folder is the working one.
    QDir().mkpath(folder);

    Tfrm_do_dossier_catalog_gaf dossier;
    dossier.setWindowTitle(QStringLiteral("[案卷立卷]"));
    dossier.Label1->setText(QStringLiteral("案卷分类:会计/凭证"));
    fill(dossier, {{"name", text("二〇二四年会计凭证")}, {"fnumber", text("KJ-2024-01")}, {"limter", text("永久")},
                   {"hfyear", text("2024")}, {"htyear", text("2024")}, {"hposition", text("三号柜第二层")}});
    save(dossier, folder, "do_dossier_catalog_gaf");

    Tfrm_do_dossier_catalog_coali merge;
    merge.setWindowTitle(QStringLiteral("[案卷合并]"));
    fill(merge, {{"name", text("会计凭证合订")}, {"fnumber", text("KJ-ALL")}, {"dotype", text("会计")}});
    save(merge, folder, "do_dossier_catalog_coali");

    Tfrm_do_dossier_catalog_gbf query;
    query.setWindowTitle(QStringLiteral("模糊查询案卷"));
    // The query dialog is prepared by InitDialog and pictured unfilled.
    query.InitDialog();
    save(query, folder, "do_dossier_catalog_gbf");

    Tfrm_do_interior_catalog_gaf file;
    file.setWindowTitle(QStringLiteral("[文件组卷]"));
    file.SetDossier(1, QStringLiteral("二〇二四年会计凭证"));
    fill(file, {{"name", text("一月记账凭证")}, {"fnumber", text("F-2024-001")}, {"duty", text("财务科")},
                {"fdate", text("2024-01-31")}, {"secretlvl", text("内部")}, {"pagecount", Variant(std::int32_t{48})}});
    save(file, folder, "do_interior_catalog_gaf");

    Tfrm_do_interior_his_outreg lending;
    lending.setWindowTitle(QStringLiteral("[文件借阅登记]"));
    fill(lending, {{"fjdate", text("2024-05-06")}, {"fjperson", text("张三")}, {"fjends", Variant(std::int32_t{7})}});
    save(lending, folder, "do_interior_his_outreg");

    Tfrm_do_interior_his_inreg giveBack;
    giveBack.setWindowTitle(QStringLiteral("[文件归还]"));
    fill(giveBack, {{"fdate", text("2024-05-12")}});
    save(giveBack, folder, "do_interior_his_inreg");
    // Returns 0 whether or not the pictures were saved; only the printed lines tell.
    return 0;
}
