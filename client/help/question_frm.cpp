/*
 * Lets the user send a question by mail: the user types a note under a fixed subject, and the send
 * button mails it, with operator, workstation and edition lines, to the support address through
 * the form's mail component. The settings supply the server, account and support address; the
 * global bag supplies the operator, workstation and server names. The mail calls keep the message
 * loop running, so the leaving_ flag links the send handler to the exit button, Esc and the close
 * box. These abort the running call, and the send handler closes the form once that call returns.
 */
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
#include "client/help/smtp_session.h"
#include "platform/codepage.h"
#include "platform/ui_service.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"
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
const char* const kSetServer = "orvex-install --smtp-server <邮件服务器>";

// What the user is told when the mail did not go: what happened, the server's own answer where it
// gave one, and what to change.
std::string failureText(const SmtpError& error, bool sending, const std::string& where, int within) {
    const std::string answer = error.serverReply().empty() ? "" : "（服务器答复：" + error.serverReply() + "）";
    switch (error.kind()) {
        case SmtpError::Kind::Unreachable:
            return std::string(kConnectFailedText) + "：无法连接邮件服务器 " + where +
                   "。请检查网络；邮件服务器的名称或端口不对时，请在本机运行 " + kSetServer + " 重新设置。";
        case SmtpError::Kind::NoAnswer:
            return std::string(kConnectFailedText) + "：邮件服务器 " + where + " 在 " + std::to_string(within) +
                   " 秒内没有应答。请稍后再试；一直如此时，请检查网络和邮件服务器的设置（" + kSetServer + "）。";
        case SmtpError::Kind::TooSlow:
            return std::string(sending ? "提交失败" : kConnectFailedText) + "：邮件服务器 " + where + " 应答太慢，" +
                   std::to_string(3 * within) + " 秒内没有完成。请稍后再试；一直如此时，请检查网络和邮件服务器的设置（" +
                   kSetServer + "）。";
        case SmtpError::Kind::Secure:
            return std::string(kConnectFailedText) + "：与邮件服务器 " + where + " 的加密连接不能建立或其证书不可信" + answer +
                   "。请确认邮件服务器的名称与其证书相符（" + kSetServer + "）。";
        case SmtpError::Kind::NoEncryption:
            return std::string(kConnectFailedText) + "：邮件服务器 " + where +
                   (error.serverReply().empty() ? std::string(" 不提供加密连接(STARTTLS)") : " 拒绝了加密连接" + answer) +
                   "，邮件帐户的密码不能不加密发送，所以没有登录。请确认邮件服务器的名称（" + kSetServer +
                   "）；这台服务器确实只接受不加密的登录时，请在本机运行 orvex-install --smtp-login-in-clear <邮件服务器> 后再提交。";
        case SmtpError::Kind::LoginRefused:
            return "邮件服务器 " + where + " 拒绝登录" + answer +
                   "。请在本机运行 orvex-install --smtp-user <用户名> --smtp-password <密码> 设置正确的邮件帐户后再提交。";
        case SmtpError::Kind::MailRefused:
            return "提交失败：邮件服务器 " + where + " 拒绝了这封邮件" + answer +
                   "。请检查支持地址（orvex-install --support-email <支持地址>），以及邮件帐户能否以该地址发信。";
        default:
            // Every other kind falls back to the plain connect or send failure text, with the
            // server's reply when there is one.
            return sending ? kSendFailedText + answer : kConnectFailedText + answer + "。请检查网络和邮件服务器的设置（" + kSetServer + "）。";
    }
}

}  // namespace

Tfrm_Question::Tfrm_Question(TOvRegister& settings, TOvParameters& globals, QWidget* owner)
    : TOvForm(owner), settings_(settings), globals_(globals) {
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
    // The subject is filled by showEvent and cannot be edited.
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
    // No layout manages the status bar, so it is pinned by hand to the bottom 22 pixels of the
    // fixed 273-pixel height.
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
    // The subject is rebuilt on every showing from the release date and the product name as they
    // are at that moment.
    edt_subject->SetValue(orvex::Variant("发布日期:" + release + product + "问题提交"));
}

void Tfrm_Question::closeEvent(QCloseEvent* event) {
    // The mail call must return before the window goes; it is ended, and the window closes then.
    if (OvEmail1->Busy()) {
        // Ignoring the event keeps the window open; leaveWhenDone aborts the call, and btn_OkClick
        // closes the form when the aborted call returns with its failure.
        event->ignore();
        leaveWhenDone();
        return;
    }
    TOvForm::closeEvent(event);
}

void Tfrm_Question::leaveWhenDone() {
    // leaving_ tells btn_OkClick, once its running call returns, to skip the error message and
    // close the form.
    leaving_ = true;
    OvEmail1->Abort();
}

std::vector<std::string> Tfrm_Question::bodyLines() const {
    std::vector<std::string> lines;
    for (const QString& line : mmo_content->toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    // The version type is compared in lower case, so "NET" and "net" both count as the network
    // edition; any other type is printed as stored.
    const std::string edition = orvex::codepage::asciiLower(settings_.GetVersionType());
    const std::string server = globals_.GetParam("Server").toText();
    // A blank line separates the user's text from the appended operator, workstation and edition
    // lines.
    lines.push_back("");
    lines.push_back("提问的操作员：" + globals_.GetParam("OprName").toText() + "（登录名 " +
                    globals_.GetParam("LoginName").toText() + "）");
    lines.push_back("工作站：" + globals_.GetParam("Client").toText());
    lines.push_back("版本：" + (edition == "net" ? "网络版，应用服务器 " + server
                                 : edition == "single" ? std::string("单机版")
                                                       : settings_.GetVersionType()));
    return lines;
}

void Tfrm_Question::setStatus(const QString& text) {
    StatusBar1->showMessage(text);
    // Once round the message loop, so the text is on the screen before the call starts.
    QApplication::processEvents();
}

void Tfrm_Question::cleanUp() {
    StatusBar1->clearMessage();
    try {
        // Disconnect does nothing without an open connection, so this is also safe to reach after
        // a failed connect.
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

    // The account is read from the settings on every click, and marking the credentials known
    // keeps Connect from showing the prompt.
    OvEmail1->SetHost(settings.SmtpServer());
    OvEmail1->SetUserName(settings.UserID());
    OvEmail1->SetPassword(settings.GetMailPassword());
    OvEmail1->SetCredentialsKnown(true);
    OvEmail1->SetLoginInClearAllowed(settings.MailLoginInClearAllowed());
    // Reset for each attempt, so only an exit request made during this call counts.
    leaving_ = false;

    std::string failure;
    // sending turns true only after Connect has returned, so a failure before that point is
    // reported as a connect failure and one after it as a send failure.
    bool sending = false;
    setStatus(QString::fromUtf8(kConnectingText));
    try {
        // Connect and Send keep the message loop running while they wait, so clicks on 退出, Esc and
        // the close box are handled in the middle of this block.
        OvEmail1->Connect();
        // From the support address to the support address.
        MailMessage& message = OvEmail1->Message();
        message.Clear();
        const std::string support = settings.Console().GetEmail();
        message.From = support;
        message.Subject = edt_subject->GetValue().toText();
        message.Body = bodyLines();
        message.Recipients = {support};
        sending = true;
        setStatus(QString::fromUtf8(kSendingText));
        OvEmail1->Send();
    } catch (const SmtpError& error) {
        failure = failureText(error, sending, OvEmail1->Host() + ":" + std::to_string(OvEmail1->Port()),
                              OvEmail1->AnswerWithinSeconds());
    } catch (const EMailAddressError&) {
        failure = "提交失败：支持地址“" + settings.Console().GetEmail() +
                  "”不能用作邮件地址。请在本机运行 orvex-install --support-email <支持地址> 设置正确的支持地址。";
    } catch (const std::exception&) {
        // Any other exception gets only the short text chosen by the sending flag.
        failure = sending ? kSendFailedText : kConnectFailedText;
    }
    // A call that 退出 ended has nothing more to tell.
    if (!leaving_ && !failure.empty()) utl_public::ShowMessageDlg(failure, ui::mbOK, ui::DialogKind::mtError);
    cleanUp();
    // The mail went, also when 退出 came too late to stop it: the user is told so.
    if (failure.empty()) {
        utl_public::ShowMessageDlg(kSentText, ui::mbOK, ui::DialogKind::mtInformation);
        SetModalResult(ui::mrOk);
    } else if (leaving_) {
        SetModalResult(ui::mrCancel);
        close();
    }
}

void Tfrm_Question::btn_CancelClick() {
    // While a call runs, the form stays open until the call returns; the send handler then closes
    // it.
    if (OvEmail1->Busy()) {
        leaveWhenDone();
        return;
    }
    SetModalResult(ui::mrCancel);
    close();
}
