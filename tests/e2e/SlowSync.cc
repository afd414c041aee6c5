// A slow disk for whole-program runs: preloaded into the program, it makes
// every fsync and fdatasync wait KORVANE_TEST_SYNC_DELAY_MS milliseconds
// before the system's own, so that the program's disk thread falls behind.
// While the file named by KORVANE_TEST_SYNC_DELAY_FILE exists, the number
// it holds is the wait instead, looked at again while a forced write waits
// (a test makes the disk hang, then slow, at moments of its choice); with KORVANE_TEST_SYNC_ONLY set, only the forced
// writes of files whose path contains that text (or one of several,
// separated by ':') wait.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long DelayFromFile(const char* path, long otherwise)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return otherwise;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 ? std::strtol(text, nullptr, 10) : otherwise;
}

bool Concerned(int fd)
{
    const char* only = std::getenv("KORVANE_TEST_SYNC_ONLY");
    if (!only || !*only)
        return true;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    // Several texts are separated by ':'.
    for (const char* text = only; *text;) {
        const char* end = std::strchr(text, ':');
        const std::size_t length = end ? std::size_t(end - text) : std::strlen(text);
        for (const char* at = path; length > 0 && *at; ++at)
            if (std::strncmp(at, text, length) == 0)
                return true;
        if (!end)
            break;
        text = end + 1;
    }
    return false;
}

long Delay()
{
    const char* text = std::getenv("KORVANE_TEST_SYNC_DELAY_MS");
    const long ms = text ? std::strtol(text, nullptr, 10) : 0;
    const char* file = std::getenv("KORVANE_TEST_SYNC_DELAY_FILE");
    return file ? DelayFromFile(file, ms) : ms;
}

long MsSince(const timespec& then)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

// The wait is looked at again every 100 ms: a forced write held for long
// ends once the delay file names a shorter wait than it has had.
void WaitForTheDisk(int fd)
{
    if (Delay() <= 0 || !Concerned(fd))
        return;
    timespec begun{};
    clock_gettime(CLOCK_MONOTONIC, &begun);
    for (;;) {
        const long left = Delay() - MsSince(begun);
        if (left <= 0)
            return;
        const long ms = left < 100 ? left : 100;
        timespec delay{ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&delay, &delay) != 0) {
        }
    }
}

using SyncCall = int (*)(int);

SyncCall Next(const char* name)
{
    return reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const SyncCall real = Next("fsync");
    WaitForTheDisk(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const SyncCall real = Next("fdatasync");
    WaitForTheDisk(fd);
    return real(fd);
}
