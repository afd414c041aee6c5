// A program in its last moments after a kill -9, held still: it holds the
// locks given (the program's lock file with its process id as first line,
// then any others, each locked with flock as the program holds them) while
// its main thread has ended and another thread lives on for the given
// milliseconds; then it ends and the system lets go of the locks.
//
//   e2e_ending_holder <milliseconds> <program lock file> [<lock file>...]

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void* LastThread(void* ms)
{
    const long wait = *static_cast<long*>(ms);
    timespec delay{wait / 1000, (wait % 1000) * 1000000L};
    while (nanosleep(&delay, &delay) != 0) {
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    static long ms = std::strtol(argv[1], nullptr, 10);
    for (int i = 2; i < argc; ++i) {
        const int fd = ::open(argv[i], O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return 1;
        if (i == 2) {
            if (::ftruncate(fd, 0) != 0)
                return 1;
            char line[32];
            const int n = std::snprintf(line, sizeof line, "%d\n", static_cast<int>(::getpid()));
            if (::write(fd, line, static_cast<size_t>(n)) != n)
                return 1;
        }
    }
    pthread_t last;
    if (pthread_create(&last, nullptr, LastThread, &ms) != 0)
        return 1;
    // The main thread ends: the process shows as a zombie, its locks held.
    pthread_exit(nullptr);
}
