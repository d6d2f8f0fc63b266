/*
 * Builds the fixed-size credentials dialog: an icon, a prompt, and a group holding the host label
 * and the user name and password edits, beside OK and Cancel buttons bound to accept and reject.
 * Callers fill the host and user name through the setters before exec() and read the edits
 * afterwards. The show handler moves focus to the password when a user name is already filled in.
 */
#include "client/help/inputuserinfo.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include "client/forms/application.h"

namespace {

// Places the label by its top-left corner only and sizes it to its text, since no width or height
// is given.
QLabel* addLabel(QWidget* parent, const char* text, int left, int top) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

}  // namespace

TfrmInputUserInfo::TfrmInputUserInfo(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmInputUserInfo"));
    setWindowTitle(QStringLiteral("电子邮件"));
    setFixedSize(378, 212);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    picture->setGeometry(16, 14, 32, 32);
    addLabel(this, "请输入服务器的用户名和密码:", 60, 22)->setObjectName(QStringLiteral("Label1"));

    auto* group = new QGroupBox(QStringLiteral("登录"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setGeometry(12, 52, 262, 146);
    addLabel(group, "服务器:", 14, 30);
    lbl_host = addLabel(group, "", 76, 30);
    lbl_host->setObjectName(QStringLiteral("lbl_host"));
    addLabel(group, "用户名:", 14, 68);
    edtusername = new QLineEdit(group);
    edtusername->setObjectName(QStringLiteral("edtusername"));
    edtusername->setGeometry(76, 64, 170, 24);
    addLabel(group, "密码:", 14, 106);
    edtpassword = new QLineEdit(group);
    edtpassword->setObjectName(QStringLiteral("edtpassword"));
    edtpassword->setGeometry(76, 102, 170, 24);
    edtpassword->setEchoMode(QLineEdit::Password);
    // The style sheet gives the masking character by its code point, here 42 for the asterisk, in
    // place of the style's default.
    edtpassword->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(QChar('*').unicode()));

    btnok = new QPushButton(QStringLiteral("确定"), this);
    btnok->setObjectName(QStringLiteral("btnok"));
    btnok->setGeometry(288, 60, 75, 25);
    btnok->setDefault(true);
    connect(btnok, &QPushButton::clicked, this, &QDialog::accept);
    btncancel = new QPushButton(QStringLiteral("取消"), this);
    btncancel->setObjectName(QStringLiteral("btncancel"));
    btncancel->setGeometry(288, 96, 75, 25);
    connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);

    orvex::client::CentreOnMainForm(this);
}

void TfrmInputUserInfo::SetHost(const std::string& host) {
    lbl_host->setText(QString::fromStdString(host));
    // The label was sized to its empty text when built, so it is resized to fit each new host.
    lbl_host->adjustSize();
}

void TfrmInputUserInfo::SetUserName(const std::string& userName) { edtusername->setText(QString::fromStdString(userName)); }

// Reads the edit's current text whether or not the dialog was accepted; callers check the exec()
// result first.
std::string TfrmInputUserInfo::UserName() const { return edtusername->text().toStdString(); }

std::string TfrmInputUserInfo::Password() const { return edtpassword->text().toStdString(); }

void TfrmInputUserInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!edtusername->text().isEmpty()) edtpassword->setFocus(Qt::OtherFocusReason);
}
