// Loading grid layouts far larger than any window ships: N columns, N heads side by side each
// naming a column, heads nested as deep as allowed N times over, and a document nested N levels
// deep (refused), and columns each under its own head (BM_ManyColumnsUnderHeads, with the peak
// memory). Each load runs through the real grid; Google Benchmark fits the times to N
// ("BigO", expected O(N)), so a load whose time grows faster than its input shows here.
// Run: QT_QPA_PLATFORM=offscreen build/bin/layout_bench

#include <benchmark/benchmark.h>

#include <QString>

#include "bench/process_memory.h"
#include "client/grid/ovdbgrids.h"
#include "platform/variant.h"

namespace {

orvex::Variant bytes(const QString& xml) {
    const QByteArray utf8 = xml.toUtf8();
    return orvex::Variant(orvex::ByteArray(utf8.begin(), utf8.end()));
}

QString columns(int count) {
    QString xml = "<columns>";
    for (int i = 0; i < count; ++i)
        xml += QStringLiteral("<column><name>c%1</name><label>列%1</label><width>60</width><datatype>字符串</datatype>"
                              "<field>t.c%1</field></column>")
                   .arg(i);
    return xml + "</columns>";
}

void load(benchmark::State& state, const QString& xml, bool refused) {
    const orvex::Variant layout = bytes(xml);
    for (auto _ : state) {
        TOVDBGrids grid;
        bool failed = false;
        grid.set_OnXMLInitError([&](QObject*, const QString&) { failed = true; });
        grid.LoadLayout(layout);
        if (failed != refused) state.SkipWithError(refused ? "the layout was not refused" : "the layout was refused");
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * layout.bytes().size());
}

void BM_ManyColumns(benchmark::State& state) {
    load(state, "<grid>" + columns(static_cast<int>(state.range(0))) + "</grid>", false);
}
BENCHMARK(BM_ManyColumns)->RangeMultiplier(4)->Range(250, 4000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// The columns each under a head of its own, as a layout of grouped titles is: a hostile file of
// 10,000 and 100,000 columns (refused: a grid holds no more columns than a sheet it exports to).
void BM_ManyColumnsUnderHeads(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QString heads = "<heads>";
    for (int i = 0; i < n; ++i) heads += QStringLiteral("<head name=\"h%1\"><columns><c>c%1</c></columns></head>").arg(i);
    load(state, "<grid>" + columns(n) + heads + "</heads></grid>", n > 16384);
    state.counters["peak_MB"] = bench::peakMegabytes();
}
BENCHMARK(BM_ManyColumnsUnderHeads)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ManyHeadsSideBySide(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QString heads = "<heads>";
    for (int i = 0; i < n; ++i) heads += QStringLiteral("<head name=\"h%1\"><columns><c>c%2</c></columns></head>").arg(i).arg(i % 20);
    load(state, "<grid>" + columns(20) + heads + "</heads></grid>", false);
}
BENCHMARK(BM_ManyHeadsSideBySide)->RangeMultiplier(4)->Range(1250, 20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_DeepHeadsManyTimes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QString nest;
    for (int level = 0; level < 50; ++level) nest += QStringLiteral("<head name=\"h%1\"><columns><c>c%1</c></columns>").arg(level % 20);
    nest += QString("</head>").repeated(50);
    load(state, "<grid>" + columns(20) + "<heads>" + nest.repeated(n / 50) + "</heads></grid>", false);
}
BENCHMARK(BM_DeepHeadsManyTimes)->RangeMultiplier(4)->Range(1250, 20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_NestedTooDeep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    load(state, "<grid>" + QString("<a>").repeated(n) + QString("</a>").repeated(n) + "</grid>", true);
}
BENCHMARK(BM_NestedTooDeep)->RangeMultiplier(4)->Range(6250, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
