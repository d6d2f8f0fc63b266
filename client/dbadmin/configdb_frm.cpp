/*
 * Asks how to log in to PostgreSQL and turns the choice into a connection string. The radio
 * buttons pick integrated security or a typed user and password, and ClickCheckBox keeps the two
 * edits enabled only for the typed choice. OK builds the string with ConfigDBConnectionString and
 * accepts; no login is tried here.
 */
#include "client/dbadmin/configdb_frm.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ado/connection_string.h"

namespace {

// The label sits 3 pixels below the edit's top and is set as the edit's buddy.
QLineEdit* labelledEdit(QWidget* parent, const char* name, const char* caption, int top) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QStringLiteral("lab_%1").arg(QLatin1String(name)));
    label->setGeometry(40, top + 3, 70, 20);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(115, top, 200, 24);
    label->setBuddy(edit);
    return edit;
}

}  // namespace

// Integrated security gives "Provider=PostgreSQL;Integrated Security=SSPI;Persist Security
// Info=False;" and ignores user and password. Otherwise an empty user leaves out User ID
// altogether, while an empty password is still written as Password="".
std::string ConfigDBConnectionString(bool integrated, const std::string& user, const std::string& password) {
    std::string text = "Provider=PostgreSQL;";
    if (integrated) return text + "Integrated Security=SSPI;Persist Security Info=False;";
    text += "Persist Security Info=True;";
    // A typed ";" or quote stays inside its value: quoted, it cannot add a field of its own.
    if (!user.empty()) text += "User ID = " + orvex::ado::connectionValue(user) + ";";
    text += password.empty() ? std::string("Password=\"\";") : "Password=" + orvex::ado::connectionValue(password) + ";";
    return text;
}

Tfrm_ConfigDB::Tfrm_ConfigDB(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frm_ConfigDB"));
    setWindowTitle(QStringLiteral("切换到PostgreSQL"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(376, 211);

    grp_login = new QGroupBox(QStringLiteral("连接到PostgreSQL"), this);
    grp_login->setObjectName(QStringLiteral("grp_login"));
    grp_login->setGeometry(8, 6, 360, 150);
    rb_nt = new QRadioButton(QStringLiteral("使用Windows NT集成安全设置"), grp_login);
    rb_nt->setObjectName(QStringLiteral("rb_nt"));
    rb_nt->setGeometry(16, 22, 300, 20);
    rb_nt->setChecked(true);
    rb_default = new QRadioButton(QStringLiteral("使用指定的用户名和密码"), grp_login);
    rb_default->setObjectName(QStringLiteral("rb_default"));
    rb_default->setGeometry(16, 46, 300, 20);
    edt_name = labelledEdit(grp_login, "edt_name", "用户名称", 72);
    edt_key = labelledEdit(grp_login, "edt_key", "密码", 100);
    edt_key->setEchoMode(QLineEdit::Password);
    // The style would draw its own mask ("●"); the password shows as "*".
    edt_key->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    lab_status = new QLabel(grp_login);
    lab_status->setObjectName(QStringLiteral("lab_status"));
    lab_status->setGeometry(16, 126, 330, 18);

    btn_OK = new QPushButton(QStringLiteral("确定"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setGeometry(190, 170, 75, 25);
    btn_exit = new QPushButton(QStringLiteral("退出"), this);
    btn_exit->setObjectName(QStringLiteral("btn_exit"));
    btn_exit->setGeometry(280, 170, 75, 25);

    connect(rb_nt, &QRadioButton::clicked, this, &Tfrm_ConfigDB::rb_ntClick);
    connect(rb_default, &QRadioButton::clicked, this, &Tfrm_ConfigDB::rb_defaultClick);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_ConfigDB::btn_OKClick);
    connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);
    // This is called once here so that, with rb_nt checked first, both edits start disabled.
    ClickCheckBox();
}

void Tfrm_ConfigDB::rb_ntClick() { ClickCheckBox(); }
void Tfrm_ConfigDB::rb_defaultClick() { ClickCheckBox(); }

void Tfrm_ConfigDB::ClickCheckBox() {
    // Both edits follow rb_default; the two radio buttons share one group box, so checking one
    // unchecks the other.
    edt_name->setEnabled(rb_default->isChecked());
    edt_key->setEnabled(rb_default->isChecked());
}

void Tfrm_ConfigDB::btn_OKClick() {
    // The status text is painted by letting non-input events run; the string is then built and the
    // dialog accepted without contacting the server.
    btn_OK->setEnabled(false);
    lab_status->setText(QStringLiteral("正在登陆PostgreSQL数据库......"));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // QString::toStdString yields UTF-8, so non-ASCII names and passwords reach the string as
    // UTF-8.
    connStr_ = ConfigDBConnectionString(rb_nt->isChecked(), edt_name->text().toStdString(), edt_key->text().toStdString());
    btn_OK->setEnabled(true);
    lab_status->clear();
    accept();
}
