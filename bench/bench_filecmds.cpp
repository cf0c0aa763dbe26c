// A 2 MiB Intel HEX file loaded through LoadObjectFile until the flash view
// has painted it (offscreen), the memory the 131,072-row view takes over the
// empty one, binary files of 6 GiB and 2 MiB loaded until shown, and a touch
// configuration file with a 1 MiB comment line loaded through the assembled
// program until its log has been shown.
#include <benchmark/benchmark.h>
#include <vector>
#include <algorithm>
#include <QElapsedTimer>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "AppPaths.h"
#include "ChipChoice.h"
#include "ChipSelectATx.h"
#include "Dialogs.h"
#include "DravikT3xMain.h"
#include "FileCommandsUi.h"
#include "HexViewModel.h"
#include "PortDiscovery.h"
#include "ProgramAssembly.h"
#include "touch/TouchKit.h"

namespace {

// Resident memory of this process in KiB.
long ResidentKiB() {
    std::ifstream f("/proc/self/status");
    std::string key;
    while (f >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            f >> kb;
            return kb;
        }
        f.ignore(1 << 20, '\n');
    }
    return 0;
}

void PutHex(std::string& s, unsigned b) {
    static const char d[] = "0123456789ABCDEF";
    s += d[(b >> 4) & 15];
    s += d[b & 15];
}

std::string Record(unsigned type, unsigned addr, const std::uint8_t* data, unsigned n) {
    std::string s = ":";
    unsigned sum = n + (addr >> 8) + (addr & 0xFF) + type;
    PutHex(s, n);
    PutHex(s, addr >> 8);
    PutHex(s, addr & 0xFF);
    PutHex(s, type);
    for (unsigned i = 0; i < n; ++i) {
        PutHex(s, data[i]);
        sum += data[i];
    }
    PutHex(s, (0x100 - (sum & 0xFF)) & 0xFF);
    return s + "\r\n";
}

// 2 MiB of data at 0x400000 in 16-byte records, as linkers write them.
std::string TwoMiBHexFile() {
    std::string out;
    out.reserve(6 << 20);
    std::uint8_t row[16];
    std::uint32_t x = 12345;
    for (std::uint32_t a = 0x400000; a < 0x600000; a += 16) {
        if ((a & 0xFFFF) == 0) {
            const std::uint8_t upper[2] = {std::uint8_t(a >> 24), std::uint8_t(a >> 16)};
            out += Record(4, 0, upper, 2);
        }
        for (auto& b : row) b = std::uint8_t((x = x * 1103515245u + 12345u) >> 16);
        out += Record(0, a & 0xFFFF, row, 16);
    }
    return out + ":00000001FF\r\n";
}

struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

struct Window {
    std::unique_ptr<dvt::DvtContext> ctx = dvt::MakeContext();
    dvt::ScriptedDialogs dialogs;
    dvt::TDravikATProg w{*ctx, dialogs, dvt::Edition::English};
    dvt::TFileCommandsUi files{w, nullptr};

    Window() {
        w.show();
        w.ViewPageCtrl->setCurrentWidget(w.TabSheetFlash);
        auto& s = ctx->ChipSettings;  // ATSAM4SD32: 2 MiB at 0x400000
        s.FamilyCode = 0xB8;
        s.FlashBase = 0x400000;
        s.FlashSize = 2048;
        s.FlashEnd = 0x5FFFFF;
        ctx->ChipSelected = 1;
        Paint();
    }
    // Runs the posted events, among them the paint of what changed.
    void Paint() { QCoreApplication::processEvents(); }
};

void BM_FlashViewMemory(benchmark::State& state) {
    QTemporaryDir out;
    dvt::SetWritableDirForTests(out.path());
    Window win;
    dvt::THexViewModel* model = dvt::HexModelOf(win.w.HexViewer);
    long extraKiB = 0;
    for (auto _ : state) {
        model->Show({}, dvt::HexLayout());
        win.Paint();
        win.w.HexViewer->viewport()->repaint();
        const long before = ResidentKiB();
        win.files.Views().ShowFlashData(0x400000, 0x5FFFFF);
        win.Paint();
        win.w.HexViewer->scrollToBottom();
        win.Paint();
        win.w.HexViewer->viewport()->repaint();
        extraKiB = ResidentKiB() - before;
        benchmark::DoNotOptimize(model->rowCount());
    }
    state.counters["rows"] = model->rowCount();
    state.counters["extra_MiB"] = double(extraKiB) / 1024.0;
    dvt::SetWritableDirForTests(QString());
}
BENCHMARK(BM_FlashViewMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadTwoMiBHexUntilShown(benchmark::State& state) {
    QTemporaryDir out;
    dvt::SetWritableDirForTests(out.path());
    const std::string path = (out.path() + "/fw2m.hex").toStdString();
    {
        const std::string text = TwoMiBHexFile();
        std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    }
    Window win;
    PaintCounter painted;
    win.w.HexViewer->viewport()->installEventFilter(&painted);
    // The first load (a fresh window, the file just written) beside the
    // median of the later ones.
    std::vector<double> ms;
    for (auto _ : state) {
        painted.count = 0;
        QElapsedTimer t;
        t.start();
        win.files.Commands().LoadObjectFile(path);
        win.Paint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (win.w.HexViewer->model()->rowCount() != 131072 || painted.count == 0)
            state.SkipWithError("flash view not shown");
    }
    if (!ms.empty()) {
        state.counters["first_ms"] = ms.front();
        std::vector<double> warm(ms.begin() + 1, ms.end());
        if (!warm.empty()) {
            std::sort(warm.begin(), warm.end());
            state.counters["warm_median_ms"] = warm[warm.size() / 2];
        }
    }
    state.counters["file_MiB"] = double(QFile(QString::fromStdString(path)).size()) / (1 << 20);
    dvt::SetWritableDirForTests(QString());
}
BENCHMARK(BM_LoadTwoMiBHexUntilShown)->Unit(benchmark::kMillisecond);

// A 6 GiB binary file (sparse: it takes no disk space) loaded until shown,
// with the digest library: the load reads its first 2 MiB, and the window
// must not wait for a hash of all of it. Beside it the same load of a file
// of 2 MiB and of one at the digest limit, which are hashed.
void LoadBinaryUntilShown(benchmark::State& state, std::uint64_t size) {
    QTemporaryDir out;
    dvt::SetWritableDirForTests(out.path());
    const std::string path = (out.path() + "/big.bin").toStdString();
    std::ofstream(path, std::ios::binary).write("\x12\x34", 2);
    if (::truncate(path.c_str(), off_t(size)) != 0) {
        state.SkipWithError("cannot make the sparse file");
        return;
    }
    Window win;
    for (auto _ : state) {
        win.files.Commands().LoadObjectFile(path);
        win.Paint();
    }
    state.counters["file_MiB"] = double(size) / (1 << 20);
    state.counters["digest"] = win.ctx->FileDigestText.empty() ? 0 : 1;
    dvt::SetWritableDirForTests(QString());
}
void BM_LoadSparse6GiBBinaryUntilShown(benchmark::State& state) { LoadBinaryUntilShown(state, 6ull << 30); }
void BM_LoadTwoMiBBinaryUntilShown(benchmark::State& state) { LoadBinaryUntilShown(state, 2ull << 20); }
// The largest file that is still hashed: the longest a load waits for its digest.
void BM_LoadBinaryAtTheDigestLimitUntilShown(benchmark::State& state) {
    LoadBinaryUntilShown(state, dvt::kDigestLimit);
}
BENCHMARK(BM_LoadSparse6GiBBinaryUntilShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTwoMiBBinaryUntilShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinaryAtTheDigestLimitUntilShown)->Unit(benchmark::kMillisecond);

class NoPorts : public dvt::IPortLister {
public:
    std::vector<std::string> ListPorts() override { return {}; }
};

// The touch controller's ".xcfg" file with a comment line of state.range(0)
// bytes (0: the plain file), loaded through the open button of the assembled
// program, with the information log laid out and painted.
void BM_TouchFileWithLongCommentLine(benchmark::State& state) {
    QTemporaryDir out;
    dvt::SetWritableDirForTests(out.path());
    const std::string path = (out.path() + "/panel.xcfg").toStdString();
    {
        std::string text = touch_kit::XcfgFixture().text;
        if (state.range(0) > 0) text.insert(text.find('\n') + 1, std::string(std::size_t(state.range(0)), 'c') + "\n");
        std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    }
    dvt::ScriptedDialogs dialogs;
    NoPorts ports;
    dvt::TProgram program(dvt::Edition::English, dialogs, ports);
    dvt::TDravikATProg& w = program.MainWindow();
    w.show();
    QCoreApplication::processEvents();
    program.ChipChoice().ShowChipSelect = [&program](std::string& chosen) {
        const auto at = dvt::FindChip("mXT640T");
        if (!at) return false;
        dvt::ApplyChipChoice(program.Context(), at->Series, at->Index, "mXT640T");
        chosen = "mXT640T";
        return true;
    };
    w.DevButton->click();
    w.ViewPageCtrl->setCurrentWidget(w.ChipSett);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        dialogs.fileNames = {path};
        w.SpdBtnOpen->click();
        QCoreApplication::processEvents();
        w.InfoMemo->viewport()->repaint();
        if (program.Context().TargetFileLoaded != 1) state.SkipWithError("the touch file did not load");
        state.PauseTiming();
        w.InfoMemo->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["file_KiB"] = double(QFile(QString::fromStdString(path)).size()) / 1024.0;
    dvt::SetWritableDirForTests(QString());
}
BENCHMARK(BM_TouchFileWithLongCommentLine)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
