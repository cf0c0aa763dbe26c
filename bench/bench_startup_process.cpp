// Start-up as a whole process: each edition of the program, offscreen, from
// exec until its main window has been shown and it quits, beside a plain Qt
// window program doing the same; and the English edition with a language
// file of twelve 1 MB values beside it in place of the shipped one. The exit
// status of every run is checked.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "ui/HugeLanguageFile.h"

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

// A copy of the English edition in a folder of its own, with the huge
// language file beside it (the program reads it from its own folder).
QString EnglishWithHugeLanguageFile(QTemporaryDir& folder) {
    const QString bin = QCoreApplication::applicationDirPath() + "/";
    QFile shipped(bin + "DravikT3x_EN.ini");
    QFile huge(folder.filePath("DravikT3x_EN.ini"));
    const QString program = folder.filePath("DravikT3x_EN");
    if (!shipped.open(QIODevice::ReadOnly) || !huge.open(QIODevice::WriteOnly) ||
        huge.write(dvt::HugeLanguageFile(shipped.readAll())) < 0 || !QFile::copy(bin + "DravikT3x_EN", program))
        return {};
    return program;
}

void BM_WholeProcessStartup(benchmark::State& state) {
    const QString dir = QCoreApplication::applicationDirPath() + "/";
    const char* names[] = {"plainwindow", "DravikT3x_CH", "DravikT3x_EN", "DravikT3x_EN huge language file"};
    QTemporaryDir folder;
    const QString program = state.range(0) == 3 ? EnglishWithHugeLanguageFile(folder) : dir + names[state.range(0)];
    if (program.isEmpty()) {
        state.SkipWithError("cannot set up the huge language file");
        return;
    }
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
// 0: the plain Qt window (the peer), 1: the Chinese edition, 2: the English
// one, 3: the English one with the huge language file.
BENCHMARK(BM_WholeProcessStartup)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
