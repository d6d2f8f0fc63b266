/*
 * TGlossary lays out a check list over a rule and two buttons at fixed positions, tagging Cancel 2
 * and OK 1. Its value is written by checking every list word named in a comma text and read back
 * by joining the checked words. TPopupGlossary sends both button clicks and the keys its owner
 * forwards through HandleKey, which asks the owning edit to close up with acceptance either way. A
 * cancel only sets a flag that makes GetValue return the value given last instead of the checks.
 */
#include "client/controls/ovgsy.h"

#include <algorithm>

#include <QListWidget>
#include <QPushButton>
#include <QWheelEvent>

#include "client/controls/comma_text.h"
#include "client/controls/ovcustomwincontrol.h"

using orvex::Variant;

TGlossary::TGlossary(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags) {
    setObjectName(QStringLiteral("TGlossary"));
    resize(184, 151);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("clbGlosary"));
    list_->setGeometry(0, 0, 184, 124);
    list_->setFrameShape(QFrame::NoFrame);
    // The list and the buttons take no focus, so the focus stays where it was and keys reach the
    // popup only through HandleKey.
    list_->setFocusPolicy(Qt::NoFocus);
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setGeometry(0, 124, 184, 4);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("cbCancel"));
    cancel_->setGeometry(92, 130, 44, 20);
    cancel_->setProperty("Tag", 2);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("cbOk"));
    ok_->setGeometry(139, 130, 44, 20);
    ok_->setProperty("Tag", 1);
    for (auto* button : {cancel_, ok_}) button->setFocusPolicy(Qt::NoFocus);
}

void TGlossary::AddItem(const QString& text, const QString& state) {
    auto* item = new QListWidgetItem(text, list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Any other state text, the empty one included, leaves the word unchecked.
    item->setCheckState(state == QStringLiteral("选中") ? Qt::Checked : Qt::Unchecked);
}

void TGlossary::ClearItems() { list_->clear(); }

void TGlossary::SetValue(const Variant& value) {
    // The given value is kept so that a cancelled popup can hand it back unchanged.
    given_ = value;
    const QString text = value.isEmpty() || value.isNull() ? QString() : QString::fromStdString(value.toText());
    const QStringList words = orvex::client::SplitCommaText(text);
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        // Words of the text that match no list item are dropped: with items "a" and "b", the value
        // "A,x" checks only "a", and GetValue then gives "a".
        item->setCheckState(words.contains(item->text(), Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
}

Variant TGlossary::GetValue() const {
    QStringList checked;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked) checked.push_back(list_->item(i)->text());
    // Example: items a, b and c with a and c checked give "a,c".
    return Variant(checked.join(QLatin1Char(',')).toStdString());
}

void TGlossary::SetFlat(bool flat) {
    flat_ = flat;
    for (auto* button : {cancel_, ok_}) button->setFlat(flat);
}

// ---- popup ----

TPopupGlossary::TPopupGlossary(TOvCustomDBEdit* owner)
    : TGlossary(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), owner_(owner) {
    setObjectName(QStringLiteral("PopupGlossary"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    for (auto* button : {cancel_, ok_})
        connect(button, &QPushButton::clicked, this, [this, button] { clickTag(button->property("Tag").toInt()); });
}

void TPopupGlossary::SetValue(const Variant& value) {
    cancelled_ = false;
    TGlossary::SetValue(value);
}

bool TPopupGlossary::OkCaptionIsConfirm() const { return ok_->text() == QStringLiteral("确定"); }

Variant TPopupGlossary::GetValue() const { return cancelled_ ? given_ : TGlossary::GetValue(); }

void TPopupGlossary::SetWidth(int width) {
    // Example: a width of 200 with a one-pixel frame resizes the frame to 198; zero or a negative
    // width changes nothing.
    if (width > 0) resize(width - 2 * frameWidth(), height());
}

void TPopupGlossary::clickTag(int tag) {
    if (tag == 1) HandleKey(0, QLatin1Char('o'));
    else if (tag == 2) HandleKey(0, QLatin1Char('c'));
}

bool TPopupGlossary::HandleKey(int key, QChar character) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter || character == QLatin1Char('o')) {
        // A changed OK caption turns accepting off; false lets the caller handle the key itself.
        if (!OkCaptionIsConfirm()) return false;
        // The flag is cleared before CloseUp, so a GetValue made during it gives the checked
        // words.
        cancelled_ = false;
        owner_->CloseUp(true);
        return true;
    }
    if (key == Qt::Key_Escape || character == QLatin1Char('c')) {
        if (cancel_->text() != QStringLiteral("取消")) return false;
        // Closing "accepting" a cancelled list gives back the value it was given: nothing changes.
        cancelled_ = true;
        owner_->CloseUp(true);
        return true;
    }
    return false;
}

void TPopupGlossary::wheelEvent(QWheelEvent* event) {
    const int row = list_->currentRow();
    // Wheeling down steps to the previous row and wheeling up to the next, held inside the list;
    // with no current row, either direction selects row 0 when the list has items. The event is
    // accepted so it goes no further.
    if (event->angleDelta().y() < 0) list_->setCurrentRow(std::max(0, row - 1));
    else if (event->angleDelta().y() > 0) list_->setCurrentRow(std::min(list_->count() - 1, row + 1));
    event->accept();
}
