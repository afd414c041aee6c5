// A slow disk for whole-program runs: preloaded into the program, it makes
// every fsync and fdatasync wait KORVANE_TEST_SYNC_DELAY_MS milliseconds
// before the system's own, so that the program's disk thread falls behind.

#include <dlfcn.h>

#include <cstdlib>
#include <ctime>

namespace {

void WaitForTheDisk()
{
    const char* text = std::getenv("KORVANE_TEST_SYNC_DELAY_MS");
    const long ms = text ? std::strtol(text, nullptr, 10) : 0;
    if (ms <= 0)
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
    WaitForTheDisk();
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const SyncCall real = Next("fdatasync");
    WaitForTheDisk();
    return real(fd);
}
