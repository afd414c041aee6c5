/*
 * Keeps, on the main thread, a mirror of a channel's pending file work and queues every change and
 * disk round to the thread that owns the real PendingFileWork in Shared. Each queued job that
 * reports pushes a closure onto Shared::ended under its mutex. TakeLoaded and TakeRounds apply
 * those closures on the main thread through TakeEnded, in the order they ended. items_ is updated
 * at once by Add, but an item leaves it only when a round reports it done. Run skips a round when
 * one already waiting covers it.
 */
#include "engine/ChannelFileWork.h"

#include "engine/DiskThread.h"
#include "engine/WaitingWork.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace korvane {

namespace {

// Serials of the items read from the work file, apart from those the main thread gives.
constexpr std::uint64_t LoadedSerials = std::uint64_t(1) << 62;

} // namespace

// Shared is held by the object and by every posted job through its shared_ptr, so queued jobs
// still run after the object is destroyed.
struct ChannelFileWork::Shared {
    Shared(QString file, DiskStepHook hook) : work(std::move(file), std::move(hook)) {}

    PendingFileWork work; // the disk steps' side only

    std::mutex mutex; // guards what follows
    // Increased by Run on the main thread and decreased by the disk job as it begins, under the
    // same mutex.
    int roundsWaiting = 0; // rounds queued and not begun yet
    // What ended, for the main thread, in order.
    std::deque<std::function<void(ChannelFileWork&)>> ended;

    // Called on the disk thread; the closure runs later on the main thread in TakeEnded.
    void End(std::function<void(ChannelFileWork&)> what)
    {
        std::lock_guard lock(mutex);
        ended.push_back(std::move(what));
    }
};

ChannelFileWork::ChannelFileWork(QString file, DiskStepHook hook, DiskThread* disk)
    : file_(file), disk_(disk), shared_(std::make_shared<Shared>(std::move(file), std::move(hook)))
{
}

// What is still queued finishes on the disk thread, which keeps the work
// alive for it; what it reports back is not waited for.
ChannelFileWork::~ChannelFileWork() = default;

// Every reporting job calls End exactly once, which balances the increment through TakeEnded's
// decrement. Without a disk thread the job runs inline, so its report is already waiting when
// Queue returns.
void ChannelFileWork::Queue(std::function<void(Shared&)> job, bool reports)
{
    if (reports)
        ++queued_;
    if (!disk_) {
        job(*shared_);
        return;
    }
    disk_->Post([shared = shared_, job = std::move(job)] { job(*shared); });
}

void ChannelFileWork::Load(int noiseLength)
{
    Queue([noiseLength](Shared& s) {
        Loaded loaded;
        loaded.found = s.work.Load();
        loaded.damage = s.work.LoadDamage();
        loaded.cut = s.work.Connection();
        loaded.read.assign(s.work.Items().begin(), s.work.Items().end());
        if (loaded.found)
            loaded.cutFinished = s.work.FinishCutConnection(noiseLength);
        s.work.Number(LoadedSerials);
        // Loaded items are inserted ahead of items_ when taken; their serials come from the range
        // above 2^62, apart from those Add gives, so Forget cannot confuse the two.
        loaded.items.assign(s.work.Items().begin(), s.work.Items().end());
        s.End([loaded = std::move(loaded)](ChannelFileWork& w) mutable {
            // Read before anything the main thread added since.
            w.items_.insert(w.items_.begin(), loaded.items.begin(), loaded.items.end());
            w.loaded_ = std::move(loaded);
        });
    }, true);
    dirty_ = true; // a cut connection's end, a damaged file's contents: written by the next round
}

std::optional<ChannelFileWork::Loaded> ChannelFileWork::TakeLoaded()
{
    TakeEnded();
    return std::exchange(loaded_, std::nullopt);
}

void ChannelFileWork::Add(FileWorkItem item)
{
    // The serial is given here, before queuing, so a later done report can find the same item in
    // items_.
    item.serial = nextSerial_++;
    items_.push_back(item);
    dirty_ = true;
    Queue([item = std::move(item)](Shared& s) mutable { s.work.Add(std::move(item)); }, false);
}

void ChannelFileWork::SetConnection(const ConnectionInProgress& c)
{
    // An unchanged connection queues nothing; the path is compared only when the id is non-empty.
    if (c.id == connection_.id && c.part == connection_.part && c.header == connection_.header
        && c.crashPath == connection_.crashPath && c.journalLine == connection_.journalLine
        && (c.id.isEmpty() || c.path == connection_.path))
        return;
    connection_ = c;
    dirty_ = true;
    Queue([c](Shared& s) { s.work.SetConnection(c); }, false);
}

void ChannelFileWork::Run(std::uint64_t now, int retryMs, const QString& only)
{
    if (!dirty_ && !saveFailed_ && items_.empty())
        return; // nothing to write, nothing waiting
    {
        std::lock_guard lock(shared_->mutex);
        // A round queued after the last change and not begun yet does this one's work.
        if (!dirty_ && shared_->roundsWaiting > 0 && (lastOnly_.isEmpty() || lastOnly_ == only))
            return;
        ++shared_->roundsWaiting;
    }
    lastOnly_ = only;
    dirty_ = false;
    Queue([now, retryMs, only](Shared& s) {
        {
            std::lock_guard lock(s.mutex);
            --s.roundsWaiting;
        }
        Round round;
        PendingFileWork::Outcome outcome;
        // The callbacks capture round by reference; s.work.Run calls them before the round is
        // moved into the report.
        outcome.done = [&](const FileWorkItem& i) { round.done.push_back(i); };
        outcome.failed = [&](const FileWorkItem& i, const QString& why) { round.failed.emplace_back(i, why); };
        s.work.Run(now, outcome, retryMs, only);
        round.saved = s.work.Save(&round.saveError);
        const bool changed = s.work.Changed();
        s.End([round = std::move(round), changed](ChannelFileWork& w) mutable {
            for (const FileWorkItem& i : round.done)
                w.Forget(i.serial);
            // Work still changed after the save counts as a failed save, so Changed stays true and
            // the next Run queues another round.
            w.saveFailed_ = !round.saved || changed;
            w.rounds_.push_back(std::move(round));
        });
    }, true);
}

// Then receives Job's result when the report is taken; an empty Then is skipped.
void ChannelFileWork::Post(std::function<QString()> job, std::function<void(const QString&)> then)
{
    Queue([job = std::move(job), then = std::move(then)](Shared& s) mutable {
        QString result = job();
        s.End([then = std::move(then), result](ChannelFileWork&) {
            if (then)
                then(result);
        });
    }, true);
}

std::vector<ChannelFileWork::Round> ChannelFileWork::TakeRounds()
{
    TakeEnded();
    return std::exchange(rounds_, {});
}

void ChannelFileWork::TakeEnded()
{
    std::deque<std::function<void(ChannelFileWork&)>> ended;
    {
        std::lock_guard lock(shared_->mutex);
        // Swapped out under the lock, so the reports run without holding the mutex that the disk
        // thread needs.
        ended.swap(shared_->ended);
    }
    for (auto& what : ended) {
        --queued_;
        what(*this);
    }
}

// Removes the first item with this serial; an unknown serial is ignored.
void ChannelFileWork::Forget(std::uint64_t serial)
{
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const FileWorkItem& i) { return i.serial == serial; });
    if (it != items_.end())
        items_.erase(it);
}

bool ChannelFileWork::Changed() const
{
    return dirty_ || saveFailed_ || queued_ > 0;
}

// Like the queries below it, this answers from items_ alone, without waiting for the disk thread.
bool ChannelFileWork::Waiting(std::uint32_t doneBit) const
{
    return waiting::DoneBit(items_, doneBit);
}

bool ChannelFileWork::MarkWaiting(const QString& telegram) const
{
    return waiting::Mark(items_, telegram);
}

bool ChannelFileWork::SettingWaiting(const QString& path, const QString& section, const QString& key) const
{
    return waiting::Setting(items_, path, section, key);
}

bool ChannelFileWork::FileWaiting(const QString& path) const
{
    return waiting::File(items_, path);
}

bool ChannelFileWork::ConnectionWaiting(const QString& connection) const
{
    return waiting::Connection(items_, connection);
}

} // namespace korvane
