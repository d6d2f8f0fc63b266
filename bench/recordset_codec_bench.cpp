// Encoding and decoding a large record set, next to a plain copy of the same bytes, and each as
// a ratio of the copy measured in the same run.
//
// BM_Decode decodes as a remote call does: the received message's bytes are a string of their
// own that the decoded set takes over, so each round's string is made outside the timed part
// (as the message's parsing makes it before the decode). A decoded set makes its values when a
// cell is first read, so BM_Decode times none of them: BM_DecodeAndRead decodes the same way and
// then reads every cell once, as a grid loading the answer does, and that is what a user waits
// for (target 5x the copy). BM_DecodeView decodes from bytes it does not own and so copies them,
// as decode(std::string_view) does for callers that keep theirs.
// Run: build/bin/recordset_codec_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/formats.h"
#include "platform/recordset.h"

using namespace orvex;

namespace {

// 100,000 rows of 10 columns, shaped like a grid query: ids, codes, names, amounts, dates, flags.
const Recordset& sample() {
    static const Recordset rs = [] {
        Recordset r({{"rid", AdoType::adInteger, 4},
                     {"code", AdoType::adVarChar, 20},
                     {"name", AdoType::adVarChar, 60},
                     {"kind", AdoType::adVarChar, 10},
                     {"amount", AdoType::adDouble, 8},
                     {"quantity", AdoType::adInteger, 4},
                     {"created", AdoType::adDate, 8},
                     {"active", AdoType::adBoolean, 2},
                     {"orderno", AdoType::adInteger, 4},
                     {"memo", AdoType::adVarChar, 255}});
        const DateTime base = formats::encodeDate(2026, 1, 1);
        for (int i = 0; i < 100000; ++i) {
            r.appendRow({i + 1, "VN" + std::to_string(1000000 + i), "档案名称 " + std::to_string(i), "普通",
                         i * 1.25, i % 97, DateTime{base.days + i % 365}, i % 2 == 0, i,
                         i % 5 == 0 ? Variant::null() : Variant("备注 remark " + std::to_string(i))});
        }
        return r;
    }();
    return rs;
}

void BM_Encode(benchmark::State& state) {
    const Recordset& rs = sample();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string encoded = rs.encode();
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Decodes as a remote call does: the message's own copy of the bytes, made outside the timing,
// is taken over by the decoded set.
Recordset decodeReceived(benchmark::State& state, const std::string& encoded) {
    state.PauseTiming();
    std::string received = encoded;
    state.ResumeTiming();
    return Recordset::decode(std::move(received));
}

void BM_Decode(benchmark::State& state) {
    const std::string encoded = sample().encode();
    for (auto _ : state) {
        Recordset rs = decodeReceived(state, encoded);
        benchmark::DoNotOptimize(rs.recordCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * encoded.size()));
}

// The first read of every cell makes its value: what decoding an answer costs before it can be shown.
void BM_DecodeAndRead(benchmark::State& state) {
    const std::string encoded = sample().encode();
    for (auto _ : state) {
        Recordset rs = decodeReceived(state, encoded);
        std::size_t kinds = 0;
        for (std::size_t row = 0; row < rs.recordCount(); ++row)
            for (std::size_t field = 0; field < rs.fieldCount(); ++field)
                kinds += static_cast<std::size_t>(rs.cell(row, field).type());
        benchmark::DoNotOptimize(kinds);
        // Freeing the made values is the set's end, not its reading.
        state.PauseTiming();
        rs = Recordset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * encoded.size()));
}

void BM_DecodeView(benchmark::State& state) {
    const std::string encoded = sample().encode();
    for (auto _ : state) {
        Recordset rs = Recordset::decode(std::string_view(encoded));
        benchmark::DoNotOptimize(rs.recordCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * encoded.size()));
}

void BM_Memcpy(benchmark::State& state) {
    const std::string encoded = sample().encode();
    std::string copy(encoded.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), encoded.data(), encoded.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * encoded.size()));
}

// Prints the usual table, then encoding and decoding as multiples of the copy: the best of the
// repetitions (the figure least disturbed by other work on the machine) and, when the run
// repeats, the medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            const double time = run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Iteration) {
                auto best = best_.find(name);
                if (best == best_.end() || time < best->second) best_[name] = time;
            } else if (run.aggregate_name == "median") {
                median_[name] = time;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto ratio = [&](const std::string& name, const char* target) {
            if (!best_.count(name) || !best_.count("BM_Memcpy")) return;
            std::printf("%-14s %7.2fx memcpy best", name.c_str(), best_[name] / best_["BM_Memcpy"]);
            if (median_.count(name) && median_.count("BM_Memcpy"))
                std::printf(", %7.2fx median", median_[name] / median_["BM_Memcpy"]);
            std::printf(" (target %s)\n", target);
        };
        std::printf("\n");
        ratio("BM_Decode", "none: makes no value");
        ratio("BM_DecodeAndRead", "5x");
        ratio("BM_DecodeView", "none");
        ratio("BM_Encode", "none");
    }

private:
    std::map<std::string, double> best_;
    std::map<std::string, double> median_;
};

}  // namespace

BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
