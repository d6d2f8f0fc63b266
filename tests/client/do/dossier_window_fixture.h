#pragma once

// The dossier window as the desktop opens it, against a real dossier server: SQLite in this
// process or PostgreSQL through orvex-host; dossiers and files put straight into its database.
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QPointer>

#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "platform/ado/connection_string.h"
#include "tests/client/windows/window_fixture.h"

class DossierWindowTest : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }
    void TearDown() override {
        if (frm_) delete frm_.data();
        launcher_.reset();
        WindowTest::TearDown();
    }

    Tfrm_do_dossier_catalog_mtn* openWindow() { return frm_ = openDossierWindow(launcher_); }
    // A dossier window on the session of the global bag, as the desktop opens it; kept by launcher.
    Tfrm_do_dossier_catalog_mtn* openDossierWindow(std::unique_ptr<TCallPgmFrm>& launcher) {
        launcher = std::make_unique<TCallPgmFrm>(nullptr, "Tfrm_do_dossier_catalog_mtn");
        auto* frm = qobject_cast<Tfrm_do_dossier_catalog_mtn*>(launcher->Window());
        if (!frm) return nullptr;
        frm->SetGlobalParamstr(global());
        frm->InitForm();
        frm->show();
        QApplication::processEvents();
        return frm;
    }

    std::int32_t addDossier(const std::string& name, const std::string& fnumber, const std::string& dotype = "") {
        // The grids list rows in their order numbers: these rows in the order they are made.
        run("insert into do_dossier_catalog(orderno,name,fnumber,dotype,descr) "
            "values(:H_orderno,:H_name,:H_fnumber,:H_dotype,'备注')",
            {{"H_orderno", orvex::Variant(++orderno_)}, {"H_name", orvex::Variant(name)}, {"H_fnumber", orvex::Variant(fnumber)},
             {"H_dotype", orvex::Variant(dotype)}});
        return rows("select rid from do_dossier_catalog where fnumber = :H_f", {{"H_f", orvex::Variant(fnumber)}})
            ->value("rid")
            .toInt32();
    }
    void addFile(const std::string& name, const std::string& fnumber, std::int32_t dossier) {
        run("insert into do_interior_catalog(orderno,name,fnumber,dossier,fstate) "
            "values(:H_orderno,:H_name,:H_fnumber,:H_dossier,'未借')",
            {{"H_orderno", orvex::Variant(++orderno_)}, {"H_name", orvex::Variant(name)}, {"H_fnumber", orvex::Variant(fnumber)},
             {"H_dossier", orvex::Variant(dossier)}});
    }
    // Dossier types ("案卷分类" values) put straight into the dictionary, and a stored one's rid.
    void addTypes(std::initializer_list<const char*> names) {
        for (const char* name : names)
            run("insert into sm_datadic_desc(orderno,datadictype,name) values(0,'案卷分类',:H_name)",
                {{"H_name", orvex::Variant(std::string(name))}});
    }
    std::int32_t typeRid(const std::string& name) {
        return rows("select rid from sm_datadic_desc where datadictype = '案卷分类' and name = :H_name",
                    {{"H_name", orvex::Variant(name)}})
            ->value("rid")
            .toInt32();
    }

    TOVDBGrids* dossiers() const { return frm_->DossierGrid(); }
    TOVDBGrids* files() const { return frm_->FileGrid(); }
    QPushButton* btn(const char* name) const { return frm_->Button(name); }
    // Picks the grid's data row (1-based record number), as a click does.
    void pick(TOVDBGrids* grid, int record) {
        grid->set_row(record);
        grid->set_RowIsEmpty(false);
        QApplication::processEvents();
    }

    std::unique_ptr<TCallPgmFrm> launcher_;
    QPointer<Tfrm_do_dossier_catalog_mtn> frm_;
    std::int32_t orderno_ = 0;
};
