/*
 * Shows a fixed-size check list with OK and Cancel, whose entries each carry a value chosen by the
 * caller. The caller first calls SetItemsCount, then AddItem once per entry, runs the dialog, and
 * reads IsChecked and ItemValue by entry index. room_ starts at 0, so entries added before
 * SetItemsCount are dropped. values_ pairs each entry's list index with the caller's value.
 */
#include "client/grid/design_frm.h"

#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

TDesign_frm::TDesign_frm(QWidget* parent) : QDialog(parent), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("Design_frm"));
    setWindowTitle(QStringLiteral("列显示特性设计"));
    // Only a title is shown, with no close or system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnl_main"));
    list_->setObjectName(QStringLiteral("cb_column"));
    QFont listFont = font;
    listFont.setPixelSize(13);
    list_->setFont(listFont);
    list_->setFixedSize(284, 210);
    auto* ok = new QPushButton(QStringLiteral("确定"), panel);
    ok->setObjectName(QStringLiteral("btn_Ok"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), panel);
    cancel->setObjectName(QStringLiteral("btn_Cancel"));
    for (QPushButton* button : {ok, cancel}) button->setFixedSize(60, 30);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(2, 2, 2, 4);
    inner->addWidget(list_);
    inner->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    setFixedSize(289, 258);
}

int TDesign_frm::ItemsCount() const { return list_->count(); }

void TDesign_frm::SetItemsCount(int count) {
    // A negative count becomes 0. Existing entries are kept, so lowering the count only stops
    // further adds; after SetItemsCount(3), a fourth AddItem is ignored.
    room_ = std::max(0, count);
    values_.reserve(static_cast<std::size_t>(room_));
}

void TDesign_frm::AddItem(const QString& caption, int value, bool checked) {
    if (list_->count() >= room_) return;
    auto* item = new QListWidgetItem(caption, list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // The item is already appended, so count − 1 is its index.
    values_.emplace_back(list_->count() - 1, value);
}

bool TDesign_frm::IsChecked(int index) const {
    const QListWidgetItem* item = list_->item(index);
    // item() gives null for an index outside the list, which answers false.
    return item && item->checkState() == Qt::Checked;
}

int TDesign_frm::ItemValue(int index) const {
    // Linear search by entry index; a missing index gives 0, the same as a caller's value of 0.
    for (const auto& [entry, value] : values_)
        if (entry == index) return value;
    return 0;
}
