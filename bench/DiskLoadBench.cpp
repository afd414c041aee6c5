// The main thread of the whole program against a busy disk: korvane2 itself
// on the busy network of WholeProgramBench (eight channels, stations calling
// in back to back, each with a short telegram), with an idle program (one
// idle channel) beside it as the reference: what the desktop and a
// channel's windows and timers cost as such. Windows go to the display in
// use (run under xvfb-run for an X server), else offscreen.
//
// BM_MainThreadPasses/disk_load:0 runs on a quiet disk, /disk_load:1 with a
// forced-write load beside it on the same file system as the program
// folders: a thread that writes 256 MiB in 1-MiB blocks into one file and
// forces them to the disk, over and over (as dd bs=1M count=256
// conv=fsync in a loop). The program folders and the load's file lie in the
// temporary folder: TMPDIR chooses the disk. After 20 s to settle, the
// figures are taken over KORVANE_BENCH_SECONDS (default 180):
//
// - from outside the program, by the syscall watch (watch/SyscallWatch.h)
//   preloaded into both programs: the main thread's longest pass between
//   two polls of its event loop, its passes over 100 ms, and the same for
//   the reference; the forced writes (fsync, fdatasync) per received
//   telegram, the share of them made on the main thread, their mean and
//   longest time;
// - the telegrams received, the load's MiB/s and the load average at the
//   end (other builds on the machine show there).
//
// Under an X server a synchronous call to it waits in a poll of its own;
// such a pass counts as two shorter ones: offscreen is the exact measure.
//
// KORVANE_BENCH_PROGRAM=<file> measures another build of korvane2 (an older
// one, for a before and after).
//
// Measured offscreen (8 cores, ext4 on a virtual disk that takes about
// 1.1-1.3 GiB/s of forced writes), 180 s, 80 telegrams per run. "before":
// the channels' file work and its forced writes on the main thread
// (fbaaee5); "disk thread": that work on the disk thread; "appended": the
// work file's saves appended with one forced write each as well
// (9acdea4). The first two, two rounds each, ran beside other builds (load
// average 1.7-3.4 during "before", 4.2-7.4 during "disk thread"); the last
// two, one round each, one after the other on a quiet machine (0.1-1.2).
//
//                                          busy machine                quiet machine
//                                          before        disk thread   before    appended
//   longest main-thread pass, quiet disk   71 / 132 ms   12 / 69 ms    9.5 ms    13 ms
//   longest main-thread pass, busy disk    148 / 190 ms  68 / 51 ms    162 ms    50 ms
//   passes over 100 ms, quiet disk         0 / 2         0 / 0         0         0
//   passes over 100 ms, busy disk          80 / 64       0 / 0         24        0
//   reference's longest pass, busy disk    14 / 3.1 ms   3.6 / 7.3 ms  1.2 ms    1.3 ms
//   forced writes per received telegram    49.2 - 49.4   49.8 - 50.5   49.4-49.7 27.4-27.6
//   share of them made on the main thread  100 %         0 %           100 %     0 %
//   forced write mean / longest, busy disk 11 / 154 ms   11 / 226 ms   9 / 112   10 / 107 ms
//
// On this disk one forced write under the load takes 10-11 ms on the mean
// and up to a quarter of a second; a slower disk lengthens the "before"
// passes by as much. What is left of the later passes has no forced write
// in it.
//
// With every telegram rewrite of the program on the disk thread (the scan's
// blocked marks too), busy disk only, 90 s, 40 telegrams a run, the same
// machine, "before" as 3a39417 (KORVANE_BENCH_PROGRAM), one run each after
// the other:
//
//                                          beside builds (load 3.5-4.4)   quiet (load 1.3-1.7)
//                                          before        after            before     after
//   longest main-thread pass, busy disk    67 ms         17 ms            64 ms      2.9 ms
//   passes over 100 ms, busy disk          0             0                0          0
//   forced writes per received telegram    28.5          27.9             27.9       28.2
//   share of them made on the main thread  0 %           0 %              0 %        0 %

#include "bench/BenchSupport.h"
#include "bench/watch/SyscallWatch.h"

#include <QFile>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <new>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace korvane;

namespace {

constexpr int kChannels = 8;
constexpr int kSettleSeconds = 20;

QCoreApplication& App()
{
    return bench::App("DiskLoadBench");
}

bench::ProgramFiles Program()
{
    return bench::BuiltProgram(KORVANE_PROGRAM_FILE, KORVANE_DEMO_FOLDER_TOOL, KORVANE_COUNTRY_TABLE);
}

// The counts of a watch at one moment.
struct WatchFigures {
    std::uint64_t passes = 0;
    std::uint64_t longestPassNs = 0;
    std::uint64_t passesOver100ms = 0;
    std::uint64_t mainForcedWrites = 0;
    std::uint64_t otherForcedWrites = 0;
    std::uint64_t forcedWriteNs = 0;
    std::uint64_t longestForcedWriteNs = 0;

    std::uint64_t ForcedWrites() const { return mainForcedWrites + otherForcedWrites; }
};

// The counts of the syscall watch in one program: a file of their own that
// the program's watch writes into and this side reads.
class SyscallWatch {
public:
    SyscallWatch()
    {
        if (file_.open() && file_.resize(sizeof(bench::SyscallWatchCounts)))
            if (uchar* at = file_.map(0, sizeof(bench::SyscallWatchCounts)))
                counts_ = new (at) bench::SyscallWatchCounts();
    }

    // What the program's environment needs to load the watch into it.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KORVANE_SYSCALL_WATCH));
        env.insert(QStringLiteral("KORVANE_WATCH_FILE"), file_.fileName());
        return env;
    }

    // The watch has been loaded into the program.
    bool Loaded() const { return counts_ != nullptr && counts_->magic.load() == bench::SyscallWatchCounts::kMagic; }

    // From now on: counts from here, longest times afresh.
    void Restart()
    {
        if (counts_ == nullptr)
            return;
        counts_->longestPassNs.store(0);
        counts_->longestForcedWriteNs.store(0);
        start_ = Read();
    }

    // Since the last restart.
    WatchFigures Figures() const
    {
        const WatchFigures now = Read();
        return {now.passes - start_.passes,
                now.longestPassNs,
                now.passesOver100ms - start_.passesOver100ms,
                now.mainForcedWrites - start_.mainForcedWrites,
                now.otherForcedWrites - start_.otherForcedWrites,
                now.forcedWriteNs - start_.forcedWriteNs,
                now.longestForcedWriteNs};
    }

private:
    WatchFigures Read() const
    {
        if (counts_ == nullptr)
            return {};
        return {counts_->passes.load(),           counts_->longestPassNs.load(),     counts_->passesOver100ms.load(),
                counts_->mainForcedWrites.load(), counts_->otherForcedWrites.load(), counts_->forcedWriteNs.load(),
                counts_->longestForcedWriteNs.load()};
    }

    QTemporaryFile file_;
    bench::SyscallWatchCounts* counts_ = nullptr;
    WatchFigures start_;
};

// Forced writes in a loop, beside the program on the same file system:
// 256 MiB in 1-MiB blocks into one file, then fsync, over and over.
class DiskLoad {
public:
    explicit DiskLoad(const QString& folder)
        : name_(QDir(folder).filePath(QStringLiteral("korvane-disk-load-%1").arg(getpid())).toLocal8Bit()),
          thread_([this](std::stop_token stop) { Run(stop); })
    {
    }
    ~DiskLoad()
    {
        thread_.request_stop();
        thread_.join();
        ::unlink(name_.constData());
    }
    DiskLoad(const DiskLoad&) = delete;
    DiskLoad& operator=(const DiskLoad&) = delete;

    // MiB written and forced to the disk so far.
    std::uint64_t ForcedMiB() const { return forcedMiB_.load(); }
    bool Failed() const { return failed_.load(); }

private:
    void Run(const std::stop_token& stop)
    {
        const std::vector<char> block(1 << 20, 'k');
        while (!stop.stop_requested()) {
            const int fd = ::open(name_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) {
                failed_ = true;
                return;
            }
            int written = 0;
            for (; written < 256 && !stop.stop_requested(); ++written)
                if (::write(fd, block.data(), block.size()) != ssize_t(block.size())) {
                    failed_ = true;
                    break;
                }
            if (!failed_ && ::fsync(fd) == 0)
                forcedMiB_ += std::uint64_t(written);
            ::close(fd);
            if (failed_)
                return;
        }
    }

    QByteArray name_;
    std::atomic<std::uint64_t> forcedMiB_{0};
    std::atomic<bool> failed_{false};
    std::jthread thread_; // last: started once the rest stands
};

double LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

double Ms(std::uint64_t ns)
{
    return double(ns) / 1e6;
}

void BM_MainThreadPasses(benchmark::State& state)
{
    App();
    const bool diskLoad = state.range(0) != 0;
    const int seconds = bench::EnvInt("KORVANE_BENCH_SECONDS", 180);
    for (auto _ : state) {
        SyscallWatch busyWatch;
        SyscallWatch referenceWatch;
        bench::ProgramRun busy(Program(), bench::BusyScenario(), kChannels, busyWatch.Environment());
        bench::ProgramRun reference(Program(), bench::IdleScenario(), 1, referenceWatch.Environment());
        std::optional<DiskLoad> load;
        if (diskLoad)
            load.emplace(QDir::tempPath());
        bench::Sleep(kSettleSeconds);
        if (!busyWatch.Loaded() || !referenceWatch.Loaded()) {
            state.SkipWithError("the syscall watch did not load into the programs");
            break;
        }
        busyWatch.Restart();
        referenceWatch.Restart();
        const int telegrams0 = busy.ReceivedTelegrams();
        const std::uint64_t mib0 = load ? load->ForcedMiB() : 0;
        const auto start = std::chrono::steady_clock::now();
        bench::Sleep(seconds);
        const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        const WatchFigures figures = busyWatch.Figures();
        const WatchFigures idle = referenceWatch.Figures();
        const int telegrams = busy.ReceivedTelegrams() - telegrams0;
        const auto forced = double(figures.ForcedWrites());
        state.counters["telegrams"] = telegrams;
        state.counters["passes"] = double(figures.passes);
        state.counters["longest_pass_ms"] = Ms(figures.longestPassNs);
        state.counters["passes_over_100ms"] = double(figures.passesOver100ms);
        state.counters["reference_longest_pass_ms"] = Ms(idle.longestPassNs);
        state.counters["reference_passes_over_100ms"] = double(idle.passesOver100ms);
        state.counters["forced_writes_per_telegram"] = telegrams > 0 ? forced / telegrams : 0;
        state.counters["main_thread_forced_write_percent"] =
            forced > 0 ? 100.0 * double(figures.mainForcedWrites) / forced : 0;
        state.counters["forced_write_mean_ms"] = forced > 0 ? Ms(figures.forcedWriteNs) / forced : 0;
        state.counters["forced_write_longest_ms"] = Ms(figures.longestForcedWriteNs);
        state.counters["load_mib_per_s"] = load ? double(load->ForcedMiB() - mib0) / span : 0;
        state.counters["loadavg_1min"] = LoadAverage();
        if (!busy.Running() || !reference.Running())
            state.SkipWithError("a program ended during the run");
        if (load && load->Failed())
            state.SkipWithError("the disk load could not write its file");
    }
}

BENCHMARK(BM_MainThreadPasses)
    ->ArgName("disk_load")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
