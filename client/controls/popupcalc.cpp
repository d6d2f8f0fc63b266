#include "client/controls/popupcalc.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "client/controls/classctrls.h"
#include "client/controls/ovcustomwincontrol.h"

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

void TPopupCalc::SetValue(double value) {
    accumulator_ = 0;
    pending_ = QChar();
    startNew_ = true;
    display_->setText(QString::number(value, 'g', 15));
}

QString TPopupCalc::DisplayText() const { return display_->text(); }

void TPopupCalc::applyPending() {
    const double shown = display_->text().toDouble();
    double result = shown;
    switch (pending_.unicode()) {
        case '+': result = accumulator_ + shown; break;
        case '-': result = accumulator_ - shown; break;
        case '*': result = accumulator_ * shown; break;
        case '/': result = shown == 0 ? 0 : accumulator_ / shown; break;
        default: break;
    }
    pending_ = QChar();
    display_->setText(QString::number(result, 'g', 15));
}

double TPopupCalc::Value() {
    if (!pending_.isNull() && !startNew_) applyPending();
    return display_->text().toDouble();
}

void TPopupCalc::press(const QString& key) {
    const QChar k = key[0];
    if (k.isDigit() || k == QLatin1Char('.')) {
        QString text = startNew_ ? QString() : display_->text();
        if (k == QLatin1Char('.') && text.contains(QLatin1Char('.'))) return;
        if (text == QLatin1String("0") && k != QLatin1Char('.')) text.clear();
        display_->setText(text + k);
        startNew_ = false;
    } else if (QStringLiteral("+-*/").contains(k)) {
        if (!pending_.isNull() && !startNew_) applyPending();
        accumulator_ = display_->text().toDouble();
        pending_ = k;
        startNew_ = true;
    } else if (k == QLatin1Char('=')) {
        if (!pending_.isNull()) applyPending();
        startNew_ = true;
    } else if (k == QLatin1Char('C')) {
        SetValue(0);
    } else if (k == QLatin1Char('\b')) {
        QString text = display_->text();
        text.chop(1);
        display_->setText(text.isEmpty() ? QStringLiteral("0") : text);
    }
}

bool TPopupCalc::PressKey(QChar key) {
    const QChar k = key.toUpper();
    if (!(k.isDigit() || QStringLiteral(".+-*/=C\b").contains(k))) return false;
    press(QString(k));
    return true;
}
