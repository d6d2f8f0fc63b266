#include "client/reports/designer/new_band_dialog.h"

#include <iterator>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>


namespace {

// In the order of TSecType.
const char* const kBandTypeCaptions[] = {
    "报表标题", "报表合计", "页头",     "页脚",     "主项头",     "主项数据", "主项脚",   "明细头",
    "明细数据", "明细脚",   "子明细头", "子明细数据", "子明细脚", "覆盖",     "栏头",     "栏脚",
    "分组头",   "分组脚",   "交叉头",   "交叉数据", "交叉脚",     "子数据带", "无"};
static_assert(std::size(kBandTypeCaptions) == stNone + 1);

}  // namespace

QString bandTypeCaption(TSecType type) {
    return QString::fromUtf8(kBandTypeCaptions[type < stNone ? type : stNone]);
}

TfrBandTypesForm::TfrBandTypesForm(QWidget* parent) : QDialog(parent), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("BandTypesForm"));
    setWindowTitle(QStringLiteral("新建数据带"));
    list_->setObjectName(QStringLiteral("BandTypes"));
    for (int type = stReportTitle; type < stNone; ++type) {
        auto* item = new QListWidgetItem(bandTypeCaption(static_cast<TSecType>(type)), list_);
        item->setData(Qt::UserRole, type);
    }
    list_->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

TSecType TfrBandTypesForm::selectedType() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? static_cast<TSecType>(item->data(Qt::UserRole).toInt()) : stNone;
}
