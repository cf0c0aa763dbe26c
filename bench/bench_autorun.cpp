// The automatic run of a 256 KB flash and a 4 KB EEPROM on four simulated
// units over pseudo-terminals, the units in a process of their own (the
// simunit program) answering at once. Reports the wall time, this program's
// own CPU time, and that CPU time as a share of the time the same bytes need
// on the wire at 1,000,000 baud 8N2 (11 bits a byte: 90,909 bytes/s per
// channel, the channels in parallel).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <sys/resource.h>

#include <array>
#include <memory>

#include "ChannelEngine.h"
#include "CommandButtons.h"
#include "HdlChkCmdAT1.h"
#include "TComm.h"

namespace dvt {
namespace {

constexpr double kWireBytesPerSecond = 1'000'000.0 / 11.0;

// Passes values on to a GaugeModel but keeps the colour in a public field, so the benchmark can
// read after a run how each channel ended.
class BenchGauge : public IGauge {
public:
    void SetMaxValue(int m) override { model_.SetMaxValue(m); }
    void SetProgress(int p) override { model_.SetProgress(p); }
    void SetForeColor(GaugeColor c) override { color = c; }
    int MaxValue() const override { return model_.MaxValue(); }
    int Progress() const override { return model_.Progress(); }
    GaugeColor color = GaugeColor::Blue;

private:
    GaugeModel model_;
};

// Returns the port names read from the simulator's output, so the engine searches those
// pseudo-terminals and not the machine's own ports.
class FixedPorts : public IPortLister {
public:
    std::vector<std::string> ports;
    std::vector<std::string> ListPorts() override { return ports; }
};

// Answers every message box with Abort and every file question with an empty name, so the run
// can't stop to wait for a person.
class NoDialogs : public IDialogs {
public:
    MsgResult MessageBox(MsgKind, const std::string&, const std::string&, MsgButtons) override { return MsgResult::Abort; }
    std::string OpenFileName(const std::string&, const std::string&) override { return {}; }
    std::string SaveFileName(const std::string&, const std::string&, const std::string&) override { return {}; }
    void Beep() override {}
};

// Counts the bytes each channel sends and receives on their way.
class CountingComm : public IComm {
public:
    // Keeps only a reference, so the wrapped port must outlive this object.
    explicit CountingComm(IComm& inner) : inner_(inner) {}
    bool Open(const std::string& name, std::string* error) override { return inner_.Open(name, error); }
    void Close() override { inner_.Close(); }
    bool Opened() const override { return inner_.Opened(); }
    void Write(std::span<const std::uint8_t> bytes) override {
        sent += bytes.size();
        inner_.Write(bytes);
    }
    void TakeReceived() override { inner_.TakeReceived(); }
    std::size_t sent = 0;

private:
    IComm& inner_;
};

class CountingEvents : public ICommEvents {
public:
    explicit CountingEvents(ICommEvents& inner) : inner_(inner) {}
    // Channels are numbered from 1 and the array from 0, so channel 4 counts in received[3]. The
    // bytes are counted before they go on to the wrapped receiver.
    void OnCommReceive(int channel, std::span<const std::uint8_t> bytes) override {
        received[std::size_t(channel - 1)] += bytes.size();
        inner_.OnCommReceive(channel, bytes);
    }
    void OnCommError(int channel) override { inner_.OnCommError(channel); }
    std::array<std::size_t, kChannelCount> received{};

private:
    ICommEvents& inner_;
};

// Adds user and system time of this process; RUSAGE_SELF leaves out the simulator, which runs as a
// child. With 2 s + 500,000 us of user time and 1 s + 700,000 us of system time it gives 3 + 1.2 =
// 4.2 s.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_AutoRunFourUnits(benchmark::State& state) {
    QProcess units;
    units.start(QCoreApplication::applicationDirPath() + "/simunit", {"--units", "4"});
    FixedPorts ports;
    if (!units.waitForStarted(5000)) {
        state.SkipWithError("simunit did not start");
        return;
    }
    // The simulator prints one port name a line. canReadLine leaves a half-received line in the
    // buffer until the rest arrives, and each wait gets a fresh 5 seconds, so the loop ends with
    // four names or when the output stays silent.
    while (ports.ports.size() < 4 && units.waitForReadyRead(5000))
        while (units.canReadLine()) ports.ports.push_back(units.readLine().trimmed().toStdString());
    if (ports.ports.size() < 4) {
        state.SkipWithError("simunit gave no ports");
        return;
    }

    auto ctx = MakeContext();
    RecordingInfoLog log;
    RecordingEngineHost host;
    ChannelEngine engine(*ctx, log, host, ports);
    CountingEvents events(engine);
    NoDialogs dialogs;
    TAnswerMachine answers(engine, dialogs);
    answers.Bind();
    TCommands commands(engine, answers, dialogs);
    std::array<std::unique_ptr<TComm>, kChannelCount> comms;
    std::array<std::unique_ptr<CountingComm>, kChannelCount> counted;
    std::array<BenchGauge, kChannelCount> gauges;
    for (int n = 1; n <= kChannelCount; ++n) {
        // Traffic is counted on two paths: received bytes go from TComm through events to the
        // engine, while sent bytes go through the CountingComm that the context holds as the
        // channel's port. Setting Comm to the bare TComm would leave sent at zero.
        comms[n - 1] = std::make_unique<TComm>(n, &events);
        counted[n - 1] = std::make_unique<CountingComm>(*comms[n - 1]);
        ctx->Ch(n).Comm = counted[n - 1].get();
        ctx->Ch(n).Gauge = &gauges[n - 1];
    }
    engine.SetDelay({});
    engine.BitBtnFindDevClick();
    // The device count rises while events are processed, so this wait has to pump them itself; it
    // gives up after 5 seconds.
    QElapsedTimer t;
    t.start();
    while (ctx->DevicesFound < 4 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (ctx->DevicesFound < 4) {
        state.SkipWithError("units not identified");
        return;
    }

    TChipSettings& s = ctx->ChipSettings;
    // The settings are filled in by hand in place of a chip choice and a loaded file. FlashSize is
    // in KB but EepromSize in bytes, and FlashEnd is the address of the last byte, 262,143, not
    // one past it.
    s.FamilyCode = 0x26;
    s.FlashSize = 256;
    s.EepromSize = 4096;
    s.FlashBase = 0;
    s.FlashEnd = 256 * 1024 - 1;
    s.WriteEeprom = 1;
    ctx->ChipSelected = 1;
    ctx->TargetFileLoaded = 1;
    // The i >> 9 term moves the pattern on by one every 512 bytes, so neighbouring blocks differ:
    // byte 0 is 0, while byte 512 is 3584 + 1, which is 1 after the cut to 8 bits.
    for (std::size_t i = 0; i < 256 * 1024; ++i) ctx->FlashImage[i] = std::uint8_t(i * 7 + (i >> 9));
    for (std::size_t i = 0; i < kEepromImageSize; ++i) ctx->EepromImage[i] = std::uint8_t(i ^ 0xA5);

    double wall = 0, cpu = 0, wire = 0;
    bool failed = false;
    for (auto _ : state) {
        // Clears what the device search and the previous run have counted, so the wire time covers
        // this run alone.
        for (auto& c : counted) c->sent = 0;
        events.received.fill(0);
        const double cpu0 = CpuSeconds();
        QElapsedTimer run;
        run.start();
        commands.AutoSpdBtnXClick();
        // Busy is read before any event is processed, so the click must have marked the channels
        // busy by the time it returns, or the loop would end at once. A run still busy after 60
        // seconds is dropped and counted as failed below.
        for (;;) {
            bool busy = false;
            for (int n = 1; n <= kChannelCount; ++n) busy = busy || ctx->Ch(n).Busy;
            if (!busy || run.elapsed() > 60000) break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        wall += double(run.nsecsElapsed()) / 1e9;
        cpu += CpuSeconds() - cpu0;
        double longest = 0;
        // The channels work in parallel, so the one with the most bytes sets the wire time. Both
        // directions are added as if they took turns: 300,000 bytes sent and 60,000 received make
        // 360,000 / 90,909, about 3.96 s.
        for (int n = 1; n <= kChannelCount; ++n) {
            const double bytes = double(counted[n - 1]->sent + events.received[std::size_t(n - 1)]);
            longest = std::max(longest, bytes / kWireBytesPerSecond);
            failed = failed || gauges[n - 1].color != GaugeColor::Blue || ctx->Ch(n).Busy;
        }
        wire += longest;
    }
    if (failed) state.SkipWithError("a channel did not finish the run blue");
    const double runs = double(state.iterations());
    state.counters["wall_s"] = wall / runs;
    state.counters["cpu_s"] = cpu / runs;
    state.counters["wire_s"] = wire / runs;
    // Both ratios use the totals over the runs, as the run count would cancel out: 0.6 s of CPU
    // time against 12 s on the wire is 5 percent.
    state.counters["cpu_share_of_wire_pct"] = 100.0 * cpu / wire;
    state.counters["wall_over_wire"] = wall / wire;

    // Ports are closed while the simulator still holds the other ends. The early returns above
    // skip this and leave the process to the QProcess destructor, which kills it if it still runs.
    for (auto& c : comms) c->Close();
    units.terminate();
    units.waitForFinished(3000);
}
BENCHMARK(BM_AutoRunFourUnits)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace dvt
