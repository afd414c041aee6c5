#include "engine/DiskThread.h"

#include <exception>
#include <utility>

namespace korvane {

DiskThread::DiskThread() : thread_([this] { Loop(); }) {}

DiskThread::~DiskThread()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void DiskThread::Post(Job job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++posted_;
    }
    wake_.notify_one();
}

void DiskThread::Drain()
{
    std::unique_lock lock(mutex_);
    const std::uint64_t until = posted_;
    drained_.wait(lock, [&] { return done_ >= until; });
}

std::uint64_t DiskThread::Done() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

void DiskThread::Loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return; // stopping, and everything posted is done
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A job reports its own failures; one that escapes ends only itself.
        }
        job = nullptr; // what it held goes on this thread, before the count says it ran
        lock.lock();
        ++done_;
        drained_.notify_all();
    }
}

} // namespace korvane
