#pragma once

// A complete single-user installation for each test of the desktop client: the settings
// of the product "Orvex" for this machine as server and client, Orvex_desktop.ini in a program
// folder, an SQLite database with the tables, the super user "admin" (password "secret") and the
// company name, and the server library registered, so that the client objects live in this
// process. Messages are recorded by a recording UI service, and modal dialogs are answered by
// callbacks that run while they are open.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "client/forms/callpgmfrm.h"
#include "client/desktop/ovdesktop.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/com/unknown.h"
#include "platform/ui_service.h"
#include "schema/database_schema.h"
#include "tests/client/desktop/settings_writer.h"
#include "shared/g_mystery.h"
#include "platform/registry.h"
#include "shared/password_hash.h"
#include "tests/client/key_input.h"
#include "tests/com/host_process.h"
#include "tests/shared/registry_fixture.h"

inline const char* const kProduct = "Orvex";
inline const char* const kAdminPassword = "secret";

class DesktopTest : public TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        connectionString_ = "Provider=SQLite;Data Source=" + (folder() / "orvex.db").string();
        createDatabase(connectionString_);
        registerTessaly();
        writeInstallation(/*serverMachine=*/true);
        recorder = std::make_shared<orvex::ui::RecordingUiService>();
        previous_ = orvex::ui::installUiService(recorder);
        UnregisterAllClasses();
    }
    void TearDown() override {
        session.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) delete widget;
        orvex::ui::installUiService(previous_);
        orvex::ado::ConnectionPool::instance().clear();
        TempRegistry::TearDown();
    }

    // The installation's settings and ini file; without the server part this machine is a client
    // of the server installed elsewhere (no Console\ key).
    void writeInstallation(bool serverMachine, const std::string& remoteHost = "") {
        orvex::setup::InstallationPlan plan;
        plan.product = kProduct;
        plan.server = serverMachine;
        plan.installFolder = folder() / "install";
        plan.programFolder = programFolder();
        plan.connectionString = connectionString_;
        plan.remoteHost = remoteHost;
        orvex::setup::writeInstallation(plan);
    }

    // orvex-host on loopback with a settings tree of its own: the server installation of the
    // product on the database and the server library registered. "127.0.0.1:0" lets it choose
    // its port; starting it again on the address it had is a restart of the same host.
    std::unique_ptr<HostProcess> startHost(const std::string& databaseConnection,
                                           const std::string& listen = "127.0.0.1:0") {
        const std::string clientRegistry = std::getenv("ORVEX_REGISTRY");
        struct RestoreRegistry {
            std::string folder;
            ~RestoreRegistry() { setenv("ORVEX_REGISTRY", folder.c_str(), 1); }
        } restore{clientRegistry};
        setenv("ORVEX_REGISTRY", (folder() / "host-registry").c_str(), 1);
        registerTessaly();
        orvex::setup::InstallationPlan plan;
        plan.product = kProduct;
        plan.edition = orvex::setup::Edition::Net;
        plan.client = false;
        plan.installFolder = folder() / "server";
        plan.connectionString = databaseConnection;
        orvex::setup::writeInstallation(plan);
        return std::make_unique<HostProcess>(std::vector<std::string>{"--listen", listen});
    }

    // This machine becomes a client of the network edition whose server runs at the host: no
    // server installation here.
    void becomeClientOf(const std::string& remoteHost) {
        orvex::Registry(orvex::RegistryRoot::CurrentUser)
            .deleteKey(std::string("software\\Orvex Information Technology\\") + kProduct + "\\Console");
        writeInstallation(/*serverMachine=*/false, remoteHost);
    }

    std::filesystem::path programFolder() const { return folder() / "bin"; }
    const std::string& connectionString() const { return connectionString_; }

    // The session object goes, and its operator stays signed in on the server, as the session of
    // another computer's desk would: the bags and windows a test keeps from it go on working.
    void dropSessionSignedIn() {
        if (session) session->GlobalParams().SetParam("Session", orvex::Variant(std::string()));
        session.reset();
    }

    // A new session whose ini file is looked for in the program folder; the one before stays
    // signed in (dropSessionSignedIn).
    TOvDeskTop& newSession() {
        dropSessionSignedIn();
        session = std::make_unique<TOvDeskTop>(programFolder());
        return *session;
    }

    // A session that has loaded its settings, connected and logged the operator in without the
    // dialog, as a successful pass of the login loop leaves it.
    TOvDeskTop& loggedIn(const std::string& loginName = "admin", const std::string& password = kAdminPassword) {
        TOvDeskTop& desk = newSession();
        EXPECT_TRUE(desk.LoadStartupSettings());
        desk.Register().Desktop().SetLoginName(loginName);
        desk.SetPasswordText(desk.Mystery().ScramblePassword(password));
        EXPECT_TRUE(desk.ConnectServer());
        EXPECT_TRUE(desk.LoadSystemInfo());
        EXPECT_TRUE(desk.LoginOperator());
        return desk;
    }

    // Adds an operator with the login name, type and password to the installation's database, or
    // to the one named.
    void addOperator(const std::string& code, const std::string& name, const std::string& oprtype,
                     const std::string& password, const std::string& database = "") {
        orvex::ado::Connection connection(database.empty() ? connectionString_ : database);
        connection.open();
        connection.execute(
            "insert into sm_opr(orderno,code,name,passwd,oprtype) values(2,:H_code,:H_name,:H_passwd,:H_oprtype)",
            {{"H_code", orvex::Variant(code)},
             {"H_name", orvex::Variant(name)},
             {"H_passwd", orvex::Variant(orvex::hashPassword(TMystery().ScramblePassword(password)))},
             {"H_oprtype", orvex::Variant(oprtype)}});
    }

    // Runs the action on the modal widget of type T, made the active window, as soon as it is open (checked every 10 ms,
    // for at most 10 s, then the test fails). An exception the action lets out fails the test and
    // closes the widget, so the modal display ends: let through Qt's event loop, it would end
    // the whole test program.
    template <class T>
    static void whenModal(std::function<void(T*)> action) {
        auto started = std::chrono::steady_clock::now();
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, action, started] {
            if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                // Keys and focus go to the active window, as they do for the user at the dialog.
                QApplication::setActiveWindow(widget);
                if (!QTest::qWaitForWindowActive(widget)) ADD_FAILURE() << "the dialog did not become active";
                QPointer<QWidget> open(widget);
                try {
                    action(widget);
                } catch (const std::exception& error) {
                    ADD_FAILURE() << "the action on the modal " << T::staticMetaObject.className()
                                  << " threw: " << error.what();
                    if (open) open->close();
                } catch (...) {
                    ADD_FAILURE() << "the action on the modal " << T::staticMetaObject.className() << " threw";
                    if (open) open->close();
                }
            } else if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " was shown";
            }
        });
        timer->start();
    }

    // Types the text into the widget, a key event per character.
    static void type(QWidget* target, const QString& text) {
        for (QChar c : text) typeCharacter(target, c);
    }

    std::vector<orvex::ui::RecordingUiService::Shown> shown() const { return recorder->shown(); }
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : recorder->shown()) texts.push_back(message.text);
        return texts;
    }

    // Writes the server library's registration records into the current settings tree.
    static void registerTessaly() {
        static void* const library = dlopen(ORVEX_TESSALY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto registerServer =
            reinterpret_cast<orvex::com::DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), orvex::com::S_OK);
#ifdef ORVEX_QUILLAN_LIBRARY
        // Programs that test the dossier windows install the dossier server next to it.
        static void* const dossiers = dlopen(ORVEX_QUILLAN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(dossiers, nullptr) << dlerror();
        auto registerDossiers =
            reinterpret_cast<orvex::com::DllRegisterServerFunction>(dlsym(dossiers, "DllRegisterServer"));
        ASSERT_NE(registerDossiers, nullptr);
        ASSERT_EQ(registerDossiers(), orvex::com::S_OK);
#endif
#ifdef ORVEX_PRICING_LIBRARY
        // The tests' own server with a money column, registered as the product's are.
        static void* const pricing = dlopen(ORVEX_PRICING_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(pricing, nullptr) << dlerror();
        auto registerPricing = reinterpret_cast<orvex::com::DllRegisterServerFunction>(dlsym(pricing, "DllRegisterServer"));
        ASSERT_NE(registerPricing, nullptr);
        ASSERT_EQ(registerPricing(), orvex::com::S_OK);
#endif
    }
    // The tables, the super user and the company name in a new database.
    static void createDatabase(const std::string& connectionString) {
        orvex::schema::createDatabase(connectionString);
        orvex::ado::Connection connection(connectionString);
        connection.open();
        connection.execute(
            "insert into sm_opr(orderno,code,name,passwd,oprtype) values(1,'admin','系统管理员',:H_passwd,'超户')",
            {{"H_passwd", orvex::Variant(orvex::hashPassword(TMystery().ScramblePassword(kAdminPassword)))}});
        connection.executeRaw("insert into sm_parameter(orderno,name,hvalue) values(1,'公司名称','澄岳信息技术有限公司')");
    }

    std::shared_ptr<orvex::ui::RecordingUiService> recorder;
    std::unique_ptr<TOvDeskTop> session;

private:
    std::string connectionString_;
    std::shared_ptr<orvex::ui::UiService> previous_;
};

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
