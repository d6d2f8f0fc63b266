// Shows the edit controls on one small form and saves a picture of it, so their look (Chinese
// captions, label colours, buttons and glyphs) can be reviewed. Usage: controls_demo <file.png>
#include <memory>

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "client/controls/classctrls.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovstatus.h"
#include "client/controls/qt_ui_service.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("澄岳ERP"));
    // The UI service is installed before any control is built, so each control made below finds it
    // already in place.
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    // With no argument the picture goes to controls-demo.png in the working directory; the
    // argument is read in the local 8-bit encoding.
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("controls-demo.png");

    QWidget form;
    form.setObjectName(QStringLiteral("frm_demo"));
    form.setWindowTitle(QStringLiteral("控件示例"));
    form.resize(520, 330);

    // Each edit is parented to the form, which deletes it; move places it in form coordinates.
    auto* name = new TOvEdit(&form);
    name->setObjectName(QStringLiteral("edt_name"));
    name->_EditLabel()->setCaption(QStringLiteral("姓名"));
    name->move(90, 20);
    name->SetValue(orvex::Variant("张三"));

    auto* code = new TOvEdit(&form);
    code->setObjectName(QStringLiteral("edt_code"));
    code->_EditLabel()->setCaption(QStringLiteral("编号（可空）"));
    code->set_Empty(true);
    code->set_FmtStr(TFmtType::etDigital);
    code->move(90, 60);
    code->SetValue(orvex::Variant(std::int32_t{1024}));

    auto* file = new TOvEdit(&form);
    file->setObjectName(QStringLiteral("edt_file"));
    file->_EditLabel()->setCaption(QStringLiteral("文件"));
    file->move(90, 100);
    // Buttons are added in order, so the ellipsis comes before the save glyph.
    auto* ellipsis = file->_EditButtons()->Add();
    ellipsis->set_Style(TEditButtonStyle::ebsEllipsis);
    auto* save = file->_EditButtons()->Add();
    save->set_Style(TEditButtonStyle::ebsGlyph);
    save->set_GlyphKind(TGlyphKind::gkSave);
    file->SetValue(orvex::Variant("档案目录.xlsx"));

    auto* amount = new TOvEdit(&form);
    amount->setObjectName(QStringLiteral("edt_amount"));
    amount->_EditLabel()->setCaption(QStringLiteral("金额"));
    // Unlike the other captions, this one sits above the field; the before and after labels must
    // be made visible explicitly.
    amount->set_LabelPosition(TLabelPosition::lpAbove);
    amount->_BefLabel()->setText(QStringLiteral("￥"));
    amount->_BefLabel()->setVisible(true);
    amount->_AftLabel()->setText(QStringLiteral("元"));
    amount->_AftLabel()->setVisible(true);
    amount->move(90, 160);
    amount->SetValue(orvex::Variant(2.5));

    auto* focused = new TOvEdit(&form);
    focused->setObjectName(QStringLiteral("edt_focus"));
    focused->_EditLabel()->setCaption(QStringLiteral("当前输入"));
    focused->set_LabelPosition(TLabelPosition::lpRight);
    // This edit holds no value and gets the focus just before the grab, so the picture shows its
    // focused look.
    focused->EditButton()->set_Visible(true);
    focused->move(30, 210);

    // Every glyph kind once, as the buttons draw them.
    for (int kind = 1; kind <= 17; ++kind) {
        auto* glyph = new QLabel(&form);
        // Each glyph is scaled to 26 px and spaced 28 px apart, so kind 17 starts at 20 + 16 × 28
        // = 468 and ends at 494, inside the 520-wide form.
        glyph->setPixmap(GlyphBitmap(static_cast<TGlyphKind>(kind)).scaled(26, 26));
        glyph->move(20 + (kind - 1) * 28, 250);
    }

    auto* status = new TOvStatus(&form);
    status->setObjectName(QStringLiteral("stb_state"));
    // The bar covers y 300 to 330, the bottom 30 px of the 330-high form.
    status->setGeometry(0, 300, 520, 30);
    status->showMessage(QStringLiteral("操作员：管理员    工作站：本机"));

    form.show();
    form.activateWindow();
    focused->setFocus();
    // The 800 ms delay lets the form show and paint first; capturing by reference holds because
    // main stays inside app.exec until quit.
    QTimer::singleShot(800, [&] {
        QPixmap picture = form.screen()->grabWindow(form.winId());
        // A null or under-10-px-wide screen grab falls back to rendering the widget itself.
        if (picture.isNull() || picture.width() < 10) picture = form.grab();
        picture.save(output);
        app.quit();
    });
    return app.exec();
}
