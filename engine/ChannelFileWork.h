#pragma once

// The main thread's side of a channel's pending file work. The work itself
// (PendingFileWork: its items, its file, its disk steps) belongs to the
// disk thread: every change of it and every round of its disk steps is
// queued there in the order the file tick asks for them, and what a round
// did comes back as a Round that a later file tick takes (TakeRounds). The
// main thread never waits for a round; it keeps its own list of the items
// still waiting, from which an item leaves only once the disk thread has
// reported it done, so that what the file tick asks of the work (is a
// record, a mark, a journal line still waiting?) is answered at once and
// never says "done" before the item is on disk.
//
// Without a disk thread everything is done at once on the calling thread,
// and the round is there to take when Run returns.
//
// Main thread only (the disk thread touches only what the queued work holds).

#include "engine/DiskSteps.h"
#include "engine/PendingFileWork.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

class DiskThread;

class ChannelFileWork {
public:
    // File: where the work is kept. Hook: before every disk step. Disk:
    // where the steps run; null: on the calling thread.
    ChannelFileWork(QString file, DiskStepHook hook, DiskThread* disk);
    ~ChannelFileWork();
    ChannelFileWork(const ChannelFileWork&) = delete;
    ChannelFileWork& operator=(const ChannelFileWork&) = delete;

    const QString& FileName() const { return file_; }

    // What a former run left, read by Load.
    struct Loaded {
        bool found = false;
        PendingFileWork::Damage damage;
        std::vector<FileWorkItem> read; // the items as read
        ConnectionInProgress cut;  // the connection a crash cut (an empty id: none)
        bool cutFinished = false;  // it was given its end (more than noise)
        std::vector<FileWorkItem> items; // the work now: what was read and the cut connection's end
    };
    // Reads what a former run left and gives a connection a crash cut its
    // end (a part of NoiseLength bytes or fewer is noise). The result comes
    // with TakeLoaded.
    void Load(int noiseLength);
    std::optional<Loaded> TakeLoaded();

    void Add(FileWorkItem item);
    void SetConnection(const ConnectionInProgress& c);
    // The connection in progress as last set (or read by Load).
    const ConnectionInProgress& Connection() const { return connection_; }

    // What one round of the disk steps did.
    struct Round {
        std::vector<FileWorkItem> done;
        std::vector<std::pair<FileWorkItem, QString>> failed; // with the message
        bool saved = true;      // the work's own file written (or nothing to write)
        QString saveError;
    };
    // Queues a round of PendingFileWork::Run and a save of the work; a round
    // queued and not yet begun already covers this one.
    void Run(std::uint64_t now, int retryMs, const QString& only = {});
    // The rounds ended since the last call, in order; their done items have
    // left Items.
    std::vector<Round> TakeRounds();

    // Other disk work of the channel, in order with the rounds: Job on the
    // disk thread, and Then (main thread, with what Job returned) when a
    // later TakeRounds is called.
    void Post(std::function<QString()> job, std::function<void(const QString&)> then);

    bool Empty() const { return items_.empty(); }
    const std::list<FileWorkItem>& Items() const { return items_; }
    // Something is not yet known to be on disk: work queued or under way,
    // a round or load whose end was not taken yet, or a save that failed.
    bool Changed() const;
    bool Waiting(std::uint32_t doneBit) const;
    bool MarkWaiting(const QString& telegram) const;
    bool SettingWaiting(const QString& path, const QString& section, const QString& key) const;
    bool FileWaiting(const QString& path) const;
    bool ConnectionWaiting(const QString& connection) const;

private:
    struct Shared;
    // Runs Job where the disk steps run; Reports: it ends with a report
    // (Shared::End) that TakeEnded takes.
    void Queue(std::function<void(Shared&)> job, bool reports);
    // The reports of what ended, applied in order.
    void TakeEnded();
    void Forget(std::uint64_t serial);

    QString file_;
    DiskThread* disk_;
    std::shared_ptr<Shared> shared_;
    std::list<FileWorkItem> items_;
    ConnectionInProgress connection_;
    std::uint64_t nextSerial_ = 1;
    int queued_ = 0;         // work queued whose report was not taken yet
    QString lastOnly_;       // the file the last round queued was for; empty: all
    bool dirty_ = false;     // changed since the last round was queued
    bool saveFailed_ = false; // the last round left the work's own file unwritten
    std::optional<Loaded> loaded_;
    std::vector<Round> rounds_;
};

} // namespace korvane
