#include "client/help/question_frm.h"

#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>

#include "client/controls/ovedit.h"
#include "client/controls/ovmemo.h"
#include "client/forms/application.h"
#include "client/help/ovemail.h"
#include "platform/ui_service.h"
#include "shared/g_register.h"
#include "shared/utl_public.h"

namespace {

namespace ui = orvex::ui;

const char* const kAskText = "是否立即提交您的问题?";
const char* const kConnectingText = "正在连接.....";
const char* const kSendingText = "正在提交您的问题....";
const char* const kConnectFailedText = "连接网络失败";
const char* const kSendFailedText = "提交失败,请检查您是否联网";
const char* const kSentText = "提交完毕";
const char* const kNoAccountText =
    "没有设置提交问题所用的邮件帐户（邮件服务器和支持地址）。请在本机运行\n"
    "orvex-install --smtp-server <邮件服务器> --smtp-user <用户名> --smtp-password <密码> --support-email <支持地址>\n"
    "设置后再提交。";

}  // namespace

Tfrm_Question::Tfrm_Question(TOvRegister& settings, QWidget* owner) : TOvForm(owner), settings_(settings) {
    setObjectName(QStringLiteral("frm_Question"));
    setWindowTitle(QStringLiteral("我有问题"));
    // A fixed border with the system menu and the minimise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(468, 273);

    edt_subject = new TOvEdit(this);
    edt_subject->setObjectName(QStringLiteral("edt_subject"));
    edt_subject->_EditLabel()->setCaption(QStringLiteral("主题"));
    edt_subject->SetMaxLength(48);
    edt_subject->setGeometry(72, 14, 380, 22);
    edt_subject->setEnabled(false);

    mmo_content = new TOvMemo(this);
    mmo_content->setObjectName(QStringLiteral("mmo_content"));
    mmo_content->_EditLabel()->setCaption(QStringLiteral("便笺内容"));
    mmo_content->SetMaxLength(250);
    mmo_content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont bold = mmo_content->font();
    bold.setBold(true);
    mmo_content->setFont(bold);
    mmo_content->setGeometry(72, 46, 380, 150);

    btn_Ok = new QPushButton(QStringLiteral("发送"), this);
    btn_Ok->setObjectName(QStringLiteral("btn_Ok"));
    btn_Ok->setGeometry(296, 208, 75, 25);
    connect(btn_Ok, &QPushButton::clicked, this, &Tfrm_Question::btn_OkClick);

    btn_Cancel = new QPushButton(QStringLiteral("退出"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    btn_Cancel->setGeometry(377, 208, 75, 25);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Question::btn_CancelClick);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, 273 - 22, 468, 22);

    OvEmail1 = new TOvEmail(this);
    OvEmail1->setObjectName(QStringLiteral("OvEmail1"));

    // Esc closes the window wherever the focus is.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    orvex::client::CentreOnMainForm(this);
}

void Tfrm_Question::showEvent(QShowEvent* event) {
    TOvForm::showEvent(event);
    const std::string release = settings_.GetReleaseDate();
    const std::string product = settings_.GetProductName();
    edt_subject->SetValue(orvex::Variant("发布日期:" + release + product + "问题提交"));
}

void Tfrm_Question::closeEvent(QCloseEvent* event) {
    if (OvEmail1->Busy()) {
        event->ignore();
        return;
    }
    TOvForm::closeEvent(event);
}

void Tfrm_Question::setStatus(const QString& text) {
    StatusBar1->showMessage(text);
    // Once round the message loop, so the text is on the screen before the call starts.
    QApplication::processEvents();
}

void Tfrm_Question::cleanUp() {
    StatusBar1->clearMessage();
    try {
        OvEmail1->Disconnect();
    } catch (const std::exception&) {
        // The mail has gone or failed already; a connection that will not say goodbye changes nothing.
    }
}

void Tfrm_Question::btn_OkClick() {
    // A click while the mail is on its way (the message loop runs meanwhile) starts nothing.
    if (OvEmail1->Busy()) return;
    if (!edt_subject->CheckNotEmpty() || !mmo_content->CheckNotEmpty()) return;
    TOvRegister& settings = settings_;
    // Without a mail server or a support address no network is tried: the user learns what is
    // missing and how to set it, not that the network failed.
    if (utl_public::VarToTrimmedText(settings.SmtpServer()).empty() ||
        utl_public::VarToTrimmedText(settings.Console().GetEmail()).empty()) {
        utl_public::ShowMessageDlg(kNoAccountText, ui::mbOK, ui::DialogKind::mtInformation);
        return;
    }
    if (utl_public::ShowMessageDlg(kAskText, ui::mbOK | ui::mbCancel, ui::DialogKind::mtConfirmation) != ui::mrOk)
        return;

    OvEmail1->SetHost(settings.SmtpServer());
    OvEmail1->SetUserName(settings.UserID());
    OvEmail1->SetPassword(settings.GetMailPassword());
    OvEmail1->SetCredentialsKnown(true);

    setStatus(QString::fromUtf8(kConnectingText));
    try {
        OvEmail1->Connect();
    } catch (const std::exception&) {
        utl_public::ShowMessageDlg(kConnectFailedText, ui::mbOK, ui::DialogKind::mtError);
        cleanUp();
        return;
    }

    // From the support address to the support address.
    MailMessage& message = OvEmail1->Message();
    message.Clear();
    const std::string support = settings.Console().GetEmail();
    message.From = support;
    message.Subject = edt_subject->GetValue().toText();
    for (const QString& line : mmo_content->toPlainText().split(QLatin1Char('\n'))) message.Body.push_back(line.toStdString());
    message.Recipients = {support};

    setStatus(QString::fromUtf8(kSendingText));
    try {
        OvEmail1->Send();
    } catch (const std::exception&) {
        utl_public::ShowMessageDlg(kSendFailedText, ui::mbOK, ui::DialogKind::mtError);
        cleanUp();
        return;
    }
    cleanUp();
    utl_public::ShowMessageDlg(kSentText, ui::mbOK, ui::DialogKind::mtInformation);
    SetModalResult(ui::mrOk);
}

void Tfrm_Question::btn_CancelClick() {
    if (OvEmail1->Busy()) return;
    SetModalResult(ui::mrCancel);
    close();
}
