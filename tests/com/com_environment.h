/*
 * Sets up a single shared test installation and gives tests what they need to reach it. On first
 * use, SetUp makes a temporary folder, points ORVEX_REGISTRY at a registry inside it, and
 * registers both libraries there with orvex-regsvr. It then creates an SQLite system database,
 * writes the "Orvex" product's settings, opens an admin session, and starts the host last. Tests
 * read the host, the folder, the connection string and the global bag from the instance().
 * addProduct and execute reuse the same registry and database, and bag builds operation bags the
 * same way.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ado/connection.h"
#include "platform/registry.h"
#include "platform/variant.h"
#include "schema/database_schema.h"
#include "server/frame/sessions.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"
#include "tests/com/host_process.h"

// One installation for the whole test program: a registry folder of its own with libTessaly.so and libQuillan.so
// registered by orvex-regsvr, the server settings of the product "Orvex" naming an SQLite
// database with the system's tables, and one orvex-host serving that registry on loopback.
class ComEnvironment : public ::testing::Environment {
public:
    static ComEnvironment& instance() {
        // Created on the first call and never deleted here, so every caller shares one object and
        // its folder, session and host.
        static ComEnvironment* environment = nullptr;
        if (!environment) environment = new ComEnvironment;
        return *environment;
    }

    void SetUp() override {
        // mkdtemp replaces the XXXXXX suffix in place and creates the folder, so each run gets a
        // folder of its own.
        char pattern[] = "/tmp/orvex-com-XXXXXX";
        folder_ = mkdtemp(pattern);
        // Set before any child process starts, so orvex-regsvr and the host inherit this registry.
        setenv("ORVEX_REGISTRY", (folder_ / "registry").c_str(), 1);
        ChildProcess regsvr({ORVEX_REGSVR_PROGRAM, "/s", ORVEX_TESSALY_LIBRARY});
        // A failed ASSERT returns from SetUp, which leaves host_ null; TearDown checks for that.
        ASSERT_EQ(regsvr.stop(0), 0) << regsvr.output();
        ChildProcess quillan({ORVEX_REGSVR_PROGRAM, "/s", ORVEX_QUILLAN_LIBRARY});
        ASSERT_EQ(quillan.stop(0), 0) << quillan.output();

        connectionString_ = "Provider=SQLite;Data Source=" + (folder_ / "orvex.db").string();
        // The tables must exist before the inserts below.
        orvex::schema::createDatabase(connectionString_);
        execute("insert into sm_parameter(orderno, name, hvalue) values (1, '公司名称', ' 澄岳测试公司 ')");
        execute("insert into sm_seqno(orderno, name, prefixstr, seqno) values (1, 'voucher', 'PZ', 41)");

        TOvRegister settings;
        settings.SetProductKey("Orvex");
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        registry.openKey(settings.ProductPath(), true);
        registry.writeString("VersionType", "net");
        TConsole& console = settings.Console();
        console.SetInstallPath("/opt/orvex/server");
        console.SetCaption("澄岳ERP");
        console.SetCopyRight("Orvex Information Technology");
        console.SetDBType("SQL");
        console.SetDBconnStr(connectionString_);
        // The same DBconnStr, Product and Session make up the bag that G() returns.
        global_.SetParam("DBconnStr", orvex::Variant(connectionString_));
        global_.SetParam("Product", orvex::Variant("Orvex"));
        {
            orvex::ado::Connection connection(connectionString_);
            connection.open();
            connection.executeRaw("insert into sm_opr(code,name,oprtype) values('admin','admin','超户')");
            session_ = orvex::server::createSession(connection, 1, 12 * 3600);
        }
        global_.SetParam("Session", orvex::Variant(session_));

        // Started last, once the registry, settings and database it serves are all in place.
        host_ = std::make_unique<HostProcess>();
    }

    void TearDown() override {
        // host_ is only set if SetUp got this far.
        if (host_) {
            EXPECT_EQ(host_->stop(), 0) << host_->output();
        }
        host_.reset();
        // Removes the registry, the database and any product files made under the folder.
        std::filesystem::remove_all(folder_);
    }

    HostProcess& host() { return *host_; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& connectionString() const { return connectionString_; }
    const std::string& session() const { return session_; }
    // The global bag of a client of this installation, in variant form.
    orvex::Variant G() const { return global_.GetData(); }

    // Another product of this installation, on the same database (or the one named), with DWORDs
    // of its own under its Console\ key.
    void addProduct(const std::string& product, std::initializer_list<std::pair<const char*, std::uint32_t>> values,
                    const std::string& connectionString = "") {
        TOvRegister settings;
        settings.SetProductKey(product);
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        registry.openKey(settings.ProductPath(), true);
        registry.writeString("VersionType", "net");
        settings.Console().SetCopyRight("Orvex Information Technology");
        // An empty argument means the installation's own database.
        settings.Console().SetDBconnStr(connectionString.empty() ? connectionString_ : connectionString);
        registry.openKey(settings.ProductPath() + "\\Console", false);
        // Each pair is written as an integer value under the Console subkey.
        for (const auto& [name, value] : values) registry.writeInteger(name, value);
    }

    void execute(const std::string& sql) {
        // Each call opens a connection of its own, so nothing is held between statements.
        orvex::ado::Connection connection(connectionString_);
        connection.open();
        connection.executeRaw(sql);
    }

private:
    std::filesystem::path folder_;
    std::string connectionString_;
    std::string session_;
    TOvParameters global_;
    std::unique_ptr<HostProcess> host_;
};

// An operation bag in variant form.
inline orvex::Variant bag(std::initializer_list<std::pair<const char*, orvex::Variant>> values) {
    TOvParameters parameters;
    for (const auto& [name, value] : values) parameters.SetParam(name, value);
    return parameters.GetData();
}
