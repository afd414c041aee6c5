// The termination signals as notices on the main thread, through a pipe.
#include "ui/program/ExitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr std::array<int, 3> HandledSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe's writing end for the handler: set before the handlers are
// installed and cleared after they are removed.
volatile sig_atomic_t handlerPipe = -1;

extern "C" void OnExitSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a notice that is still to be read.
    [[maybe_unused]] const ssize_t written = ::write(handlerPipe, &number, 1);
    errno = saved;
}

} // namespace

ExitSignals::ExitSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default effect
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    handlerPipe = writeEnd_;
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ExitSignals::ReadPipe);
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < HandledSignals.size(); ++i) {
        // One the program was started with ignored (nohup's SIGHUP, a
        // shell's background job's SIGINT) stays ignored.
        ::sigaction(HandledSignals[i], nullptr, &former_[i]);
        if ((former_[i].sa_flags & SA_SIGINFO) || former_[i].sa_handler != SIG_IGN)
            ::sigaction(HandledSignals[i], &action, nullptr);
    }
}

ExitSignals::~ExitSignals()
{
    if (readEnd_ < 0)
        return;
    for (std::size_t i = 0; i < HandledSignals.size(); ++i)
        ::sigaction(HandledSignals[i], &former_[i], nullptr);
    handlerPipe = -1;
    ::close(writeEnd_);
    ::close(readEnd_);
}

QString ExitSignals::Name(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(signal);
    }
}

void ExitSignals::ReadPipe()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = ::read(readEnd_, numbers, sizeof numbers);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            emit Received(numbers[i]);
    }
}

} // namespace korvane
