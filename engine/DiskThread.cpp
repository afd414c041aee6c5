#include "engine/DiskThread.h"

#include <exception>
#include <utility>

namespace korvane {

DiskThread::DiskThread() : thread_([state = state_] { Loop(state); }) {}

DiskThread::~DiskThread()
{
    bool detach = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        // Stopped with a job that does not end (a disk that hangs): the
        // program does not wait for it.
        detach = state_->dropping && state_->running;
    }
    state_->wake.notify_one();
    if (detach)
        thread_.detach();
    else
        thread_.join();
}

void DiskThread::Post(Job job)
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->dropping)
            return; // stopped: dropped unrun, what it held goes here
        state_->jobs.push_back(std::move(job));
        ++state_->posted;
    }
    state_->wake.notify_one();
}

void DiskThread::Drain()
{
    std::unique_lock lock(state_->mutex);
    const std::uint64_t until = state_->posted;
    state_->drained.wait(lock, [&] { return state_->done >= until || state_->dropping; });
}

std::uint64_t DiskThread::Done() const
{
    std::lock_guard lock(state_->mutex);
    return state_->done;
}

std::uint64_t DiskThread::Begun() const
{
    std::lock_guard lock(state_->mutex);
    return state_->begun;
}

void DiskThread::Stop()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->dropping = true;
        dropped.swap(state_->jobs);
    }
    state_->drained.notify_all();
    // What the dropped jobs held goes here, outside the lock.
}

bool DiskThread::Idle() const
{
    std::lock_guard lock(state_->mutex);
    return !state_->running && (state_->jobs.empty() || state_->dropping);
}

void DiskThread::Loop(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
        if (state->jobs.empty())
            return; // stopping, and everything posted is done (or dropped)
        Job job = std::move(state->jobs.front());
        state->jobs.pop_front();
        state->running = true;
        ++state->begun;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A job reports its own failures; one that escapes ends only itself.
        }
        job = nullptr; // what it held goes on this thread, before the count says it ran
        lock.lock();
        state->running = false;
        ++state->done;
        state->drained.notify_all();
    }
}

} // namespace korvane
