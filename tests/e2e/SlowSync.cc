// A slow disk for whole-program runs: preloaded into the program, it makes
// every fsync and fdatasync wait KORVANE_TEST_SYNC_DELAY_MS milliseconds
// before the system's own, so that the program's disk thread falls behind.
// While the file named by KORVANE_TEST_SYNC_DELAY_FILE exists, the number
// it holds is the wait instead (a test makes the disk slow, or hang, from
// a moment of its choice); with KORVANE_TEST_SYNC_ONLY set, only the forced
// writes of files whose path contains that text wait.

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
    return std::strstr(path, only) != nullptr;
}

void WaitForTheDisk(int fd)
{
    const char* text = std::getenv("KORVANE_TEST_SYNC_DELAY_MS");
    long ms = text ? std::strtol(text, nullptr, 10) : 0;
    if (const char* file = std::getenv("KORVANE_TEST_SYNC_DELAY_FILE"))
        ms = DelayFromFile(file, ms);
    if (ms <= 0 || !Concerned(fd))
        return;
    timespec delay{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&delay, &delay) != 0) {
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
