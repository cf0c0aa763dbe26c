// Time from program start to the main window shown, offscreen, with each
// edition's language file (read from beside the program, as at run time).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "AppPaths.h"
#include "Dialogs.h"
#include "DravikT3xMain.h"

namespace {

void BM_StartupToShown(benchmark::State& state) {
    const auto edition = state.range(0) ? dvt::Edition::English : dvt::Edition::Chinese;
    QTemporaryDir out;
    dvt::SetWritableDirForTests(out.path());
    for (auto _ : state) {
        auto ctx = dvt::MakeContext();
        dvt::ScriptedDialogs dialogs;
        dvt::TDravikATProg w(*ctx, dialogs, edition);
        w.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.InfoLines().size());
    }
    dvt::SetWritableDirForTests(QString());
}
BENCHMARK(BM_StartupToShown)->Arg(0)->Arg(1)->ArgName("english")->Unit(benchmark::kMillisecond);

}  // namespace
