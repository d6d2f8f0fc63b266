#include "client/help/about_frm.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

#include "client/forms/application.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"

namespace {

// The maker's own data, set when the product is built (the maker supplies them); an empty
// telephone number leaves its line out.
const char* const kMakerName = ORVEX_MAKER_COMPANY;
const char* const kMakerTelephone = ORVEX_MAKER_TELEPHONE;

const char* const kSeriesText = "澄岳系列产品之:";
const char* const kWarningTitle = "警告：";
const char* const kWarningText =
    "本程序受著作权法和国际条约保护。未经授权，擅自复制或传播本程序的全部或部分，将依法承担民事和刑事责任。";

// Creates a child label at a fixed geometry and sets its object name; no layout is used, so every
// widget here is placed absolutely.
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(left, top, width, height);
    return label;
}

// Changes only the point size, the boldness and the text colour, keeping the rest of the label's
// inherited font and palette; the colour goes in WindowText, the role QLabel draws its text with.
void setLook(QLabel* label, int points, bool bold, const QColor& colour) {
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The tall picture at the left: a navy band fading into the dialog's colour.
QPixmap sidePicture(const QSize& size, const QColor& background) {
    QPixmap picture(size);
    QPainter painter(&picture);
    // The gradient runs diagonally from the top-left corner to the bottom-right one, so navy at
    // the top left fades to the background colour at the bottom right.
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0.0, QColor(0, 0, 128));
    gradient.setColorAt(1.0, background);
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

Tfrm_About::Tfrm_About(TOvRegister& settings, TOvParameters& globals, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      settings_(settings),
      globals_(globals) {
    setObjectName(QStringLiteral("frm_About"));
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(477, 287);

    auto* picture = addLabel(this, "Image1", QString(), 10, 10, 96, 230);
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The geometry was set in addLabel, so the pixmap is made at the label's 96 by 230 size.
    picture->setPixmap(sidePicture(picture->size(), palette().color(QPalette::Window)));

    // The series line in navy over its grey shadow.
    const QString series = QString::fromUtf8(kSeriesText);
    // The grey copy sits two pixels right of and below the navy one and is created first, so the
    // later navy label stacks above it and the grey shows as a shadow.
    setLook(addLabel(this, "Label3", series, 122, 12, 340, 40), 24, true, QColor(128, 128, 128));
    setLook(addLabel(this, "Label4", series, 120, 10, 340, 40), 24, true, QColor(0, 0, 128));

    Label1 = addLabel(this, "Label1", QString(), 120, 56, 340, 32);
    setLook(Label1, 18, true, QColor(0, 0, 0));
    Label7 = addLabel(this, "Label7", QString(), 120, 92, 340, 18);

    lbl_maker = addLabel(this, "lbl_maker", QString::fromUtf8(kMakerName), 120, 116, 340, 18);
    setLook(lbl_maker, lbl_maker->font().pointSize(), true, QColor(0, 0, 0));
    Label2 = addLabel(this, "Label2", QString(), 120, 136, 340, 18);
    Label6 = addLabel(this, "Label6", QString(), 120, 154, 340, 18);
    lbl_telephone = addLabel(this, "lbl_telephone", QStringLiteral("电话：") + QString::fromUtf8(kMakerTelephone), 120,
                             172, 340, 18);
    lbl_telephone->setVisible(*kMakerTelephone != '\0');

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(120, 192, 346, 4);

    auto* warningTitle = addLabel(this, "Label9", QString::fromUtf8(kWarningTitle), 120, 200, 48, 18);
    setLook(warningTitle, warningTitle->font().pointSize(), true, QColor(0, 0, 0));
    auto* warning = addLabel(this, "Label10", QString::fromUtf8(kWarningText), 164, 200, 302, 52);
    warning->setWordWrap(true);
    warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(391, 254, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    orvex::client::CentreOnMainForm(this);
}

void Tfrm_About::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The base handler runs first; the four lines are then refilled on every showing, so a box
    // shown again picks up changed settings or parameters.
    Label1->setText(qs(settings_.GetProductName()));
    Label2->setText(QStringLiteral("网址:") + qs(globals_.GetParam("Http").toText()));
    Label7->setText(QStringLiteral("当前版本：") + qs(settings_.GetCurVersion()));
    Label6->setText(QStringLiteral("E_Mail：") + qs(globals_.GetParam("Email").toText()));
}
