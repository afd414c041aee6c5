#pragma once

// A channel's rewrite of one telegram held on the disk thread between its
// reading and its rename, so that a test can act on the telegram in that
// window.

#include "engine/DiskThread.h"
#include "tests/fakes/TestFiles.h"

#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

namespace korvane::test {

// The disk thread's first rewrite of one telegram waits, its reading done,
// until it is let go; a rewrite of it on any other thread lets it go and
// goes on only once that rewrite is on disk (or after a while). Another
// disk step of a file (an "append") can be held the same way.
class HeldRewrite {
public:
    HeldRewrite(DiskThread& disk, QString path, const char* step = "replace")
        : disk_(disk), path_(std::move(path)), step_(step)
    {
    }
    ~HeldRewrite() { Release(); }

    bool Step(const char* step, const QString& path)
    {
        if (std::strcmp(step, step_) != 0 || path != path_)
            return true;
        std::unique_lock lock(m_);
        if (disk_.OnThread()) {
            if (std::exchange(heldOnce_, true))
                return true;
            held_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::minutes(1), [&] { return released_; });
            held_ = false;
            return true;
        }
        if (!heldOnce_)
            return true;
        const QByteArray before = ReadFileBytes(path);
        released_ = true;
        changed_.notify_all();
        lock.unlock();
        const QDeadlineTimer deadline(30000);
        while (ReadFileBytes(path) == before && !deadline.hasExpired())
            QThread::msleep(1);
        return true;
    }
    bool WaitUntilHeld()
    {
        std::unique_lock lock(m_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_; });
    }
    bool Held()
    {
        std::lock_guard lock(m_);
        return held_;
    }
    void Release()
    {
        std::lock_guard lock(m_);
        released_ = true;
        changed_.notify_all();
    }

private:
    DiskThread& disk_;
    const QString path_;
    const char* const step_;
    std::mutex m_;
    std::condition_variable changed_;
    bool heldOnce_ = false;
    bool held_ = false;
    bool released_ = false;
};

} // namespace korvane::test
