#pragma once

// A maintenance window against a real server: the desktop's test installation logged in as the
// super user, the windows' data (grid layouts, compiled report templates) installed in the server's
// Console\RunTimeData\, on SQLite in this process or on PostgreSQL through a real orvex-host.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "client/controls/qt_ui_service.h"
#include "client/desktop/startup.h"
#include "client/grid/grid_footer.h"
#include "client/grid/ovdbgrids.h"
#include "client/reports/ovreport.h"
#include "client/reports/rept_format.h"
#include "client/reports/rept_source.h"
#include "client/windows/maintenance_window.h"
#include "client/windows/query_dialog.h"
#include "client/windows/window_catalogue.h"
#include "platform/ado/connection_string.h"
#include "platform/formats.h"
#include "platform/paths.h"
#include "tests/client/desktop/desktop_fixture.h"
#ifdef ORVEX_PRICING_LIBRARY
#include "tests/client/windows/price_list/tst_price_mtn_frm.h"
#endif

enum class Backend { SQLite, PostgresThroughHost };

// How the events of one keystroke of the Delete key can reach a grid around the question the
// keystroke raises: the question answered while the key is still down, the key let go while the
// question is open, or the key held until it repeats.
struct DeleteKeystroke {
    const char* what;
    bool releasedWhileAsked;  // a release reaches the grid while the first question is open
    int repeats;              // auto-repeated release and press pairs before the last release
};
inline const DeleteKeystroke kDeleteKeystrokes[] = {
    {"answered while the key is down, released afterwards", false, 0},
    {"released while the question is open, answered afterwards", true, 0},
    {"held down until it repeats", false, 3},
};

// Found by GoogleTest's printer next to the type: how a backend reads in a failure.
inline void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::SQLite ? "SQLite in this process" : "PostgreSQL through orvex-host");
}

// A parameterised test's name suffix for its backend.
inline std::string BackendTestName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgresHost";
}

// How the test's database is made: as the desktop's fixture makes it (tables, super user, company
// name), or by orvex-initdb as an administrator makes it (with its seed rows).
enum class Database { Fixture, FreshFromInitdb };

class WindowTest : public DesktopTest {
protected:
    // Opens the database and the server for the backend; false (the test skipped) when PostgreSQL
    // is not available.
    bool startServer(Backend backend, Database made = Database::Fixture) {
        if (backend == Backend::SQLite) {
            database_ = connectionString();
            serverFolder_ = folder() / "install";
            if (made == Database::FreshFromInitdb) {
                orvex::ado::ConnectionPool::instance().clear();
                const std::string file = (folder() / "orvex.db").string();
                for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
                initDatabase(database_);
            }
        } else {
            const char* server = std::getenv("ORVEX_TEST_PG");
            if (server == nullptr || *server == '\0') return false;
            auto pg = orvex::ado::ConnectionString::parse(server);
            pg.setValue("Initial Catalog", "orvex_win" + std::to_string(::getpid()) + "_" + std::to_string(++databases_));
            database_ = pg.toString();
            if (made == Database::FreshFromInitdb) initDatabase(database_);
            else createDatabase(database_);
            host_ = startHost(hostDatabase(database_));
            serverFolder_ = folder() / "server";
            becomeClientOf(host_->address());
        }
        addTestTables();
        installRunTimeData();
        global_ = loggedIn().GlobalParams().GetData();
        RegisterProgramWindows();
#ifdef ORVEX_PRICING_LIBRARY
        RegisterTestWindows();
#endif
        return true;
    }
    void TearDown() override {
        if (window_) delete window_.data();
        launcher_.reset();
        // The session logs out while its server still runs.
        session.reset();
        if (host_) {
            EXPECT_EQ(host_->stop(), 0) << host_->output();
        }
        host_.reset();
        DesktopTest::TearDown();
    }

    // The connection string the host is given for the test's PostgreSQL database; a test may lead
    // the host there another way (through a relay it can cut).
    virtual std::string hostDatabase(const std::string& database) { return database; }
    // Stops the PostgreSQL backend's host, and starts it again at the address it had.
    void stopHost() {
        hostAddress_ = host_->address();
        EXPECT_EQ(host_->stop(), 0) << host_->output();
        host_.reset();
    }
    void restartHost() { host_ = startHost(hostDatabase(database_), hostAddress_); }
    // The running host's address ("127.0.0.1:port").
    std::string hostAddress() const { return host_->address(); }
    bool hostRunning() const { return static_cast<bool>(host_); }

    // A new database made by orvex-initdb itself, with the fixture's super-user password and a
    // company name.
    static void initDatabase(const std::string& connectionString) {
#ifdef ORVEX_INITDB_PROGRAM
        ChildProcess initdb({ORVEX_INITDB_PROGRAM, connectionString, "--admin-password", kAdminPassword, "--company",
                             "澄岳信息技术有限公司"});
        // Signal 0 only waits for the program's own end.
        ASSERT_EQ(initdb.stopWithin(std::chrono::seconds(120), 0), 0) << initdb.output();
#else
        FAIL() << "the test program is built without ORVEX_INITDB_PROGRAM; cannot make " << connectionString;
#endif
    }

    // The tables of the tests' own server, made from their script as the schema's scripts make the
    // product's (the identity column written for each database), with the rights the schema gives
    // the reader and the administrator on every table of the system.
    void addTestTables() {
#ifdef ORVEX_PRICING_LIBRARY
        const bool postgres = database_.find("PostgreSQL") != std::string::npos;
        std::ifstream in(std::filesystem::path(ORVEX_SOURCE_DIR) / "tests" / "client" / "windows" / "price_list" / "tst_price.sql");
        std::stringstream script;
        script << in.rdbuf();
        std::string sql = script.str();
        const std::string identity =
            postgres ? "integer generated by default as identity primary key" : "integer primary key autoincrement";
        for (std::size_t at = sql.find("@IDENTITY@"); at != std::string::npos; at = sql.find("@IDENTITY@"))
            sql.replace(at, std::string("@IDENTITY@").size(), identity);
        orvex::ado::Connection connection(database_);
        connection.open();
        connection.executeRaw(sql);
        if (postgres) {
            const std::string user = orvex::ado::ConnectionString::parse(database_).value("User ID");
            connection.executeRaw("grant select on tst_price to " + user + "_reader");
            connection.executeRaw("grant select, insert, update, delete on tst_price to " + user + "_admin");
        }
#endif
    }

    // The grid layouts and the compiled report templates of every window, as the package installs them.
    void installRunTimeData() {
        const auto data = serverFolder_ / "Console" / "RunTimeData";
        std::filesystem::create_directories(data / "grid");
        std::filesystem::create_directories(data / "Report");
        const std::filesystem::path root(ORVEX_SOURCE_DIR);
        std::vector<std::filesystem::path> sources{root / "client" / "sm", root / "client" / "do"};
#ifdef ORVEX_PRICING_LIBRARY
        sources.push_back(root / "tests" / "client" / "windows" / "price_list");  // the tests' own window
#endif
        for (const std::filesystem::path& source : sources) {
            if (std::filesystem::is_directory(source / "grid"))
                for (const auto& entry : std::filesystem::directory_iterator(source / "grid"))
                    std::filesystem::copy_file(entry.path(), data / "grid" / entry.path().filename(),
                                               std::filesystem::copy_options::overwrite_existing);
            if (std::filesystem::is_directory(source / "reports"))
                for (const auto& entry : std::filesystem::directory_iterator(source / "reports")) {
                    QFile in(QString::fromStdString(entry.path().string()));
                    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
                    const ReptSource rept = parseReptSource(QString::fromUtf8(in.readAll()));
                    std::string name = entry.path().filename().string();
                    name = name.substr(0, name.size() - std::string(".txt").size());
                    std::ofstream(data / "Report" / name, std::ios::binary)
                        << writeRept(rept.document, rept.sectionNames, orvex::formats::encodeDate(2026, 1, 1));
                }
        }
    }

    // Creates the window of the class by name and prepares it with the call parameters, as the
    // desktop does; shown, so its rows are loaded. Its main part is the one the helpers below
    // work on.
    TPartsWindow* openWindow(const QString& className, const orvex::Variant& call = orvex::Variant()) {
        launcher_ = std::make_unique<TCallPgmFrm>(nullptr, className.toStdString());
        window_ = qobject_cast<TPartsWindow*>(launcher_->Window());
        partIndex_ = 0;
        if (!window_) return nullptr;
        window_->SetGlobalParamstr(global_);
        window_->SetCallParamstr(call);
        window_->InitForm();
        window_->show();
        QApplication::processEvents();
        return window_;
    }
    // The same for a window of one part.
    TMaintenanceWindow* open(const QString& className, const orvex::Variant& call = orvex::Variant()) {
        openWindow(className, call);
        return window();
    }

    std::shared_ptr<orvex::Recordset> rows(const std::string& sql, const orvex::ado::Parameters& parameters = {}) {
        orvex::ado::Connection connection(database_);
        connection.open();
        return connection.query(sql, parameters);
    }
    void run(const std::string& sql) {
        orvex::ado::Connection connection(database_);
        connection.open();
        connection.executeRaw(sql);
    }
    void run(const std::string& sql, const orvex::ado::Parameters& parameters) {
        orvex::ado::Connection connection(database_);
        connection.open();
        connection.execute(sql, parameters);
    }

    // Adds an operator of type 操作员 to the server's database; returns his rid.
    std::int32_t addServerOperator(const std::string& code, const std::string& name, const std::string& password) {
        addOperator(code, name, "操作员", password, database_);
        return rows("select rid from sm_opr where code = :H_code", {{"H_code", orvex::Variant(code)}})->value("rid").toInt32();
    }
    // Logs the operator in: the windows opened from now on are his.
    void signIn(const std::string& code, const std::string& password) {
        global_ = loggedIn(code, password).GlobalParams().GetData();
    }

    // What a PDF's pages say, read by a tool we did not write (pdftotext, keeping the layout).
    static std::string pdfText(const std::filesystem::path& pdf) {
        const std::string command = "pdftotext -layout '" + pdf.string() + "' -";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        std::string text;
        if (!pipe) return text;
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
        return text;
    }

    // With ORVEX_SHOTS=<folder> (under xvfb-run), a picture of the widget as <folder>/<name>.png
    // for review; nothing otherwise.
    static void shootIfAsked(QWidget& widget, const std::string& name) {
        const char* folder = std::getenv("ORVEX_SHOTS");
        if (folder == nullptr || *folder == '\0') return;
        QApplication::processEvents();
        EXPECT_TRUE(widget.window()->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png")));
    }

    // With ORVEX_SHOTS (under xvfb-run), the text as the desktop's box shows it over the dialog, as
    // <folder>/<name>.png; nothing otherwise.
    static void shootNoticeIfAsked(QWidget& dialog, const std::string& text, const std::string& name) {
        const char* folder = std::getenv("ORVEX_SHOTS");
        if (folder == nullptr || *folder == '\0') return;
        const QString path = QString::fromStdString(std::string(folder) + "/" + name + ".png");
        QTimer::singleShot(300, [path, &dialog] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                QApplication::processEvents();
                EXPECT_TRUE(dialog.screen()->grabWindow(0).save(path));
                box->close();
            }
        });
        QtUiService().messageDialog(text, orvex::ui::DialogKind::mtWarning, orvex::ui::mbOK);
    }

    // Sends the keystroke's key events to the grid as the window system delivers them: the press,
    // any repeats, and the release (from within the first question when the keystroke says so).
    void pressDelete(QWidget* grid, const DeleteKeystroke& keystroke) {
        auto send = [grid](QEvent::Type type, bool repeat) {
            QKeyEvent key(type, Qt::Key_Delete, Qt::NoModifier, QString(), repeat);
            QApplication::sendEvent(grid, &key);
        };
        bool releasedWhileAsked = false;
        recorder->onShown([&](const orvex::ui::RecordingUiService::Shown&) {
            if (keystroke.releasedWhileAsked && !std::exchange(releasedWhileAsked, true)) send(QEvent::KeyRelease, false);
        });
        send(QEvent::KeyPress, false);
        for (int i = 0; i < keystroke.repeats; ++i) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        if (!releasedWhileAsked) send(QEvent::KeyRelease, false);
        recorder->onShown(nullptr);
        QApplication::processEvents();
    }

    TMaintenanceWindow* window() const { return qobject_cast<TMaintenanceWindow*>(window_.data()); }
    TPartsWindow* partsWindow() const { return window_; }
    // The part the helpers work on: the main one unless a test picks another.
    TablePart& part() const { return window_->Part(partIndex_); }
    void selectPart(std::size_t index) { partIndex_ = index; }
    TOVDBGrids* grid() const { return part().Grid(); }
    QPushButton* button(const char* name) const { return window_->Button(name); }
    // Clicks the grid's row (0 from the top; the data rows, then the empty row), with Ctrl to add
    // it to the multi-selection.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool twice = false) {
        clickRowOf(grid(), row, modifiers, twice);
    }
    void clickRowOf(TOVDBGrids* grid, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool twice = false) {
        if (row == grid->_RowCount()) {
            // The empty row stands at the grid's bottom edge, above a sum row.
            QWidget* bottom = grid->footer();
            const QPoint point(bottom->width() / 2, 4);
            if (twice) QTest::mouseDClick(bottom, Qt::LeftButton, modifiers, point);
            else QTest::mouseClick(bottom, Qt::LeftButton, modifiers, point);
            QApplication::processEvents();
            return;
        }
        // A data cell: a click on a tick column ticks the row rather than selecting it.
        int column = 0;
        while (column < grid->model()->columnCount() &&
               (grid->isColumnHidden(column) || grid->Column(column)->IsCheckColumn()))
            ++column;
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        ASSERT_TRUE(cell.isValid()) << "row " << row << " is not on the screen";
        if (twice) QTest::mouseDClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
        else QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
        QApplication::processEvents();
    }
    int dataRows() const { return grid()->_RowCount(); }
    // The value of the grid field <table>_<column> in the data row; a failure of the test, and
    // Unassigned, when the grid holds no such row or field.
    orvex::Variant gridValue(int row, const std::string& column) const {
        orvex::Variant all;
        grid()->GetDataNode(all);
        const std::string field = part().Declaration().field(column);
        if (!all.isRecordset() || row < 0 || static_cast<std::size_t>(row) >= all.recordset()->recordCount() ||
            all.recordset()->findField(field) < 0) {
            ADD_FAILURE() << "the grid has no row " << row << " with a field " << field << " (it shows "
                          << (all.isRecordset() ? all.recordset()->recordCount() : 0) << " rows)";
            return {};
        }
        const auto& set = *all.recordset();
        return set.cell(static_cast<std::size_t>(row), static_cast<std::size_t>(set.findField(field)));
    }
    const orvex::Variant& global() const { return global_; }
    const std::string& database() const { return database_; }
    const std::filesystem::path& serverFolder() const { return serverFolder_; }

    // The first line the database's own client (sqlite3, psql) prints for the query, fields
    // separated by "|": what was stored, read by a tool this project did not write.
    std::string toolAnswer(const std::string& sql) const {
        const auto parsed = orvex::ado::ConnectionString::parse(database_);
        const std::string command =
            parsed.value("Provider") == "SQLite"
                ? "sqlite3 -readonly '" + parsed.value("Data Source") + "' \"" + sql + "\""
                : "psql -X -At -d '" + parsed.value("Initial Catalog") + "' -c \"" + sql + "\"";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe) return "(" + command + " did not start)";
        char line[512] = {};
        std::string answer = std::fgets(line, sizeof line, pipe.get()) ? line : "";
        while (!answer.empty() && answer.back() == '\n') answer.pop_back();
        return answer;
    }

private:
    std::string database_;
    std::filesystem::path serverFolder_;
    std::unique_ptr<HostProcess> host_;
    std::string hostAddress_;
    std::unique_ptr<TCallPgmFrm> launcher_;
    QPointer<TPartsWindow> window_;
    std::size_t partIndex_ = 0;
    orvex::Variant global_;
    // Counted over the whole program: its cases share one process when it runs as shards.
    static inline int databases_ = 0;
};
