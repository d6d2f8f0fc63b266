#pragma once

#include <cstdint>
#include <string>

#include "dossier/blo_do_dossier_catalog.h"
#include "dossier/blo_do_interior_catalog.h"
#include "dossier/blo_do_interior_his.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

// A fresh database on which the dossier server's calls run as the super user's session, with
// helpers that add a dossier or a file and read a value back.
class DossierDatabaseTest : public ServerDatabaseTest {
protected:
    // Adds a dossier through the server and returns its rid.
    std::int32_t addDossier(const char* fnumber, const char* name = "", const char* dotype = "") {
        Outcome added = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_dossier_catalog_insert(G(), bag({{"fnumber", fnumber}, {"name", name}, {"dotype", dotype}}),
                                                 no, str, rs);
        });
        EXPECT_EQ(added.result, 1) << added.rststr;
        return added.result == 1 ? std::stoi(added.text("rid")) : 0;
    }
    // Adds a file on the shelf of the dossier, as the client's file dialog does, and returns its rid.
    std::int32_t addFile(std::int32_t dossier, const char* fnumber, const char* name = "") {
        Outcome added = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_do_interior_catalog_insert(G(),
                                                  bag({{"fnumber", fnumber},
                                                       {"name", name},
                                                       {"dossier", orvex::Variant(dossier)},
                                                       {"finter", orvex::Variant(std::int32_t{0})},
                                                       {"fstate", "未借"},
                                                       {"ftimes", orvex::Variant(std::int32_t{0})}}),
                                                  no, str, rs);
        });
        EXPECT_EQ(added.result, 1) << added.rststr;
        return added.result == 1 ? std::stoi(added.text("rid")) : 0;
    }
    // The first value of a query on the test database, as text ("" for no row).
    std::string value(const std::string& sql) {
        auto rows = select(sql);
        return rows->recordCount() == 0 || rows->value(std::size_t{0}).isNull() ? "" : rows->value(std::size_t{0}).toText();
    }
    // The use count of a dictionary value ("" when it is not recorded).
    std::string uses(const std::string& type, const std::string& name) {
        return value("select orderno from sm_datadic_desc where datadictype='" + type + "' and name='" + name + "'");
    }
};
