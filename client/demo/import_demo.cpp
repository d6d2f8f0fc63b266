// The import window over a workbook just written from a grid, caught while its handler sends the
// rows (status text and progress bar), or the export's save dialog ("另存为..."), or the boxes of a
// text file whose value is far too long for its column, or a long workbook's progress window with
// 取消 (while its rows are read or while the file itself is) and the box its cancel shows, or the
// box "数据导入完毕" after an import; saves a picture.
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "client/controls/qt_ui_service.h"
#include "client/grid/dbimport.h"
#include "client/grid/ovdbgridimpexp.h"
#include "client/grid/ovimpexp.h"
#include "client/grid/ovdbgrids.h"
#include "platform/ui_service.h"

namespace {

const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?><grid><columns>
<column><name>code</name><label>代码</label><datatype>整形</datatype><width>60</width></column>
<column><name>name</name><label>姓名</label><datatype>字符串</datatype><width>90</width></column>
<column><name>phone</name><label>电话</label><datatype>字符串</datatype><width>110</width></column>
<column><name>amount</name><label>金额</label><datatype>货币</datatype><width>90</width></column>
<column><name>day</name><label>日期</label><datatype>日期</datatype><width>90</width></column>
<column><name>note</name><label>备注</label><datatype>字符串</datatype><width>150</width></column>
</columns><heads><head name="联系人"><columns><c>name</c><c>phone</c></columns></head></heads></grid>)";

std::unique_ptr<TOVDBGrids> sourceGrid() {
    auto grid = std::make_unique<TOVDBGrids>();
    const QByteArray xml(kLayout);
    grid->LoadLayout(orvex::Variant(orvex::ByteArray(xml.begin(), xml.end())));
    using orvex::AdoType;
    using orvex::Variant;
    grid->UseOwnDataSet({{"code", AdoType::adInteger}, {"name", AdoType::adVarWChar, 20}, {"phone", AdoType::adVarWChar, 20},
                         {"amount", AdoType::adCurrency}, {"day", AdoType::adDBDate}, {"note", AdoType::adVarWChar, 40}});
    auto set = std::make_shared<orvex::Recordset>(grid->FieldDefs());
    const char* names[] = {"张三", "李四", "王五", "赵六", "钱七", "孙八", "周九", "吴十"};
    for (int i = 0; i < 8; ++i)
        set->appendRow({Variant(1001 + i), Variant(names[i]), Variant("1380013" + std::to_string(8000 + i * 7)),
                        Variant(1250.5 * (i + 1)), Variant(orvex::DateTime{45300.0 + i * 9}),
                        i % 3 == 1 ? Variant::null() : Variant("通讯录导入示例")});
    set->first();
    grid->AppendRecords(Variant(set));
    return grid;
}

void save(QWidget* window, const QString& output) {
    QPixmap picture = window->screen()->grabWindow(0);
    const QRect frame = window->frameGeometry();
    if (!picture.isNull() && picture.width() > 10) picture = picture.copy(frame.adjusted(-4, -4, 4, 4));
    else picture = window->grab();
    picture.save(output);
}

// The Qt dialogs, except that the open-file dialog answers with the file given.
class Answering : public QtUiService {
public:
    explicit Answering(QString file) : file_(std::move(file)) {}
    bool openFileDialog(const orvex::ui::FileDialogRequest&, std::string& fileName) override {
        fileName = file_.toStdString();
        return true;
    }

private:
    QString file_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("import-demo.png");
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("import");
    const auto source = sourceGrid();
    QTemporaryDir dir;

    if (mode == QLatin1String("export")) {
        orvex::ui::installUiService(std::make_shared<QtUiService>());
        QTimer::singleShot(1200, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                save(dialog, output);
                dialog->close();
            }
        });
        source->SaveAs();
        return 0;
    }

    if (mode == QLatin1String("long-cell") || mode == QLatin1String("file")) {
        // A text file whose 代码 holds a million letters, or the file given after "file": the
        // missing-fields question (saved as "<output>-question.png") and the error box that quotes
        // the value's bounded beginning, or the box that refuses the file (the first box is the
        // question's picture).
        const QString text = mode == QLatin1String("file") && argc > 3 ? QString::fromLocal8Bit(argv[3])
                                                                       : dir.filePath(QStringLiteral("通讯录.csv"));
        if (mode == QLatin1String("long-cell")) {
            QFile file(text);
            file.open(QIODevice::WriteOnly);
            file.write("\xEF\xBB\xBF代码,姓名\n");
            file.write(QByteArray(1000000, 'x') + ",张三\n");
            file.close();
        }
        orvex::ui::installUiService(std::make_shared<Answering>(text));
        TfrmImport form;
        const QByteArray xml(kLayout);
        form.grdimport()->LoadLayout(orvex::Variant(orvex::ByteArray(xml.begin(), xml.end())));
        form.grdimport()->UseOwnDataSet(source->FieldDefs());
        form.show();
        QString question = output;
        question.replace(QStringLiteral(".png"), QStringLiteral("-question.png"));
        int boxes = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll.stop();
            QTimer::singleShot(800, [&, box] {
                save(box, boxes++ == 0 ? question : output);
                box->defaultButton()->click();
                poll.start(50);
            });
        });
        poll.start(50);
        form.OpenImportFile();
        return 0;
    }

    const QString workbook = dir.filePath(QStringLiteral("通讯录.xlsx"));
    writeXlsx(gridExportTable(*source, true), workbook);

    if (mode == QLatin1String("cancel") || mode == QLatin1String("reading")) {
        // A workbook of 5000 rows read into the window: the import is held at its first row told
        // until its progress window shows (as a slow file would hold it), the screen is saved, 取消
        // is pressed, and the box that tells the rows is saved as "<output>-told.png". "reading":
        // the file is a pipe whose last bytes come only after the press, so the window is caught
        // while the file itself is read.
        TOVDBGrids big;
        const QByteArray xml(kLayout);
        big.LoadLayout(orvex::Variant(orvex::ByteArray(xml.begin(), xml.end())));
        big.UseOwnDataSet(source->FieldDefs());
        auto set = std::make_shared<orvex::Recordset>(big.FieldDefs());
        for (int i = 0; i < 5000; ++i)
            set->appendRow({orvex::Variant(1001 + i), orvex::Variant("张三"), orvex::Variant("13800138000"), orvex::Variant(12.5 * i),
                            orvex::Variant(orvex::DateTime{45300.0 + i % 300}), orvex::Variant("通讯录导入示例")});
        set->first();
        big.AppendRecords(orvex::Variant(set));
        const QString longBook = dir.filePath(QStringLiteral("通讯录5000.xlsx"));
        writeXlsx(gridExportTable(big, true), longBook);
        const bool reading = mode == QLatin1String("reading");
        const QString pipe = dir.filePath(QStringLiteral("通讯录.xlsx"));
        std::atomic<bool> pressed{false};
        std::thread writer;
        if (reading) {
            QFile::remove(pipe);
            mkfifo(QFile::encodeName(pipe).constData(), 0600);
            QFile whole(longBook);
            whole.open(QIODevice::ReadOnly);
            writer = std::thread([&pressed, pipe, bytes = whole.readAll()] {
                QFile out(pipe);
                if (!out.open(QIODevice::WriteOnly)) return;
                out.write(bytes.left(bytes.size() / 2));
                out.flush();
                while (!pressed) QThread::msleep(10);
                out.write(bytes.mid(bytes.size() / 2));
            });
        }
        orvex::ui::installUiService(std::make_shared<Answering>(reading ? pipe : longBook));
        TfrmImport form;
        form.grdimport()->LoadLayout(orvex::Variant(orvex::ByteArray(xml.begin(), xml.end())));
        form.grdimport()->UseOwnDataSet(source->FieldDefs());
        form.resize(760, 460);
        form.show();
        auto* box = form.findChild<QProgressDialog*>(QStringLiteral("dlg_progress"));
        const auto shootAndCancel = [&] {
            for (int i = 0; i < 20; ++i) {
                app.processEvents();
                QThread::msleep(20);
            }
            QPixmap screen = form.screen()->grabWindow(0);
            screen.copy(form.frameGeometry().united(box->frameGeometry()).adjusted(-8, -8, 8, 8)).save(output);
            box->findChild<QPushButton*>()->click();
            pressed = true;
        };
        bool held = false;
        QObject::connect(box->findChild<QProgressBar*>(), &QProgressBar::valueChanged, [&](int value) {
            if (reading || value < 1 || held) return;
            held = true;
            while (!box->isVisible()) app.processEvents(QEventLoop::AllEvents, 50);
            shootAndCancel();
        });
        QTimer whileRead;
        QObject::connect(&whileRead, &QTimer::timeout, [&] {
            if (!reading || held || !box->isVisible()) return;
            held = true;
            shootAndCancel();
        });
        whileRead.start(50);
        QString told = output;
        told.replace(QStringLiteral(".png"), QStringLiteral("-told.png"));
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!message || !message->isVisible()) return;
            poll.stop();
            QTimer::singleShot(800, [&, message] {
                save(message, told);
                message->defaultButton()->click();
            });
        });
        poll.start(50);
        form.OpenImportFile();
        pressed = true;
        if (writer.joinable()) writer.join();
        return 0;
    }

    if (mode == QLatin1String("done")) {
        // A window's handler storing 3000 rows one by one, then saying "数据导入完毕" as a
        // maintenance window does: the screen is saved while that box is shown.
        auto ui = std::make_shared<Answering>(workbook);
        orvex::ui::installUiService(ui);
        TOvImpExp component;
        component.CreateImportForm();
        component.SetColumns(source->Columns());
        component.SetFieldDefs(source->FieldDefs());
        component.ResetImportGrid();
        TfrmImport* form = component.ImportForm();
        component.OnImport = [&](QObject*) {
            for (int done = 1; done <= 3000; ++done) {
                QThread::usleep(300);  // a row's call to the server
                if (!component.ShowProgress(3000, done)) return;
            }
            orvex::ui::uiService()->messageBox("", "数据导入完毕", orvex::ui::MB_OK | orvex::ui::MB_ICONINFORMATION);
        };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!message || !message->isVisible()) return;
            poll.stop();
            QTimer::singleShot(800, [&, message] {
                QPixmap screen = form->screen()->grabWindow(0);
                screen.copy(form->frameGeometry().united(message->frameGeometry()).adjusted(-8, -8, 8, 8)).save(output);
                message->defaultButton()->click();
            });
        });
        poll.start(50);
        QTimer::singleShot(800, [&] {
            form->OpenImportFile();
            form->btn_insertClick();
            form->btn_exitClick();
        });
        component.ShowImportForm();
        return 0;
    }

    if (mode == QLatin1String("open")) {
        // The 打开 dialog over a folder of workbooks, text files and others.
        for (const char* name : {"2023年通讯录.xls", "通讯录.csv", "通讯录.txt", "说明.doc", "通讯录.htm"}) {
            QFile file(dir.filePath(QString::fromUtf8(name)));
            file.open(QIODevice::WriteOnly);
        }
        orvex::ui::installUiService(std::make_shared<QtUiService>());
        TfrmImport form;
        form.show();
        QTimer::singleShot(600, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dialog->setDirectory(dir.path());
            QTimer::singleShot(1200, [&] {
                if (QWidget* dialog = QApplication::activeModalWidget()) {
                    save(dialog, output);
                    dialog->close();
                }
            });
        });
        form.OpenImportFile();
        return 0;
    }
    auto ui = std::make_shared<orvex::ui::RecordingUiService>();
    orvex::ui::installUiService(ui);
    TOvImpExp component;
    component.CreateImportForm();
    component.SetColumns(source->Columns());
    component.SetFieldDefs(source->FieldDefs());
    component.ResetImportGrid();
    component.SetTitle(QStringLiteral("通讯录导入"));
    TfrmImport* form = component.ImportForm();
    bool shot = false;
    component.OnImport = [&](QObject*) {
        TDBGridEh* rows = component.GetImportDataSet();
        const int total = rows->_RowCount();
        for (int done = 1; done <= 3; ++done) {
            component.ShowProgress(total, done);
            if (done == 3 && !shot) {
                app.processEvents();
                save(form, output);
                shot = true;
            }
        }
    };
    QTimer::singleShot(800, [&] {
        ui->answerText(workbook.toStdString());
        form->findChild<QToolButton*>(QStringLiteral("btnOpen"))->click();
        form->grdimport()->set_row(3);
        QTimer::singleShot(500, [&] {
            form->findChild<QToolButton*>(QStringLiteral("btn_insert"))->click();
            form->findChild<QToolButton*>(QStringLiteral("btn_exit"))->click();
        });
    });
    component.ShowImportForm();
    return shot ? 0 : 1;
}
