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

    Tfrm_do_dossier_catalog_mtn* openWindow() {
        launcher_ = std::make_unique<TCallPgmFrm>(nullptr, "Tfrm_do_dossier_catalog_mtn");
        frm_ = qobject_cast<Tfrm_do_dossier_catalog_mtn*>(launcher_->Window());
        if (!frm_) return nullptr;
        frm_->SetGlobalParamstr(global());
        frm_->InitForm();
        frm_->show();
        QApplication::processEvents();
        return frm_;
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

    // The first line the database's own client (sqlite3, psql) prints for the query, fields
    // separated by "|".
    std::string toolAnswer(const std::string& sql) const {
        const auto parsed = orvex::ado::ConnectionString::parse(database());
        const std::string command =
            GetParam() == Backend::SQLite
                ? "sqlite3 -readonly '" + parsed.value("Data Source") + "' \"" + sql + "\""
                : "psql -X -At -d '" + parsed.value("Initial Catalog") + "' -c \"" + sql + "\"";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe) return "(" + command + " did not start)";
        char line[512] = {};
        std::string answer = std::fgets(line, sizeof line, pipe.get()) ? line : "";
        while (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer;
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
