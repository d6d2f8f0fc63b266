// Pasting a long text into entries with a GBK byte limit: the question memo (250 bytes) and a
// one-line entry (20 bytes), each through the paste key on a real widget, for texts of 10,000 to
// 160,000 Chinese characters. The cut is made once, reading the text at most once, so the time
// grows no faster than the text's length: Google Benchmark fits the times to N and reports the fit
// ("BigO"; the memo stops reading at its limit and stays nearly flat, the one-line entry measures
// the whole text once and grows linearly).
// Run: QT_QPA_PLATFORM=offscreen build/bin/paste_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QString>

#include "client/controls/ovedit.h"
#include "client/controls/ovmemo.h"

namespace {

void pasteKey(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(target, &release);
}

QString longText(benchmark::State& state) { return QString(static_cast<qsizetype>(state.range(0)), QChar(0x95EE)); }

void BM_PasteIntoMemoWithLimit(benchmark::State& state) {
    TOvMemo memo;
    memo.SetMaxLength(250);
    QGuiApplication::clipboard()->setText(longText(state));
    for (auto _ : state) {
        memo.clear();
        pasteKey(&memo);
        if (memo.toPlainText().size() != 125) state.SkipWithError("the memo did not keep 250 bytes");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PasteIntoMemoWithLimit)->RangeMultiplier(2)->Range(10000, 160000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_PasteIntoEditWithLimit(benchmark::State& state) {
    TOvEdit edit;
    edit.SetMaxLength(20);
    QGuiApplication::clipboard()->setText(longText(state));
    for (auto _ : state) {
        edit.clear();
        pasteKey(&edit);
        if (edit.text().size() != 10) state.SkipWithError("the edit did not keep 20 bytes");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PasteIntoEditWithLimit)->RangeMultiplier(2)->Range(10000, 160000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
