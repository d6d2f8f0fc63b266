// The SQLite file's write-ahead log under clerks' saves beside operators' overlapping reads,
// through the database layer the servers use: two savers insert rows of 4 KB as fast as they can
// while three operators' queries, each scanning the whole table, follow one another so that one
// of them always reads. The log's file is measured every millisecond; its peak is printed with the
// saves done and refused and the queries answered and stopped. Target: the peak stays within
// twice the log's bound (32 MiB, plus a save in flight) whatever the machine's speed: run it on two
// loaded cores too.
//   build/bin/log_peak_bench [seconds]
//   taskset -c 0,1 build/bin/log_peak_bench 20   (beside two busy loops on those cores)
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/client_query.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/sqlite_log_keeper.h"

using namespace orvex;
using namespace orvex::ado;

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    char pattern[] = "/tmp/orvex-log-peak-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const std::filesystem::path file = folder / "log.db";
    std::fclose(std::fopen(file.c_str(), "w"));
    const std::string connectionString = "Provider=SQLite;Data Source=" + file.string();
    {
        Connection setup(connectionString);
        setup.open();
        setup.executeRaw("create table saves (rid integer primary key, data blob)");
    }
    std::atomic<bool> running{true};
    std::atomic<long long> saved{0}, refused{0}, answered{0}, stopped{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < 2; ++s)
        threads.emplace_back([&] {
            Connection saver(connectionString);
            saver.open();
            const Variant data(ByteArray(4000, 7));
            while (running) {
                try {
                    saver.execute("insert into saves(data) values(:H_data)", {{"H_data", data}});
                    ++saved;
                } catch (const std::exception&) {
                    ++refused;
                }
            }
        });
    for (int r = 0; r < 3; ++r)
        threads.emplace_back([&, r] {
            Connection reader(connectionString);
            reader.open();
            std::this_thread::sleep_for(std::chrono::milliseconds(100 * r));
            const ClientQueryBounds bounds;
            while (running) {
                try {
                    reader.clientQuery("select count(*), sum(length(data)) from saves", bounds);
                    ++answered;
                } catch (const std::exception&) {
                    ++stopped;
                }
            }
        });
    const std::filesystem::path log = folder / "log.db-wal";
    std::uintmax_t peak = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(log, error);
        if (!error) peak = std::max(peak, size);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    running = false;
    for (std::thread& thread : threads) thread.join();
    const double megabytes = static_cast<double>(peak) / (1 << 20);
    std::printf("%d s: %lld saves (%.0f a second), %lld refused; %lld queries answered, %lld stopped; the log's peak "
                "%.1f MiB (bound %zu MiB, writes wait past %zu MiB); target: within %zu MiB and a save%s\n",
                seconds, saved.load(), static_cast<double>(saved) / seconds, refused.load(), answered.load(),
                stopped.load(), megabytes, SqliteLogKeeper::kLogBoundBytes >> 20, SqliteLogKeeper::kLogHoldBytes >> 20,
                (SqliteLogKeeper::kLogHoldBytes >> 20) + 1, megabytes <= (SqliteLogKeeper::kLogHoldBytes >> 20) + 1 ? "" : "  MISSED");
    ConnectionPool::instance().clear();
    std::filesystem::remove_all(folder);
    return 0;
}
