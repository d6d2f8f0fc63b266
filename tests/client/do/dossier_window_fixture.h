#pragma once

// The dossier window as the desktop opens it, against a real dossier server: SQLite in this
// process or PostgreSQL through orvex-host; dossiers, files and lendings put straight into its
// database.
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QAction>
#include <QMenu>
#include <QTreeWidgetItemIterator>

#include "client/controls/ovcheckboxtreeview.h"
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

    // Books the file as lent out to the person, due on the date, as the server's lending does.
    void lendInDatabase(const std::string& fnumber, const std::string& person, const std::string& due) {
        const std::int32_t times = rows("select ftimes from do_interior_catalog where fnumber = :H_f",
                                        {{"H_f", orvex::Variant(fnumber)}})->value("ftimes").toInt32() + 1;
        run("insert into do_interior_his(orderno,fntimes,fnumber,fjdate,fjperson,fjdescr,fjends,fjbdate,bkstatus,fdate,"
            "fbperson,ovstatus,ovdates) values(:H_o,:H_n,:H_f,'2026-12-01',:H_p,'',10,:H_due,'否','','','否',0)",
            {{"H_o", orvex::Variant(++orderno_)},
             {"H_n", orvex::Variant(times)},
             {"H_f", orvex::Variant(fnumber)},
             {"H_p", orvex::Variant(person)},
             {"H_due", orvex::Variant(due)}});
        const std::int32_t lending = rows("select rid from do_interior_his where fnumber = :H_f and fntimes = :H_n",
                                          {{"H_f", orvex::Variant(fnumber)}, {"H_n", orvex::Variant(times)}})
                                         ->value("rid")
                                         .toInt32();
        run("update do_interior_catalog set finter = :H_l, fstate = '已借', ftimes = :H_n where fnumber = :H_f",
            {{"H_l", orvex::Variant(lending)}, {"H_n", orvex::Variant(times)}, {"H_f", orvex::Variant(fnumber)}});
    }

    TOVDBGrids* dossiers() const { return frm_->DossierGrid(); }
    TOVDBGrids* files() const { return frm_->FileGrid(); }
    QPushButton* btn(const char* name) const { return frm_->Button(name); }
    TOVDBGrids* hints() const { return frm_->HintGrid(); }
    // Ticks the row of the file with that name.
    void tick(TOVDBGrids* grid, const std::string& name, bool on = true) {
        ASSERT_TRUE(grid->Locate(QStringLiteral("do_interior_catalog_name"), orvex::Variant(name))) << name;
        grid->SetFieldValue(QStringLiteral("selectcol"), orvex::Variant(on));
    }
    // A field of the row of the named file as the grid shows it (a null as nothing).
    std::string shownField(TOVDBGrids* grid, const std::string& name, const char* field) const {
        orvex::Variant all;
        grid->GetDataNode(all);
        const auto& set = *all.recordset();
        for (std::size_t row = 0; row < set.recordCount(); ++row) {
            if (set.cell(row, set.fieldIndex("do_interior_catalog_name")).toText() != name) continue;
            const orvex::Variant& value = set.cell(row, set.fieldIndex(field));
            return value.isNull() ? std::string() : value.toText();
        }
        return "<not shown>";
    }

    // Clicks the button; true when it opened a modal dialog, which is then cancelled.
    static bool opensADialog(QPushButton* button) {
        bool opened = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        watch.start();
        button->click();
        return opened;
    }
    // Fills the lending dialog and confirms it.
    static void confirmLending(TMaintenanceDialog* dialog, const char* date, const char* person, int days) {
        dialog->Edit("fjdate")->setValue(orvex::Variant(std::string(date)));
        dialog->Edit("fjperson")->setValue(orvex::Variant(std::string(person)));
        dialog->Edit("fjends")->setValue(orvex::Variant(std::int32_t{days}));
        dialog->OkButton()->click();
    }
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

// Two desks over one database: desk A is the fixture's window (frm_), desk B a second dossier
// window on a session of its own.
class TwoDossierDesks : public DossierWindowTest {
protected:
    void TearDown() override {
        if (b_) delete b_.data();
        launcherB_.reset();
        DossierWindowTest::TearDown();
    }

    void openDesks() {
        ASSERT_NE(openWindow(), nullptr);
        signIn("admin", kAdminPassword);
        b_ = openDossierWindow(launcherB_);
        ASSERT_NE(b_, nullptr);
    }
    Tfrm_do_dossier_catalog_mtn* a() const { return frm_; }
    Tfrm_do_dossier_catalog_mtn* b() const { return b_; }

    // The type tree's node of a path at the desk, as the tree spells it; nullptr when it shows none.
    static TOvTreeNode* node(Tfrm_do_dossier_catalog_mtn* desk, const QString& path) {
        for (QTreeWidgetItemIterator it(desk->TypeTree()); *it; ++it) {
            auto* n = static_cast<TOvTreeNode*>(*it);
            if (n->path == path && n->Parent() != nullptr) return n;
        }
        return nullptr;
    }
    // Selects the type node (the root for "") and runs a menu entry of the tree, as the user does.
    static void onType(Tfrm_do_dossier_catalog_mtn* desk, const QString& path, const char* entry) {
        TOvCheckBoxTreeView* tree = desk->TypeTree();
        TOvTreeNode* target = path.isEmpty() ? static_cast<TOvTreeNode*>(tree->topLevelItem(0)) : node(desk, path);
        ASSERT_NE(target, nullptr) << path.toStdString();
        tree->setCurrentItem(target);
        QApplication::processEvents();
        desk->TypeMenu()->findChild<QAction*>(QLatin1String(entry))->trigger();
    }

    std::unique_ptr<TCallPgmFrm> launcherB_;
    QPointer<Tfrm_do_dossier_catalog_mtn> b_;
};

