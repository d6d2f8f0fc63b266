#pragma once

#include <string>

#include "client/windows/placed_dialog.h"
#include "client/windows/query_dialog.h"
#include "client/windows/query_exports.h"

class QLabel;

// The dialogs of a dossier (do_dossier_catalog). The dossier window makes the add/edit and merge
// dialogs once, sets their GlobalParamstr, runs FillValueLists when it initialises, and binds
// OkAction (its routine that checks and reads the fields) and ShowAction (its routine that
// focuses the first field) before each opening. Main thread only; owned by the window.

// Add/edit (立卷, 属性): name, fnumber, limter, hfyear, htyear, hposition, descr. The dossier's
// type is not edited here: the window shows it in the heading Label1.
class Tfrm_do_dossier_catalog_gaf : public TPlacedDialog {
    Q_OBJECT
public:
    explicit Tfrm_do_dossier_catalog_gaf(QWidget* owner = nullptr);
    QLabel* Label1;
};

// The target of a merge (合并): name, fnumber, dotype, hfyear, htyear, limter, hposition, descr.
class Tfrm_do_dossier_catalog_coali : public TPlacedDialog {
    Q_OBJECT
public:
    explicit Tfrm_do_dossier_catalog_coali(QWidget* owner = nullptr);
};

// The dossier query conditions: name, fnumber, dotype, hfyear and htyear (four digits at most),
// limter, hposition; all optional, no pre-filling. Made per call by do_dossier_catalog_gbf.
class Tfrm_do_dossier_catalog_gbf : public TQueryDialog {
    Q_OBJECT
public:
    explicit Tfrm_do_dossier_catalog_gbf(QWidget* owner = nullptr);
};

// Exported by the desktop program with its version: 1 after OK with the filled fields under the
// dossier's column names (the bag replaces Params whole), 2 after cancel with Params as it was.
ORVEX_DECLARE_QUERY_EXPORTS(do_dossier_catalog_gbf, GlobalQueryExport);
