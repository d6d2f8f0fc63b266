#pragma once

#include <cstdint>

#include "client/windows/placed_dialog.h"

class QLabel;

// The dialogs of a file (do_interior_catalog) and of its lendings (do_interior_his). Like the
// dossier dialogs, the dossier window makes them once, sets their GlobalParamstr, runs
// FillValueLists when it initialises and binds OkAction and ShowAction before each opening.
// Main thread only; owned by the window.

// A file of a dossier (组卷, 文件修改): name, fnumber, duty, fsource, fdate, limter, secretlvl,
// pages, pagecount, descr. Label1 names the dossier the file belongs to and keeps its rid.
class Tfrm_do_interior_catalog_gaf : public TPlacedDialog {
    Q_OBJECT
public:
    explicit Tfrm_do_interior_catalog_gaf(QWidget* owner = nullptr);

    // Shows "案卷目录：" and the dossier's name in Label1 and keeps its rid.
    void SetDossier(std::int64_t rid, const QString& name);
    std::int64_t DossierRid() const { return dossierRid_; }

    QLabel* Label1;

private:
    std::int64_t dossierRid_ = 0;
};

// A lending or a transfer (借阅登记, 转移): fjdate, fjperson, fjends (days), fjdescr.
class Tfrm_do_interior_his_outreg : public TPlacedDialog {
    Q_OBJECT
public:
    explicit Tfrm_do_interior_his_outreg(QWidget* owner = nullptr);
};

// A return (归还): the date fdate.
class Tfrm_do_interior_his_inreg : public TPlacedDialog {
    Q_OBJECT
public:
    explicit Tfrm_do_interior_his_inreg(QWidget* owner = nullptr);
};
