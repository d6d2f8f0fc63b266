// The data grid with 100,000 rows of 10 columns: loading a query's answer into the grid as it
// arrives, decoded from the wire (its values made as the load first reads them, which is part of
// what a user waits for before the rows appear), and the same from a record set whose values are
// made already; sorting by a text column, filtering, painting and scrolling; each timed next to a
// plain C++ baseline doing the same work in the same run. Each benchmark reports "ratio" = grid
// time / baseline time, and "cpu_ratio", the same of the thread's CPU time (kernel time
// included), and "best_ratio", the grid's fastest round over the baseline's fastest (CPU time): on
// a busy machine other programs disturb the CPU time less than the clock's, and the fastest rounds
// least of all; "target" is the most the ratio may be: load 1.2, sort 1.2, filter 1.2, paint and
// scroll 1.1.
// Run: QT_QPA_PLATFORM=offscreen build/bin/grid_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

#include <time.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QTableView>

#include "client/grid/ovdbgrids.h"
#include "platform/formats.h"
#include "platform/recordset.h"
#include "platform/recordset_view.h"

using namespace orvex;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 100000;

// The rows of a grid query's answer, as a record set whose values are made: rows in random name
// order, a tenth with an "x".
const std::shared_ptr<Recordset>& sample() {
    static const std::shared_ptr<Recordset> rs = [] {
        auto r = std::make_shared<Recordset>(std::vector<FieldDef>{
            {"rid", AdoType::adInteger, 4}, {"code", AdoType::adInteger, 4}, {"name", AdoType::adVarChar, 60},
            {"kind", AdoType::adVarChar, 10}, {"amount", AdoType::adDouble, 8}, {"quantity", AdoType::adInteger, 4},
            {"created", AdoType::adVarChar, 10}, {"memo", AdoType::adVarChar, 60}, {"orderno", AdoType::adInteger, 4},
            {"remark", AdoType::adVarChar, 60}});
        std::mt19937 random(42);
        const char letters[] = "abcdefghijklmnopqrstuvwyz";  // no x: only the tenth below has one
        for (int i = 0; i < kRows; ++i) {
            std::string name;
            for (int k = 0; k < 8; ++k) name += letters[random() % 25];
            if (i % 10 == 0) name[random() % 8] = 'x';
            r->appendRow({i + 1, static_cast<int>(random() % 1000), name, "普通", i * 1.25, i % 97, "2026-01-01",
                          "备注 " + std::to_string(i), i, i % 5 == 0 ? Variant::null() : Variant("remark")});
        }
        r->first();
        return r;
    }();
    return rs;
}

Variant gridLayout() {
    static const char* const kColumns[][2] = {
        {"rid", "整形"}, {"code", "整形"}, {"name", "字符串"}, {"kind", "字符串"}, {"amount", "浮点"},
        {"quantity", "整形"}, {"created", "日期"}, {"memo", "字符串"}, {"orderno", "整形"}, {"remark", "字符串"}};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><grid><columns>";
    for (const auto& c : kColumns)
        xml += std::string("<c><name>") + c[0] + "</name><label>" + c[0] + "</label><datatype>" + c[1] +
               "</datatype><length>60</length><field>t." + c[0] + "</field></c>";
    xml += "</columns></grid>";
    return Variant(ByteArray(xml.begin(), xml.end()));
}

// The same answer as it crosses the wire.
const std::string& encodedSample() {
    static const std::string bytes = sample()->encode();
    return bytes;
}

// The answer as a call receives it: decoded from its own copy of the bytes, no value made yet.
std::shared_ptr<Recordset> decodedSample() {
    return std::make_shared<Recordset>(Recordset::decode(std::string(encodedSample())));
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The CPU time this thread has used, in seconds.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times the grid's work with manual time and the baseline beside it, and reports their ratio.
template <class Prepare, class Grid, class Baseline>
void measure(benchmark::State& state, double target, Prepare prepare, Grid grid, Baseline baseline) {
    double gridTotal = 0, baselineTotal = 0, gridCpu = 0, baselineCpu = 0;
    double gridBest = 1e300, baselineBest = 1e300;
    for (auto _ : state) {
        prepare();
        const double c0 = threadSeconds();
        auto t0 = Clock::now();
        baseline();
        auto t1 = Clock::now();
        const double c1 = threadSeconds();
        grid();
        auto t2 = Clock::now();
        const double c2 = threadSeconds();
        baselineTotal += seconds(t1 - t0);
        gridTotal += seconds(t2 - t1);
        baselineCpu += c1 - c0;
        gridCpu += c2 - c1;
        baselineBest = std::min(baselineBest, c1 - c0);
        gridBest = std::min(gridBest, c2 - c1);
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["baseline_ms"] = baselineTotal * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = gridTotal / baselineTotal;
    state.counters["cpu_ratio"] = gridCpu / baselineCpu;
    state.counters["best_ratio"] = gridBest / baselineBest;
    state.counters["target"] = target;
}

// Loading the answer as it arrives: each round a freshly decoded answer for the grid and another
// for the baseline, which copies its cells (making their values the same way).
void BM_Load(benchmark::State& state) {
    TOVDBGrids grid;
    grid.LoadLayout(gridLayout());
    Variant data;
    std::shared_ptr<Recordset> source;
    std::vector<Variant> copy;
    copy.reserve(sample()->recordCount() * sample()->fieldCount());
    measure(
        state, 1.2,
        [&] {
            grid.RebuildDataSet();
            copy.clear();  // keeps the capacity: the baseline pays for copying only
            data = Variant(decodedSample());
            source = decodedSample();
        },
        [&] { grid.LoadRecords(data); },
        [&] {  // copying the cells
            for (std::size_t row = 0; row < source->recordCount(); ++row)
                for (std::size_t f = 0; f < source->fieldCount(); ++f) copy.push_back(source->cell(row, f));
            benchmark::DoNotOptimize(copy.data());
        });
    if (grid._RowCount() != kRows) state.SkipWithError("the grid did not load every row");
}

// The same load from a record set whose values are made already: the grid's own share.
void BM_LoadMadeValues(benchmark::State& state) {
    TOVDBGrids grid;
    grid.LoadLayout(gridLayout());
    const Variant data(sample());
    const Recordset& source = *sample();
    std::vector<Variant> copy;
    copy.reserve(source.recordCount() * source.fieldCount());
    measure(
        state, 1.2,
        [&] {
            grid.RebuildDataSet();
            copy.clear();  // keeps the capacity: the baseline pays for copying only
        },
        [&] { grid.LoadRecords(data); },
        [&] {  // copying the cells
            for (std::size_t row = 0; row < source.recordCount(); ++row)
                for (std::size_t f = 0; f < source.fieldCount(); ++f) copy.push_back(source.cell(row, f));
            benchmark::DoNotOptimize(copy.data());
        });
    if (grid._RowCount() != kRows) state.SkipWithError("the grid did not load every row");
}

void BM_SortByText(benchmark::State& state) {
    TOVDBGrids grid;
    grid.LoadLayout(gridLayout());
    grid.LoadRecords(Variant(sample()));
    std::vector<std::string> names, sorted;
    for (std::size_t row = 0; row < sample()->recordCount(); ++row) names.push_back(sample()->cell(row, 2).text());
    measure(
        state, 1.2,
        [&] {
            grid.ClearSortMarks();
            grid.Column(2)->OrderFlag = smUpEh;
            sorted = names;
        },
        [&] { grid.ApplyColumnsSort(); },
        [&] {  // std::stable_sort of the same values with the same comparison: the Chinese collation's keys
            static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
            std::vector<std::pair<QCollatorSortKey, const std::string*>> keyed;
            keyed.reserve(sorted.size());
            for (const std::string& name : sorted) keyed.emplace_back(collator.sortKey(QString::fromStdString(name)), &name);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
            benchmark::DoNotOptimize(keyed.data());
        });
    if (grid.GetSort() != "name ASC ") state.SkipWithError("the grid did not sort");
}

// The filter's baseline: the same predicate tested in a loop over plain vectors of the values.
class FilterBaseline {
public:
    FilterBaseline() {
        for (std::size_t row = 0; row < sample()->recordCount(); ++row) {
            names_.push_back(sample()->cell(row, 2).text());
            codes_.push_back(sample()->cell(row, 1).toInt32());
        }
        passing_.reserve(names_.size());
    }
    void clear() { passing_.clear(); }
    void run() {
        for (std::uint32_t row = 0; row < names_.size(); ++row)
            if (names_[row].find('x') != std::string::npos && codes_[row] > 100) passing_.push_back(row);
        benchmark::DoNotOptimize(passing_.data());
    }
    std::size_t passing() const { return passing_.size(); }

private:
    std::vector<std::string> names_;
    std::vector<int> codes_;
    std::vector<std::uint32_t> passing_;
};

const char* const kFilter = "name like '%x%' and code > 100";

void BM_Filter(benchmark::State& state) {
    TOVDBGrids grid;
    grid.LoadLayout(gridLayout());
    grid.LoadRecords(Variant(sample()));
    grid.SetFiltered(true);
    FilterBaseline baseline;
    measure(
        state, 1.2,
        [&] {
            grid.SetFilter("");
            baseline.clear();
        },
        [&] { grid.SetFilter(kFilter); }, [&] { baseline.run(); });
    if (static_cast<std::size_t>(grid._RowCount()) != baseline.passing())
        state.SkipWithError("the grid filtered differently");
}

// The same filter on the record set view alone, to tell its share from the display's.
void BM_FilterViewOnly(benchmark::State& state) {
    RecordsetView view(sample()->fields());
    std::vector<std::pair<std::size_t, std::size_t>> all;
    for (std::size_t f = 0; f < sample()->fieldCount(); ++f) all.emplace_back(f, f);
    view.appendRowsFrom(*sample(), all);
    view.setFiltered(true);
    FilterBaseline baseline;
    measure(
        state, 1.2,
        [&] {
            view.setFilter("");
            baseline.clear();
        },
        [&] { view.setFilter(kFilter); }, [&] { baseline.run(); });
    if (view.recordCount() != baseline.passing()) state.SkipWithError("the view filtered differently");
}

// The baseline of painting: a plain table view over a plain model holding the grid's texts.
class PlainModel : public QAbstractTableModel {
public:
    explicit PlainModel(const TOVDBGrids& grid) : columns_(grid.ColumnCount()) {
        texts_.reserve(static_cast<std::size_t>(grid.gridModel()->rowCount() * columns_));
        for (int row = 0; row < grid.gridModel()->rowCount(); ++row)
            for (int column = 0; column < columns_; ++column) texts_.push_back(grid.cellText(row, column));
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(texts_.size()) / columns_;
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return texts_[static_cast<std::size_t>(index.row() * columns_ + index.column())];
    }

private:
    int columns_;
    std::vector<QString> texts_;
};

// Painting a full screen (40 rows of 10 columns) and scrolling one page, with the sum row shown.
void BM_PaintAndScroll(benchmark::State& state) {
    TOVDBGrids grid;
    grid.LoadLayout(gridLayout());
    grid.LoadRecords(Variant(sample()));
    grid.Column(4)->DispPrecision = 2;
    grid.Column(4)->FooterValueType = fvtSum;
    grid.set_UseSumRow(true);
    PlainModel plainModel(grid);
    QTableView plain;
    plain.setModel(&plainModel);
    plain.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    plain.verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
    const int height = 40 * grid.verticalHeader()->defaultSectionSize();
    for (QTableView* view : {static_cast<QTableView*>(&grid), &plain}) {
        view->resize(1000, height + 80);
        view->show();
    }
    QApplication::processEvents();
    auto pageOf = [](QTableView& view) {
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() / 2 ? 0 : bar->value() + bar->pageStep());
    };
    auto paintAndScroll = [&](QTableView& view) {
        view.viewport()->repaint();
        pageOf(view);
        view.viewport()->repaint();
    };
    measure(state, 1.1, [] {}, [&] { paintAndScroll(grid); }, [&] { paintAndScroll(plain); });
    state.counters["rows_visible"] = grid.DataLinkRecordCount();
}

BENCHMARK(BM_PaintAndScroll)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_LoadMadeValues)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_SortByText)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_FilterViewOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
