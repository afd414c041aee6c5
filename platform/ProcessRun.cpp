#include "platform/ProcessRun.h"

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace korvane {

namespace {

// The whole of a small file of /proc; nothing when it cannot be read.
std::optional<QByteArray> readProcFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray text(4096, '\0');
    qsizetype size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text.data() + size, static_cast<size_t>(text.size() - size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += n;
        if (size == text.size())
            text.resize(size * 2);
    }
    ::close(fd);
    text.truncate(size);
    return text;
}

// What the system tells of a process (Pid: its id, or "self"): the letter
// of its state and when it started, in clock ticks since the boot.
struct ProcessStat {
    char state = 0;
    QByteArray startTime;
};

std::optional<ProcessStat> statOf(const QByteArray& pid)
{
    const std::optional<QByteArray> text = readProcFile("/proc/" + pid + "/stat");
    if (!text)
        return std::nullopt;
    // "<pid> (<name>) <state> <ppid> ...": the name may hold blanks and
    // brackets, so the fields are counted from the last ')'; the state is
    // the third field and the start time the twenty-second.
    const qsizetype close = text->lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text->mid(close + 2).split(' ');
    constexpr qsizetype StateField = 0;
    constexpr qsizetype StartTimeField = 22 - 3;
    if (fields.size() <= StartTimeField || fields[StateField].size() != 1)
        return std::nullopt;
    return ProcessStat{fields[StateField][0], fields[StartTimeField]};
}

// This boot of the system, so that a start time of an earlier boot does
// not pass for one of this boot.
const QByteArray& bootId()
{
    static const QByteArray id =
        readProcFile("/proc/sys/kernel/random/boot_id").value_or(QByteArray()).trimmed();
    return id;
}

// The run of a process that started at StartTime (in this boot).
quint32 runOf(const QByteArray& startTime)
{
    const QByteArray digest =
        QCryptographicHash::hash(bootId() + ' ' + startTime, QCryptographicHash::Md5);
    return (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16) | (quint32(quint8(digest[2])) << 8)
           | quint32(quint8(digest[3]));
}

QByteArray runText(quint32 run)
{
    return QByteArray::number(run, 16).rightJustified(8, '0');
}

} // namespace

QByteArray ThisProcessRunTag()
{
    // The tag of the process that made it, id in the high half and run in
    // the low: a child made by fork sees another id and makes its own.
    static std::atomic<quint64> kept{0};
    const auto pid = static_cast<quint32>(::getpid());
    quint64 tag = kept.load(std::memory_order_acquire);
    if (quint32(tag >> 32) != pid) {
        const std::optional<ProcessStat> self = statOf("self");
        // Without the system's word on the start, a number drawn once.
        const quint32 run = self ? runOf(self->startTime) : QRandomGenerator::system()->generate();
        const quint64 made = (quint64(pid) << 32) | run;
        // Two threads making it at once agree on the first one kept.
        if (kept.compare_exchange_strong(tag, made, std::memory_order_acq_rel) || quint32(tag >> 32) != pid)
            tag = made;
    }
    return QByteArray::number(pid) + '-' + runText(quint32(tag));
}

bool ProcessRunIsAlive(QByteArrayView pid, QByteArrayView run)
{
    bool isNumber = false;
    const qlonglong id = pid.toByteArray().toLongLong(&isNumber);
    if (!isNumber || id <= 0 || id > std::numeric_limits<pid_t>::max())
        return false; // no process ever had that id
    const auto gone = [id] { return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH; };
    if (gone())
        return false;
    const std::optional<ProcessStat> stat = statOf(QByteArray::number(id));
    if (!stat)
        return !gone(); // ended meanwhile, or hidden from this process
    if (stat->state == 'Z' || stat->state == 'X' || stat->state == 'x')
        return false; // ended, not yet reaped
    return runText(runOf(stat->startTime)) == run;
}

} // namespace korvane
