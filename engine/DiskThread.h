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
#include <memory>
#include <mutex>
#include <thread>

namespace korvane {

class DiskThread {
public:
    using Job = std::function<void()>;

    DiskThread();
    // Does all the work posted before, then ends the thread: what was
    // accepted is written before the program ends. After Stop: ends the
    // thread without the work still queued; a job still running then (a
    // disk that does not answer) is left to end by itself, or with the
    // process.
    ~DiskThread();
    DiskThread(const DiskThread&) = delete;
    DiskThread& operator=(const DiskThread&) = delete;

    // Any thread. A job must catch what it throws: one that escapes is
    // dropped, and the next job runs.
    void Post(Job job);
    // Waits until every job posted before this call has run (tests, and
    // the end of the program; never the file tick).
    void Drain();
    // The jobs run so far, and begun so far (a job that runs counts in
    // the second only).
    std::uint64_t Done() const;
    std::uint64_t Begun() const;
    bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // No job begins from now on: those queued and those posted later are
    // dropped unrun (the program ends without them). Never waits.
    void Stop();
    // No job runs now: after Stop, nothing more touches the disk.
    bool Idle() const;

private:
    // What the thread shares with its owner; the thread keeps it alive for
    // a job that outlasts the owner (after Stop).
    struct State {
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable drained;
        std::deque<Job> jobs;
        std::uint64_t posted = 0;
        std::uint64_t done = 0;
        std::uint64_t begun = 0;
        bool running = false; // a job runs
        bool stopping = false;
        bool dropping = false; // Stop: no job begins
    };
    static void Loop(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_; // last: started once the rest stands
};

} // namespace korvane
