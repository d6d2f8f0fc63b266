#pragma once

#include <QDialog>

#include "client/reports/report_document.h"

class QListWidget;

// The engine's "New band" dialog ("新建数据带"): the band types to choose one from. Main thread only.
class TfrBandTypesForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrBandTypesForm(QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    // The chosen type; stNone when nothing is chosen.
    TSecType selectedType() const;

private:
    QListWidget* list_;
};
