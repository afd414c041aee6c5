// The syscall watch: wraps poll, ppoll, fsync and fdatasync of the program
// it is preloaded into and keeps the counts of SyscallWatch.h in the file
// named by KORVANE_WATCH_FILE (none: it only forwards the calls). The name
// is taken out of the environment at load, so that a child of the program
// does not write into the same counts.

#include "bench/watch/SyscallWatch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

using korvane::bench::SyscallWatchCounts;

namespace {

SyscallWatchCounts* counts = nullptr;
pid_t mainThread = 0;
// The main thread's last return from a poll (0: none yet).
std::uint64_t lastPollReturn = 0;

std::uint64_t NowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint64_t(t.tv_sec) * 1000000000ULL + std::uint64_t(t.tv_nsec);
}

void RaiseTo(std::atomic<std::uint64_t>& longest, std::uint64_t value)
{
    std::uint64_t seen = longest.load(std::memory_order_relaxed);
    while (value > seen && !longest.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

bool OnMainThread()
{
    return gettid() == mainThread;
}

__attribute__((constructor)) void Open()
{
    mainThread = getpid();
    const char* name = std::getenv("KORVANE_WATCH_FILE");
    if (name == nullptr || *name == '\0')
        return;
    const int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    unsetenv("KORVANE_WATCH_FILE");
    if (fd < 0)
        return;
    if (ftruncate(fd, sizeof(SyscallWatchCounts)) == 0) {
        void* at = mmap(nullptr, sizeof(SyscallWatchCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (at != MAP_FAILED) {
            counts = static_cast<SyscallWatchCounts*>(at);
            counts->magic.store(SyscallWatchCounts::kMagic);
        }
    }
    ::close(fd);
}

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void PassEnds()
{
    if (counts == nullptr || !OnMainThread())
        return;
    const std::uint64_t now = NowNs();
    if (lastPollReturn != 0) {
        const std::uint64_t pass = now - lastPollReturn;
        counts->passes.fetch_add(1, std::memory_order_relaxed);
        RaiseTo(counts->longestPassNs, pass);
        if (pass > 100000000ULL)
            counts->passesOver100ms.fetch_add(1, std::memory_order_relaxed);
    }
}

void PassStarts()
{
    if (counts != nullptr && OnMainThread())
        lastPollReturn = NowNs();
}

template <typename F, typename... A>
int ForcedWrite(F real, A... args)
{
    if (counts == nullptr)
        return real(args...);
    const std::uint64_t start = NowNs();
    const int result = real(args...);
    const int error = errno;
    const std::uint64_t took = NowNs() - start;
    (OnMainThread() ? counts->mainForcedWrites : counts->otherForcedWrites).fetch_add(1, std::memory_order_relaxed);
    counts->forcedWriteNs.fetch_add(took, std::memory_order_relaxed);
    RaiseTo(counts->longestForcedWriteNs, took);
    errno = error;
    return result;
}

} // namespace

extern "C" {

int poll(pollfd* fds, nfds_t n, int timeout)
{
    static const auto real = Next<int (*)(pollfd*, nfds_t, int)>("poll");
    PassEnds();
    const int result = real(fds, n, timeout);
    const int error = errno;
    PassStarts();
    errno = error;
    return result;
}

int ppoll(pollfd* fds, nfds_t n, const timespec* timeout, const sigset_t* mask)
{
    static const auto real = Next<int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll");
    PassEnds();
    const int result = real(fds, n, timeout, mask);
    const int error = errno;
    PassStarts();
    errno = error;
    return result;
}

int fsync(int fd)
{
    static const auto real = Next<int (*)(int)>("fsync");
    return ForcedWrite(real, fd);
}

int fdatasync(int fd)
{
    static const auto real = Next<int (*)(int)>("fdatasync");
    return ForcedWrite(real, fd);
}

} // extern "C"
