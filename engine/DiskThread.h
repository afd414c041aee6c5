#pragma once

// The one thread of the program that does the channels' disk work: the
// steps of their pending file work (appends, safe rewrites, renames, each
// with its forced write) and their settings in the INI file. Work runs in
// the order it was posted, whoever posted it, so that the order of the
// disk steps that a crash's recovery rests on is the order the file tick
// asked for. The thread sleeps until there is work.
//
// Posting never waits for the disk: the main thread queues work and learns
// of its end from what the work itself hands back (ChannelFileWork).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace korvane {

class DiskThread {
public:
    using Job = std::function<void()>;

    DiskThread();
    // Does all the work posted before, then ends the thread: what was
    // accepted is written before the program ends.
    ~DiskThread();
    DiskThread(const DiskThread&) = delete;
    DiskThread& operator=(const DiskThread&) = delete;

    // Any thread. A job must catch what it throws: one that escapes is
    // dropped, and the next job runs.
    void Post(Job job);
    // Waits until every job posted before this call has run (tests, and
    // the end of the program; never the file tick).
    void Drain();
    // The jobs run so far.
    std::uint64_t Done() const;
    bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Loop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Job> jobs_;
    std::uint64_t posted_ = 0;
    std::uint64_t done_ = 0;
    bool stopping_ = false;
    std::thread thread_; // last: started once the rest stands
};

} // namespace korvane
