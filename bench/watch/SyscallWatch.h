#pragma once

// What the syscall watch (libkorvane_syscall_watch.so, loaded into a
// program with LD_PRELOAD) counts, as it lies in the file named by
// KORVANE_WATCH_FILE: the program updates it as it runs, and a benchmark
// maps the same file to read it, or to zero the longest times, at any
// moment, without waiting for the program to end.
//
// A pass is what the main thread does between two polls of its event
// loop: from the return of one poll (or ppoll) to the call of the next.
// A forced write is an fsync or an fdatasync.

#include <atomic>
#include <cstdint>

namespace korvane::bench {

struct SyscallWatchCounts {
    static constexpr std::uint64_t kMagic = 0x4b6f7276576174ULL;

    std::atomic<std::uint64_t> magic;
    std::atomic<std::uint64_t> passes;            // main thread
    std::atomic<std::uint64_t> longestPassNs;     // main thread
    std::atomic<std::uint64_t> passesOver100ms;   // main thread
    std::atomic<std::uint64_t> mainForcedWrites;  // made on the main thread
    std::atomic<std::uint64_t> otherForcedWrites; // made on any other thread
    std::atomic<std::uint64_t> forcedWriteNs;     // all threads, time spent inside them
    std::atomic<std::uint64_t> longestForcedWriteNs;
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the counts are shared between processes");

} // namespace korvane::bench
