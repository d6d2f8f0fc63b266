#include "client/desktop/login_frm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "client/controls/classctrls.h"
#include "client/controls/ovedit.h"
#include "client/forms/application.h"

namespace {

const char* const kCaption = "用户登录";
const char* const kBrowseTitle = "查找服务器:";

// Every edit of the dialog: label on the left at 8 pixels, white face, sky blue with the focus.
TOvEdit* makeEdit(QWidget* parent, const char* name, const char* label, int top) {
    auto* edit = new TOvEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->_EditLabel()->setCaption(QString::fromUtf8(label));
    edit->set_LabelSpacing(8);
    edit->setColor(clWhite);
    edit->set_EditFocusColor(clSkyBlue);
    edit->setGeometry(150, top, 200, 25);
    edit->PlaceLabel();
    return edit;
}

}  // namespace

Tfrm_login::Tfrm_login(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_login"));
    setWindowTitle(QString::fromUtf8(kCaption));
    // A dialog frame with only the system menu, kept above other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(383, 181);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(0, 0, 383, 181);

    auto* image = new QLabel(panel);
    image->setObjectName(QStringLiteral("Image2"));
    image->setGeometry(8, 8, 64, 54);
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));

    edt_server = makeEdit(panel, "edt_server", "服务器", 24);
    edt_server->setToolTip(QStringLiteral("填入登录服务器的名称"));
    TVisibleEditButton* browse = edt_server->_EditButtons()->Add();
    browse->set_Style(TEditButtonStyle::ebsEllipsis);
    browse->_OnClick = [this](QObject*, bool&) { edt_server_EditButtons0_OnClick(); };

    auto* rule = new QFrame(panel);
    rule->setObjectName(QStringLiteral("Shape1"));
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setGeometry(16, 60, 352, 5);

    edt_name = makeEdit(panel, "edt_name", "用户名", 74);
    edt_password = makeEdit(panel, "edt_password", "口令", 106);
    edt_password->setPasswordChar(QLatin1Char('*'));
    // Backspace or Ctrl+Up in the empty password must not step back into 用户名: what the user
    // types next is still the password, and in 用户名 it would stand in plain view and, once
    // accepted as a name, in the settings.
    edt_password->set_BackCtl(true);

    btn_Ok = new QPushButton(QStringLiteral("确认(&O)"), panel);
    btn_Ok->setObjectName(QStringLiteral("btn_Ok"));
    btn_Ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btn_Ok->setGeometry(176, 144, 88, 27);
    // Enter presses 确认 once it has the focus; in an edit Enter only steps on (see keyPressEvent).
    btn_Ok->setAutoDefault(true);
    connect(btn_Ok, &QPushButton::clicked, this, &Tfrm_login::btn_OkClick);

    btn_Cancel = new QPushButton(QStringLiteral("取消(&C)"), panel);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    btn_Cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    btn_Cancel->setGeometry(276, 144, 88, 27);
    btn_Cancel->setFocusPolicy(Qt::NoFocus);
    btn_Cancel->setAutoDefault(false);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    for (QWidget* edit : {static_cast<QWidget*>(edt_server), static_cast<QWidget*>(edt_name), static_cast<QWidget*>(edt_password)})
        edit->installEventFilter(this);

    setTabOrder(edt_server, edt_name);
    setTabOrder(edt_name, edt_password);
    setTabOrder(edt_password, btn_Ok);

    // On the screen's middle at start-up, when there is no main window yet.
    orvex::client::CentreOnMainForm(this);
}

std::string Tfrm_login::GetLoginName() const { return edt_name->text().toStdString(); }
std::string Tfrm_login::GetPassword() const { return edt_password->text().toStdString(); }
std::string Tfrm_login::GetServer() const { return edt_server->text().toStdString(); }
void Tfrm_login::SetLoginName(const std::string& name) { edt_name->setText(QString::fromStdString(name)); }
void Tfrm_login::SetServer(const std::string& server) { edt_server->setText(QString::fromStdString(server)); }

void Tfrm_login::btn_OkClick() {
    if (edt_name->CheckNotEmpty()) accept();
}

void Tfrm_login::edt_server_EditButtons0_OnClick() {
    std::string host = GetServer();
    if (BrowseForServer(this, usedHosts_, host)) SetServer(host);
}

TOvEdit* Tfrm_login::FirstFieldToType() const {
    if (edt_server->isEnabled() && edt_server->text().isEmpty()) return edt_server;
    if (edt_name->text().isEmpty() || nameToCorrect_) return edt_name;
    return edt_password;
}

void Tfrm_login::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Given before the window is activated, the focus is not the window's first field taken by
    // Tab, which would select a preset name for the next keys to replace.
    TOvEdit* first = FirstFieldToType();
    first->setFocus(Qt::OtherFocusReason);
    if (first == edt_name && nameToCorrect_) edt_name->selectAll();
}

bool Tfrm_login::FormKeyDown(QKeyEvent* event) {
    // Alt+F4 must not close the dialog: only OK, Cancel, Esc and the close box end it.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) return true;
    // Esc is the cancel button's key, whichever edit has the focus.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btn_Cancel->click();
        return true;
    }
    return false;
}

bool Tfrm_login::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event))) return true;
    return QDialog::eventFilter(watched, event);
}

void Tfrm_login::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event)) {
        event->accept();
        return;
    }
    // Enter that an edit passed on has moved the focus already; it must not also press the button
    // that just received it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool BrowseForServer(QWidget* owner, const std::vector<std::string>& usedHosts, std::string& host) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("dlg_browse_server"));
    dialog.setWindowTitle(QString::fromUtf8(kBrowseTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* hosts = new QComboBox(&dialog);
    hosts->setObjectName(QStringLiteral("cmb_hosts"));
    hosts->setEditable(true);
    hosts->setInsertPolicy(QComboBox::NoInsert);
    hosts->setMinimumWidth(260);
    for (const std::string& known : usedHosts) hosts->addItem(QString::fromStdString(known));
    hosts->setEditText(QString::fromStdString(host));
    layout->addWidget(hosts);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QString chosen = hosts->currentText().trimmed();
    if (chosen.isEmpty()) return false;
    host = chosen.toStdString();
    return true;
}
