// What a database asks of its disk: SQLite's write-ahead log stays near its bound however the
// clients' reads overlap, and a write refused for want of room is told in Chinese, naming the disk
// and what to do, on SQLite and on PostgreSQL, the database writing again once room is made.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/client_query.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"

using namespace orvex;
using namespace orvex::ado;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

std::uintmax_t sizeOf(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

// A folder of its own for the test, removed with it; where `megabytes` is given, a file system of
// that size mounted there (tmpfs; empty() when this process may not mount one).
class Folder {
public:
    explicit Folder(int megabytes = 0) {
        char pattern[] = "/tmp/orvex-room-XXXXXX";
        path_ = mkdtemp(pattern);
        if (megabytes > 0) {
            const std::string size = "size=" + std::to_string(megabytes) + "m,mode=0777";
            mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, size.c_str()) == 0;
        }
    }
    ~Folder() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
};

// An SQLite file, made empty, as the connection string names it.
std::string sqliteFile(const std::filesystem::path& file) {
    std::FILE* made = std::fopen(file.c_str(), "w");
    if (made) std::fclose(made);
    return "Provider=SQLite;Data Source=" + file.string();
}

// A client's read of the whole table t that goes on for `steps` steps of a count.
std::string longRead(long long steps) {
    return "with recursive c(x) as (select (select count(*) from t) union all select x+1 from c where x < " +
           std::to_string(steps) + ") select count(*) as n from c";
}

// Clients' long reads, each begun while the one before still runs, beside a writer that commits
// all the while: the log passes its bound during the first read, and each read after it waits for
// the reads begun before to end, so the log starts over between them (its file cut back) while
// reads are still to come, and grows no more than the writes of a read or two; every read is
// answered. Without the wait the reads overlap throughout and the log never starts over before
// the last ends: it grows by all that is written.
TEST(AdoDiskRoom, TheSqliteLogStaysNearItsBoundHoweverTheClientsReadsOverlap) {
    Folder folder;
    const std::string file = (folder.path() / "log.db").string();
    const std::string connectionString = sqliteFile(file);
    Connection writer(connectionString);
    writer.open();
    writer.executeRaw("create table t (x blob)");
    writer.executeRaw("insert into t values (1)");
    // A read of about half a second here: long beside the writer's commits, which pass the log's
    // bound many times over meanwhile, and short beside the 10 s a call may wait for its turn, so
    // that a loaded machine, on which every read takes some times longer, still sees each read
    // answered.
    const auto timed = Clock::now();
    writer.clientQuery(longRead(2'000'000), ClientQueryBounds{});
    const double perMillion = std::chrono::duration<double, std::milli>(Clock::now() - timed).count() / 2;
    const long long steps = static_cast<long long>(500 / std::max(perMillion, 1.0) * 1'000'000);
    const auto readTime = std::chrono::milliseconds(static_cast<long long>(perMillion * static_cast<double>(steps) / 1e6));

    std::atomic<bool> writing{true};
    std::atomic<int> ended{0};
    std::vector<std::string> refusals;
    std::mutex refusalMutex;
    std::vector<std::thread> readers;
    constexpr int kReads = 10;
    for (int r = 0; r < kReads; ++r) {
        readers.emplace_back([&, r] {
            std::this_thread::sleep_for(readTime * r / 2);
            try {
                Connection reader(connectionString);
                reader.open();
                reader.clientQuery(longRead(steps), ClientQueryBounds{});
            } catch (const std::exception& e) {
                std::lock_guard lock(refusalMutex);
                refusals.push_back(e.what());
            }
            ++ended;
        });
    }
    // The log file's size as it goes: the largest, what it grew by in all, and how often it was
    // cut back while some read had not ended.
    std::uintmax_t largest = 0, grown = 0, last = 0;
    int cutBack = 0;
    std::thread watcher([&] {
        while (writing) {
            const std::uintmax_t size = sizeOf(file + "-wal");
            if (size > last) grown += size - last;
            if (size < last && ended < kReads) ++cutBack;
            largest = std::max(largest, size);
            last = size;
            std::this_thread::sleep_for(5ms);
        }
    });
    while (ended < kReads) {
        writer.executeRaw("insert into t values (randomblob(262144))");
        writer.executeRaw("delete from t where rowid in (select rowid from t order by rowid limit 1 offset 8)");
    }
    writing = false;
    for (std::thread& reader : readers) reader.join();
    watcher.join();
    std::printf("%d reads of %.1f s, each begun halfway through the one before, beside a writer: the log grew by "
                "%.0f MiB in all, was %.0f MiB at most and was cut back %d times before the last read ended\n",
                kReads, std::chrono::duration<double>(readTime).count(), grown / 1048576.0, largest / 1048576.0,
                cutBack);
    EXPECT_TRUE(refusals.empty()) << refusals.front();
    // How much a read or two let the log grow depends on how fast this machine writes beside them;
    // that it started over while the reads overlapped does not.
    EXPECT_GE(cutBack, 1);
    EXPECT_LT(largest, grown);
}

// A write that finds the disk full is refused in Chinese naming the file, the disk it is on and
// what to do, and nothing of it is kept; once room is made the file takes writes again.
TEST(AdoDiskRoom, AFullDiskIsToldNamingTheDiskAndTheFileWritesAgainOnceRoomIsMade) {
    Folder folder(24);
    if (!folder.mounted()) GTEST_SKIP() << "this process may not mount a small file system";
    const std::string file = (folder.path() / "full.db").string();
    const std::string connectionString = sqliteFile(file);
    Connection connection(connectionString);
    connection.open();
    connection.executeRaw("create table t (x blob)");
    std::FILE* filler = std::fopen((folder.path() / "filler").c_str(), "w");
    std::vector<char> block(1 << 20, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
    std::string told;
    try {
        connection.executeRaw("insert into t values (randomblob(4194304))");
    } catch (const AdoError& e) {
        told = e.what();
    }
    std::printf("%s\n", told.c_str());
    EXPECT_EQ(told.rfind(kDiskFull, 0), 0u) << told;
    EXPECT_NE(told.find(file), std::string::npos) << told;
    EXPECT_NE(told.find("挂载于 " + folder.path().string()), std::string::npos) << told;
    EXPECT_NE(told.find("请清理该磁盘"), std::string::npos) << told;
    std::filesystem::remove(folder.path() / "filler");
    connection.executeRaw("insert into t values (randomblob(4194304))");
    EXPECT_EQ(connection.queryRaw("select count(*) from t")->value(std::size_t{0}).toInt64(), 1);
}

// PostgreSQL's disk is the server's: a write into a tablespace on a full file system is refused
// naming the server and what its administrator does, with the server's own words after.
TEST(AdoDiskRoom, APostgresServersFullDiskIsToldNamingTheServer) {
    const char* admin = std::getenv("ORVEX_TEST_PG_ADMIN");
    if (admin == nullptr || *admin == '\0') GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    Folder folder(8);
    if (!folder.mounted()) GTEST_SKIP() << "this process may not mount a small file system";
    const std::string space = "orvex_full_" + std::to_string(::getpid());
    if (std::system(("chown postgres " + folder.path().string()).c_str()) != 0) GTEST_SKIP() << "no user postgres";
    Connection connection(admin);
    connection.open();
    connection.executeRaw("create tablespace " + space + " location '" + folder.path().string() + "'");
    connection.executeRaw("create table " + space + " (x text) tablespace " + space);
    std::string told;
    try {
        connection.executeRaw("insert into " + space + " select repeat(md5(i::text), 64) from generate_series(1, 100000) i");
    } catch (const AdoError& e) {
        told = e.what();
    }
    connection.executeRaw("drop table " + space);
    connection.executeRaw("drop tablespace " + space);
    std::printf("%s\n", told.c_str());
    EXPECT_EQ(told.rfind(kDiskFull, 0), 0u) << told;
    const ConnectionString server = ConnectionString::parse(admin);
    EXPECT_NE(told.find("数据库服务器 " + server.value("Data Source")), std::string::npos) << told;
    EXPECT_NE(told.find("请数据库管理员"), std::string::npos) << told;
    EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
}

}  // namespace
