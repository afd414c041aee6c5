// The whole program as a telex office runs it all day: korvane2 itself, in
// a process of its own, on a program folder laid out by korvane2-demo-folder
// with eight channels, each on a simulated network of its own in real time.
// Windows go to the display in use (run under xvfb-run for an X server),
// else offscreen.
//
// BM_BusyNetworkMemory: on every channel stations call in back to back,
// each with a short telegram. Samples the resident size every 10 s and
// reports it at the end of the warm-up and at the end, its growth per hour
// after the warm-up and over the last half of the run, and the telegrams
// received. KORVANE_BENCH_MINUTES sets the run (default 30),
// KORVANE_BENCH_WARMUP_MINUTES the warm-up (default 15: the channel windows
// have their last lines by then).
//
// BM_IdleCost: eight idle channels beside an idle reference, both running
// over the same KORVANE_BENCH_SECONDS (default 120, after 20 s to settle).
// The reference is the same program with one idle channel: the desktop
// and the costs of a channel's windows and timers as such. Reported:
// the CPU time of every thread as % of one core, from the scheduler's own
// accounting (/proc/<pid>/task/<tid>/schedstat, in nanoseconds), for the
// program, its main thread and the reference.
//
// KORVANE_BENCH_PROGRAM=<file> measures another build of korvane2 (an older
// one, for a before and after).

#include "bench/BenchSupport.h"

#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace korvane;

namespace {

constexpr int kChannels = 8;

QCoreApplication& App()
{
    return bench::App("WholeProgramBench");
}

bench::ProgramFiles Program()
{
    return bench::BuiltProgram(KORVANE_PROGRAM_FILE, KORVANE_DEMO_FOLDER_TOOL, KORVANE_COUNTRY_TABLE);
}

void BM_BusyNetworkMemory(benchmark::State& state)
{
    App();
    const int minutes = bench::EnvInt("KORVANE_BENCH_MINUTES", 30);
    const int warmUp = std::min(bench::EnvInt("KORVANE_BENCH_WARMUP_MINUTES", 15), minutes);
    for (auto _ : state) {
        bench::ProgramRun run(Program(), bench::BusyScenario(), kChannels);
        double warm = 0;
        double half = 0;
        double end = 0;
        QTextStream log(stderr);
        for (int second = 0; second <= minutes * 60 && run.Running(); second += 10) {
            const double rss = run.ResidentMiB();
            if (second == warmUp * 60)
                warm = rss;
            if (second == minutes * 30 - (minutes * 30) % 10)
                half = rss;
            end = rss;
            if (second % 60 == 0)
                log << "minute " << second / 60 << ": " << rss << " MiB, " << run.ReceivedTelegrams()
                    << " telegrams received" << Qt::endl;
            if (second < minutes * 60)
                bench::Sleep(10);
        }
        if (!run.Running())
            state.SkipWithError("the program ended during the run");
        state.counters["minutes"] = minutes;
        state.counters["rss_warm_mib"] = warm;
        state.counters["rss_end_mib"] = end;
        state.counters["rss_growth_after_warmup_mib_per_h"] =
            minutes > warmUp ? (end - warm) * 60.0 / (minutes - warmUp) : 0;
        state.counters["rss_growth_last_half_mib_per_h"] = (end - half) * 120.0 / minutes;
        state.counters["telegrams_received"] = run.ReceivedTelegrams();
    }
}

BENCHMARK(BM_BusyNetworkMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IdleCost(benchmark::State& state)
{
    App();
    const int seconds = bench::EnvInt("KORVANE_BENCH_SECONDS", 120);
    for (auto _ : state) {
        bench::ProgramRun idle(Program(), bench::IdleScenario(), kChannels);
        bench::ProgramRun reference(Program(), bench::IdleScenario(), 1);
        bench::Sleep(20);
        const std::int64_t idle0 = idle.CpuNs();
        const std::int64_t main0 = idle.CpuNs(true);
        const std::int64_t reference0 = reference.CpuNs();
        bench::Sleep(seconds);
        const double span = seconds * 1e9 / 100.0;
        state.counters["program_cpu_percent"] = double(idle.CpuNs() - idle0) / span;
        state.counters["main_thread_cpu_percent"] = double(idle.CpuNs(true) - main0) / span;
        state.counters["reference_cpu_percent"] = double(reference.CpuNs() - reference0) / span;
        if (!idle.Running() || !reference.Running())
            state.SkipWithError("a program ended during the run");
    }
}

BENCHMARK(BM_IdleCost)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
