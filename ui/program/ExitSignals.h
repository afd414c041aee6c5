// The termination signals (SIGTERM, SIGINT, SIGHUP) turned into a notice on
// the main thread, so that a logout, a shut-down, a service manager or
// Ctrl+C ends the program as "Выход" does instead of killing it.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <csignal>

class QSocketNotifier;

namespace korvane {

// While an object lives, the three signals no longer end the process: the
// handler only writes the signal's number into a pipe (all it may do), and
// the main thread's event loop reads it and emits Received. A signal that
// is ignored when the object is made (the program started under nohup, or
// as a shell's background job) stays ignored. One object at a time; the
// signals' former handling comes back when it goes.
class ExitSignals : public QObject {
    Q_OBJECT

public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    // "SIGTERM", "SIGINT", "SIGHUP".
    static QString Name(int signal);

signals:
    void Received(int signal);

private:
    void ReadPipe();

    std::array<struct sigaction, 3> former_{};
    int readEnd_ = -1;
    int writeEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace korvane
