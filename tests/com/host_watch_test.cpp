// What orvex-host tells its administrator of the connections it closes and of a database file it
// cannot write.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection_pool.h"
#include "platform/com/activation.h"
#include "tests/com/com_environment.h"
#include "tests/host/loopback_connections.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

int portOf(const HostProcess& host) { return std::stoi(host.address().substr(host.address().rfind(':') + 1)); }

TEST(HostWatch, CountsTheConnectionsItClosesBeforeTheirHandshakeWithTheirKind) {
    HostProcess host;
    // Twelve clients that connect and never finish the handshake, one of them a byte at a time,
    // and one that connects and leaves at once.
    std::vector<int> silent = loopbackConnections(portOf(host), 12);
    ASSERT_EQ(silent.size(), 12u);
    std::vector<int> leaving = loopbackConnections(portOf(host), 1);
    ASSERT_EQ(leaving.size(), 1u);
    close(leaving[0]);
    // The first bytes of the HTTP/2 preface, each on its own.
    for (const char* byte = "PRI *"; *byte != '\0'; ++byte) {
        ASSERT_EQ(send(silent[0], byte, 1, MSG_NOSIGNAL), 1) << host.output();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const std::string line = host.waitFor("connection from (127\\.0\\.0\\.1:[0-9]+) closed: its handshake was not "
                                          "finished in 20 s \\([0-9]+ bytes received, open [0-9]+ s\\)",
                                          std::chrono::seconds(120));  // the server's 20 s, on a loaded machine
    EXPECT_NE(line, "") << host.output();
    // The log writes ten of a kind a minute and counts the rest; every one is counted at the stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (occurrences(host.output(), "its handshake was not finished") < 10 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(host.stop(SIGTERM), 0);
    const std::string log = host.output();
    EXPECT_EQ(occurrences(log, "its handshake was not finished"), 10u) << log;
    EXPECT_NE(log.find("connection closed: handshake not finished: 2 more like it in the last minute"), std::string::npos)
        << log;
    EXPECT_NE(log.find("5 bytes received"), std::string::npos) << log;
    EXPECT_EQ(log.find("nothing heard from the client"), std::string::npos) << log;
    for (int fd : silent) close(fd);
}

TEST(HostWatch, NamesADatabaseFileItCannotWrite) {
    ComEnvironment& environment = ComEnvironment::instance();
    const std::filesystem::path folder = environment.folder() / "read-only";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "orvex.db").string();
    const std::string connectionString = "Provider=SQLite;Data Source=" + file;
    orvex::schema::createDatabase(connectionString);
    ado::ConnectionPool::instance().clear();
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    environment.addProduct("OrvexReadOnly", {}, connectionString);
    // As root the host runs without the right to write what its mode forbids, as any other user.
    std::vector<std::string> before;
    if (geteuid() == 0) before = {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search,-fowner", "--"};
    HostProcess host({}, before);
    const std::string pattern = "database file " + std::regex_replace(file, std::regex("[.]"), "[.]") +
                                " cannot be written: it was opened read-only";
    // Named as the host starts, before any call.
    EXPECT_NE(host.waitFor(pattern), "") << host.output();

    registerTessalyProxies();
    ComPtr<Ism_system> system;
    ComPtr<Ism_opr> opr;
    ASSERT_EQ(CreateRemote(CLASS_CoTessaly, host.address()).query(system), S_OK);
    ASSERT_EQ(CreateRemote(CLASS_CoTessaly, host.address()).query(opr), S_OK);
    std::int32_t rstno = 0, result = 0;
    std::string rststr;
    Variant info, rstrs;
    ASSERT_EQ(system->GetInfo("OrvexReadOnly", "1.0", info, rstno, rststr, rstrs, result), S_OK);
    ASSERT_EQ(opr->Login(info, bag({{"loginname", Variant("admin")}, {"passwd", Variant("")}}), rstno, rststr, rstrs,
                         result),
              S_OK);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(opr->Login(info, bag({{"loginname", Variant("admin")}, {"passwd", Variant("")}}), rstno, rststr, rstrs,
                         result),
              S_OK);
    EXPECT_EQ(host.stop(SIGTERM), 0);
    // Once for as long as it lasts, however many calls met it.
    EXPECT_EQ(occurrences(host.output(), "cannot be written"), 1u) << host.output();
    chmod(file.c_str(), 0644);
}

TEST(HostWatch, ADatabaseServerItCannotReachIsNamedInItsLogOnly) {
    ComEnvironment& environment = ComEnvironment::instance();
    // A PostgreSQL address where nothing listens any more.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    close(listener);
    environment.addProduct("OrvexDown", {},
                           "Provider=PostgreSQL;Data Source=127.0.0.1:" + port +
                               ";Initial Catalog=orvex;User ID=orvex;Password=secret");
    HostProcess host;

    registerTessalyProxies();
    ComPtr<Ism_sql> sql;
    ASSERT_EQ(CreateRemote(CLASS_CoTessaly, host.address()).query(sql), S_OK);
    TOvParameters global;
    global.SetParam("DBconnStr", Variant("Provider=PostgreSQL;Data Source=127.0.0.1:" + port +
                                         ";Initial Catalog=orvex;User ID=orvex"));
    global.SetParam("Product", Variant("OrvexDown"));
    global.SetParam("Session", Variant(environment.session()));
    for (int i = 0; i < 12; ++i) {
        std::int32_t rstno = 0, result = -1;
        std::string rststr;
        Variant rstrs;
        ASSERT_EQ(sql->Query(global.GetData(), "select 1 as one", rstno, rststr, rstrs, result), S_OK);
        EXPECT_EQ(result, 0);
        // The operator reads that the database server was not reached, and nothing of where it is.
        EXPECT_EQ(rststr, std::string(ado::kDatabaseUnreachable) + "\n详细信息: Connection refused") << rststr;
        EXPECT_EQ(rststr.find(port), std::string::npos) << rststr;
        EXPECT_EQ(rststr.find("127.0.0.1"), std::string::npos) << rststr;
    }
    EXPECT_EQ(host.stop(SIGTERM), 0);
    const std::string log = host.output();
    // The host's log names it, each line with its time, ten a minute and the rest counted.
    const std::regex named("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} orvex-host: database unreachable: "
                           "connection to server at \"127[.]0[.]0[.]1\", port " + port + " failed: Connection refused");
    std::size_t lines = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, named)) ++lines;
        // Every line of the log carries its time.
        EXPECT_TRUE(std::regex_search(line, std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2} "))) << line;
    }
    EXPECT_EQ(lines, 10u) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("database unreachable: [0-9]+ more like it in the last minute"))) << log;
}

}  // namespace
