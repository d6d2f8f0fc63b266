#include "client/reports/designer/new_band_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

TfrBandTypesForm::TfrBandTypesForm(QWidget* parent) : QDialog(parent), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("BandTypesForm"));
    setWindowTitle(QStringLiteral("New band"));
    list_->setObjectName(QStringLiteral("BandTypes"));
    static const char* names[] = {"Report title", "Report summary", "Page header", "Page footer", "Master header",
                                  "Master data", "Master footer", "Detail header", "Detail data", "Detail footer",
                                  "Subdetail header", "Subdetail data", "Subdetail footer", "Overlay",
                                  "Column header", "Column footer", "Group header", "Group footer", "Cross header",
                                  "Cross data", "Cross footer", "Child"};
    for (int type = stReportTitle; type < stNone; ++type) {
        auto* item = new QListWidgetItem(QString::fromLatin1(names[type]), list_);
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
