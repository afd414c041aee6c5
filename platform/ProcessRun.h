#pragma once

// A process as the names of the files it writes tell it: its id and its
// run, a stamp of when it started (in this boot of the system). An id alone
// does not name a process: once a process ends, a later one may get its id.
// The id and the run together name one process, so that another process
// can tell from a file's name whether its writer still runs.

#include <QByteArray>
#include <QByteArrayView>

namespace korvane {

// This process as "<pid>-<run>", <run> eight hex digits. A child made by
// fork is a process of its own and gets its own.
QByteArray ThisProcessRunTag();

// The process named by Pid and Run (as ThisProcessRunTag gives them) is
// still there: a process with that id exists, has not ended (a zombie
// waiting to be reaped has), and started when Run says. When the system
// does not tell (a process of another user hidden from this one), it
// counts as there.
bool ProcessRunIsAlive(QByteArrayView pid, QByteArrayView run);

} // namespace korvane
