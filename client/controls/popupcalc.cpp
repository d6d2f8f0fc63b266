/*
 * TPopupCalc is a small keypad that drops down from its owner entry without taking the focus: a
 * read-only display, digit and operator keys, C and OK. Button clicks and the keys the owner
 * forwards through PressKey all go to press, which keeps a left operand, one pending operator and
 * a startNew_ flag meaning the next digit replaces the display. SetValue starts a new calculation
 * from the entry's exact text, and Value finishes a pending operation and returns the shown
 * number. OK asks the owner to close up with acceptance; CalcNumber's std::invalid_argument errors
 * are reported by press.
 */
#include "client/controls/popupcalc.h"

#include <stdexcept>

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "client/controls/classctrls.h"
#include "client/controls/ovcustomwincontrol.h"
#include "platform/ui_service.h"

TPopupCalc::TPopupCalc(TOvCustomDBEdit* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), owner_(owner) {
    setObjectName(QStringLiteral("PopupCalc"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(2);
    display_ = new QLineEdit(this);
    display_->setObjectName(QStringLiteral("CalcDisplay"));
    display_->setReadOnly(true);
    display_->setFocusPolicy(Qt::NoFocus);
    display_->setAlignment(Qt::AlignRight);
    grid->addWidget(display_, 0, 0, 1, 4);
    // The display fills row 0 across four columns; the keys fill rows 1 to 4, and C and OK share
    // row 5.
    static const char* const keys[4][4] = {
        {"7", "8", "9", "/"}, {"4", "5", "6", "*"}, {"1", "2", "3", "-"}, {"0", ".", "=", "+"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            auto* button = new QPushButton(QString::fromLatin1(keys[r][c]), this);
            button->setFocusPolicy(Qt::NoFocus);
            button->setFixedSize(30, 24);
            const QString key = QString::fromLatin1(keys[r][c]);
            connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
            grid->addWidget(button, r + 1, c);
        }
    auto* clear = new QPushButton(QStringLiteral("C"), this);
    clear->setFocusPolicy(Qt::NoFocus);
    connect(clear, &QPushButton::clicked, this, [this] { press(QStringLiteral("C")); });
    grid->addWidget(clear, 5, 0, 1, 2);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cbOk"));
    ok->setFocusPolicy(Qt::NoFocus);
    connect(ok, &QPushButton::clicked, this, [this] { owner_->CloseUp(true); });
    grid->addWidget(ok, 5, 2, 1, 2);
    adjustSize();
}

void TPopupCalc::SetFlat(bool flat) {
    for (auto* button : findChildren<QPushButton*>()) button->setFlat(flat);
}

void TPopupCalc::SetValue(const QString& exact) {
    // A new value clears the left operand, any pending operator and the changed flag.
    accumulator_ = CalcNumber();
    pending_ = QChar();
    startNew_ = true;
    changed_ = false;
    // Every number an entry holds is one the calculator holds (a 64-bit integer, an amount of
    // ten-thousandths, fifteen digits of a real).
    display_->setText(exact.isEmpty() ? QStringLiteral("0") : CalcNumber::fromText(exact).text());
}

QString TPopupCalc::DisplayText() const { return display_->text(); }

CalcNumber TPopupCalc::shown() const {
    QString text = display_->text();
    // A trailing point is still being typed: "12." reads as 12.
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return CalcNumber::fromText(text);
}

void TPopupCalc::applyPending() {
    const CalcNumber operand = shown();
    CalcNumber result = operand;
    // With no operator pending, the result is the shown number itself, rewritten in CalcNumber's
    // form.
    switch (pending_.unicode()) {
        case '+': result = accumulator_.plus(operand); break;
        case '-': result = accumulator_.minus(operand); break;
        case '*': result = accumulator_.times(operand); break;
        case '/': result = accumulator_.dividedBy(operand); break;
        default: break;
    }
    pending_ = QChar();
    display_->setText(result.text());
}

QString TPopupCalc::Value() {
    // Example: after 5 then +, startNew_ is still set, so nothing is applied and Value gives 5;
    // after 5, + and 3 it gives 8.
    if (!pending_.isNull() && !startNew_) applyPending();
    return shown().text();
}

void TPopupCalc::typeDigit(QChar k) {
    QString text = startNew_ ? QString() : display_->text();
    if (k == QLatin1Char('.') && text.contains(QLatin1Char('.'))) return;
    // Example: over a fresh "0", a 7 gives "7" and a point gives "0."; a second point is ignored.
    if (text == QLatin1String("0") && k != QLatin1Char('.')) text.clear();
    if (text.isEmpty() && k == QLatin1Char('.')) text = QStringLiteral("0");
    // A digit past what the calculator holds exactly is refused, not kept to be rounded.
    CalcNumber::fromText(text + k);
    display_->setText(text + k);
    startNew_ = false;
}

void TPopupCalc::press(const QString& key) {
    const QChar k = key[0];
    // Any key marks the calculation changed, even one that then fails.
    changed_ = true;
    try {
        if (k.isDigit() || k == QLatin1Char('.')) {
            typeDigit(k);
        } else if (QStringLiteral("+-*/").contains(k)) {
            // Operators chain left to right without precedence: 2 + 3 * shows 5 and keeps 5 as the
            // left operand. A second operator right after the first only replaces the pending one.
            if (!pending_.isNull() && !startNew_) applyPending();
            accumulator_ = shown();
            pending_ = k;
            startNew_ = true;
        } else if (k == QLatin1Char('=')) {
            // Unlike Value, "=" applies even before a second operand is typed: 5 + = shows 10, the
            // shown 5 serving as both operands. A repeated "=" then does nothing more.
            if (!pending_.isNull()) applyPending();
            startNew_ = true;
        } else if (k == QLatin1Char('C')) {
            // SetValue clears changed_, so it is set again afterwards.
            SetValue(QString());
            changed_ = true;
        } else if (k == QLatin1Char('\b')) {
            QString text = display_->text();
            text.chop(1);
            display_->setText(text.isEmpty() || text == QLatin1String("-") ? QStringLiteral("0") : text);
        }
    } catch (const std::invalid_argument& error) {
        // The display and the pending operation stay as they were, for the user to mend.
        QApplication::beep();
        orvex::ui::uiService()->messageBox("错误", error.what(), orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
    }
}

bool TPopupCalc::PressKey(QChar key) {
    // A lower-case c clears as C does; false tells the owner the key is not the calculator's.
    const QChar k = key.toUpper();
    if (!(k.isDigit() || QStringLiteral(".+-*/=C\b").contains(k))) return false;
    press(QString(k));
    return true;
}
