/*
 * Builds the dialog for changing the signed-in operator's password: a top panel with an icon and a
 * read-only hint, three masked edits and two buttons. Clicking OK calls btn_okClick, which runs
 * changePassword and catches anything it throws. changePassword checks that the two new entries
 * match, scrambles the old and new passwords with the session's scrambler, puts them into bag_ and
 * sends them through the session's Tcio_sm_opr. Only a successful call stores the scrambled new
 * password and accepts the dialog, so the caller's exec() returns Accepted only then.
 */
#include "client/desktop/chgpassword_frm.h"

#include <cstdint>
#include <exception>
#include <stdexcept>

#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "client/calls/cio_sm_opr.h"
#include "client/controls/ovedit.h"
#include "client/desktop/ovdesktop.h"
#include "client/forms/application.h"
#include "shared/g_mystery.h"
#include "shared/utl_public.h"

namespace {

const char* const kMismatchText = "两次新密码输入不一致,请重新输入新密码";
const char* const kChangedText = "密码修改成功";
const char* const kNoSessionText = "没有登录的操作员,不能修改密码";

const char* const kIntroLines[] = {
    "   设置当前操作员进入系统的密码,改变密码时必须",
    "",
    "输入旧的密码,再连续输入两次新密码,并确认。",
};

// Places each edit at x 150, 140 wide and 25 high, with its caption on the edit's own label. The
// three calls use tops 72, 104 and 136, so the rows are 32 px apart.
TOvEdit* passwordEdit(QWidget* parent, const char* name, const char* caption, int top) {
    auto* edit = new TOvEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(150, top, 140, 25);
    edit->_EditLabel()->setCaption(QString::fromUtf8(caption));
    edit->setPasswordChar(QLatin1Char('*'));
    QFont bold = edit->font();
    bold.setBold(true);
    edit->setFont(bold);
    return edit;
}

}  // namespace

Tchgpw_frm::Tchgpw_frm(TOvDeskTop& session, QWidget* owner)
    // A fixed border with the system menu (and its close box), no minimise or maximise.
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      session_(session) {
    setObjectName(QStringLiteral("chgpw_frm"));
    setWindowTitle(QStringLiteral("修改密码"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    // The fixed height of 184 leaves room below the last edit, which ends at 136 + 25 = 161.
    setFixedSize(400, 184);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnl_top"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(0, 0, 400, 62);

    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("img_top"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    picture->setGeometry(10, 15, 32, 32);

    auto* memo = new QPlainTextEdit(panel);
    memo->setObjectName(QStringLiteral("mmo_hint"));
    QStringList lines;
    for (const char* line : kIntroLines) lines << QString::fromUtf8(line);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    memo->setReadOnly(true);
    // Disabled so the hint never takes focus or input; the palette below keeps its text readable.
    memo->setEnabled(false);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette memoPalette = memo->palette();
    // Teal also while disabled, where the style would grey the text out.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        memoPalette.setColor(group, QPalette::Text, QColor(0, 128, 128));
        // Base is set to the window colour so the memo blends into the panel instead of showing an
        // edit box.
        memoPalette.setColor(group, QPalette::Base, memoPalette.color(group, QPalette::Window));
    }
    memo->setPalette(memoPalette);
    memo->setGeometry(50, 4, 344, 54);

    edt_oldps = passwordEdit(this, "edt_oldps", "原密码", 72);
    edt_newps = passwordEdit(this, "edt_newps", "新密码", 104);
    edt_Renewps = passwordEdit(this, "edt_Renewps", "确认新密码", 136);

    btn_ok = new QPushButton(QStringLiteral("确认"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setGeometry(310, 86, 75, 25);
    connect(btn_ok, &QPushButton::clicked, this, &Tchgpw_frm::btn_okClick);

    btn_cancel = new QPushButton(QStringLiteral("取消"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    btn_cancel->setGeometry(310, 124, 75, 25);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The client object is fetched once here; if it is null, changePassword throws when OK is
    // clicked.
    opr_ = session_.cio_sm_opr();
    orvex::client::CentreOnMainForm(this);
}

void Tchgpw_frm::btn_okClick() {
    // A failed call must not escape into the event loop; it is reported and the dialog stays.
    try {
        changePassword();
    } catch (const std::exception& error) {
        orvex::client::HandleException(error);
    }
}

void Tchgpw_frm::changePassword() {
    using namespace orvex::ui;
    // Clearing first keeps parameters from an earlier failed attempt out of this request.
    bag_.Clear();
    const std::string oldText = edt_oldps->GetValue().toText();
    // A mismatch shows a message, puts the cursor back in the first new-password field and sends
    // nothing to the server.
    if (edt_newps->text() != edt_Renewps->text()) {
        utl_public::ShowInfoBox(kMismatchText, MB_OK | MB_ICONINFORMATION);
        edt_newps->setFocus();
        return;
    }
    const std::string newText = edt_newps->GetValue().toText();

    // This check comes after the mismatch check, so a mismatch is reported even without a session.
    // The exception is caught and reported by btn_okClick.
    if (!opr_) throw std::runtime_error(kNoSessionText);
    // The server receives only scrambled forms, made by the same scrambler the session uses at
    // login.
    const std::string scrambledOld = session_.Mystery().ScramblePassword(oldText);
    const std::string scrambledNew = session_.Mystery().ScramblePassword(newText);
    bag_.SetParam("oldpasswd", orvex::Variant(scrambledOld));
    bag_.SetParam("newpasswd", orvex::Variant(scrambledNew));

    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
    // On 0 the client object has shown the server's reason; the operator may try again.
    if (opr_->ChgPasswd(session_.GlobalParams().GetData(), bag_.GetData(), rstno, rststr, rstrs) == 0) return;
    // Stored only after the server accepted the change; sb_keyClick copies it into the session
    // with SetPasswordText.
    newPassword_ = scrambledNew;
    utl_public::ShowInfoBox(kChangedText, MB_OK | MB_ICONINFORMATION);
    accept();
}

void Tchgpw_frm::keyPressEvent(QKeyEvent* event) {
    // There is no default button: Enter in an edit only steps to the next field (the edit does
    // that), and a focused button takes Enter itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // All other keys go to QDialog, so Escape still rejects the dialog.
    QDialog::keyPressEvent(event);
}
