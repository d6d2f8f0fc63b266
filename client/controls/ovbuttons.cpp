/*
 * Builds a split button from a push button on the left and a tool button SepWidth pixels wide on
 * the right, placed by layoutParts at construction, on resize and on a width change. Each added
 * caption becomes a menu action that remembers its insertion index. A menu pick and a main-part
 * click both go through chooseIndex, which raises _OnDropDown for the entry with that index.
 */
#include "client/controls/ovbuttons.h"

#include <stdexcept>

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// The drop part's 7-by-7 arrow.
QPixmap dropGlyph() {
    QPixmap glyph(7, 7);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setPen(Qt::black);
    // Each row is a pixel shorter at both ends, from x 0..6 at y 2 down to the single pixel (3,
    // 5), which gives a downward triangle on a transparent ground.
    for (int row = 0; row < 4; ++row) painter.drawLine(row, 2 + row, 6 - row, 2 + row);
    return glyph;
}

}  // namespace

TOvDropButton::TOvDropButton(QWidget* parent) : QWidget(parent) {
    resize(75, 25);
    setFocusPolicy(Qt::NoFocus);
    main_ = new QPushButton(this);
    main_->setObjectName(QStringLiteral("MainPart"));
    drop_ = new QToolButton(this);
    drop_->setObjectName(QStringLiteral("DropPart"));
    drop_->setIcon(QIcon(dropGlyph()));
    drop_->setIconSize(QSize(7, 7));
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("DropMenu"));
    connect(main_, &QPushButton::clicked, this, [this] {
        // Tag is 0, so once an item exists the main part repeats the first one; before that there
        // is no default action and the click does nothing.
        if (menu_->defaultAction()) chooseIndex(main_->property("Tag").toInt());
    });
    connect(drop_, &QToolButton::clicked, this, [this] {
        if (isEnabled()) menu_->popup(mapToGlobal(QPoint(0, height())));
    });
    main_->setProperty("Tag", 0);
    layoutParts();
}

void TOvDropButton::layoutParts() {
    // The drop part takes the rightmost sepWidth_ pixels and the main part the rest: at 75 wide
    // with the default 11, the drop part sits at x 64 and the main part is 64 wide.
    drop_->setGeometry(width() - sepWidth_, 0, sepWidth_, height());
    main_->setGeometry(0, 0, width() - sepWidth_, height());
}

void TOvDropButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void TOvDropButton::AddItem(const QString& caption, int value) {
    const QString key = caption.toUpper();
    // Captions are keyed in upper case, so "Excel" after "EXCEL" is ignored and itemCount_ stays
    // as it was.
    if (entries_.count(key)) return;
    QAction* action = menu_->addAction(caption);
    action->setObjectName(QStringLiteral("mnuAddFields"));
    const int index = itemCount_;
    action->setData(index);
    if (index == 0) menu_->setDefaultAction(action);
    connect(action, &QAction::triggered, this, [this, index] { chooseIndex(index); });
    entries_[key] = Entry{value, index, caption};
    ++itemCount_;
}

void TOvDropButton::chooseIndex(int index) {
    // Entries are ordered by caption, so the index is found by scanning; no match, or no handler,
    // raises nothing.
    for (const auto& [key, entry] : entries_) {
        if (entry.index != index) continue;
        if (_OnDropDown) _OnDropDown(this, entry.caption, entry.value);
        return;
    }
}

void TOvDropButton::Set_Enabled(bool enabled) {
    if (enabled == isEnabled()) return;
    setEnabled(enabled);
    main_->setEnabled(enabled);
    drop_->setEnabled(enabled);
}

void TOvDropButton::set_SepWidth(int width) {
    if (width < 0) throw std::invalid_argument("SepWidth Value than 0!");
    sepWidth_ = width;
    layoutParts();
}

QPixmap TOvDropButton::_SepGlyph() const { return drop_->icon().pixmap(7, 7); }
void TOvDropButton::set_SepGlyph(const QPixmap& glyph) { drop_->setIcon(QIcon(glyph)); }
QString TOvDropButton::Title() const { return main_->text(); }
void TOvDropButton::setTitle(const QString& title) { main_->setText(title); }
