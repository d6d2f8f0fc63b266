/*
 * Offers each section type from stReportTitle up to, but not including, stNone as a list row that
 * carries its type code in Qt::UserRole. The first row starts selected, and OK or a double click
 * accepts. selectedType reads the code back from the current row.
 */
#include "client/reports/designer/new_band_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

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
    // With no current row the answer is stNone, a value the constructor's loop never lists.
    return item ? static_cast<TSecType>(item->data(Qt::UserRole).toInt()) : stNone;
}
