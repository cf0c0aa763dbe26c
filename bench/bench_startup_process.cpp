// Start-up as a whole process: each edition of the program, offscreen, from
// exec until its main window has been shown and it quits, beside a plain Qt
// window program doing the same. The exit status of every run is checked.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

double RunOnce(const QString& program, bool* ok) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DVT_QUIT_AFTER_START", "1");
    env.remove("DVT_PORTS");
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    const bool finished = p.waitForFinished(30000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return ms;
}

void BM_WholeProcessStartup(benchmark::State& state) {
    const QString dir = QCoreApplication::applicationDirPath() + "/";
    const char* names[] = {"plainwindow", "DravikT3x_CH", "DravikT3x_EN"};
    const QString program = dir + names[state.range(0)];
    double total = 0;
    for (auto _ : state) {
        bool ok = false;
        total += RunOnce(program, &ok);
        if (!ok) {
            state.SkipWithError("the program did not start and quit cleanly");
            return;
        }
    }
    state.counters["ms_per_start"] = total / double(state.iterations());
    state.SetLabel(names[state.range(0)]);
}
// 0: the plain Qt window (the peer), 1: the Chinese edition, 2: the English one.
BENCHMARK(BM_WholeProcessStartup)->Arg(0)->Arg(1)->Arg(2)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
