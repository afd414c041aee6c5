#include "platform/SafeFileWriter.h"

#include "platform/ProcessRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

QString reasonOf(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Every byte of Data written to Fd; false with errno set on a short write.
bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The folder of Path made durable after a rename in it; a failure here
// does not undo the rename, so it is not an error of the write.
void syncFolder(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Path with its chain of symbolic links followed to the name that is not a
// link (an existing file, or the name a dangling link points to). False
// with errno set when the chain is too long (a loop) or cannot be read.
bool resolveLinks(const QByteArray& path, QByteArray& resolved)
{
    constexpr int MaxLinks = 40; // as the kernel allows in one lookup
    resolved = path;
    for (int i = 0; i <= MaxLinks; ++i) {
        struct stat st {};
        if (::lstat(resolved.constData(), &st) != 0)
            return errno == ENOENT; // a name not there yet is written as it is
        if (!S_ISLNK(st.st_mode))
            return true;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(resolved.constData(), link.data(), static_cast<size_t>(link.size()));
        if (n < 0)
            return false;
        if (n >= link.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        link.truncate(n);
        if (!link.startsWith('/')) {
            const qsizetype slash = resolved.lastIndexOf('/');
            link.prepend(slash < 0 ? QByteArray() : resolved.left(slash + 1));
        }
        resolved = link;
    }
    errno = ELOOP;
    return false;
}

bool isHex(QStringView s)
{
    for (const QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return !s.isEmpty();
}

// A temporary's name taken apart: the name of the file it was to become,
// and the process that wrote it (empty for an earlier version's fixed
// name). False when Name is no temporary.
bool splitTemporary(const QString& name, QString& file, QString& tag)
{
    const QLatin1String suffix(SafeWriteSuffix);
    if (!name.endsWith(suffix) || name.size() == suffix.size())
        return false;
    const QString stem = name.chopped(suffix.size());
    const qsizetype dot = stem.lastIndexOf(u'.');
    const QStringList parts = stem.mid(dot + 1).split(u'-');
    const bool unique = dot > 0 && parts.size() == 3 && !parts[0].isEmpty()
                        && std::all_of(parts[0].begin(), parts[0].end(), [](QChar c) { return c.isDigit(); })
                        && parts[1].size() == 8 && isHex(parts[1]) && parts[2].size() == 8 && isHex(parts[2]);
    file = unique ? stem.left(dot) : stem;
    tag = unique ? parts[0] + u'-' + parts[1] : QString();
    return true;
}

// A new temporary beside Target for one write, opened for writing: created
// exclusively and never through a link, under a name of its own. -1 with
// errno set when it cannot be made.
int createTemporary(const QByteArray& target, mode_t mode, QByteArray& temp)
{
    const QByteArray prefix = target + '.' + ThisProcessRunTag() + '-';
    for (int tries = 0; tries < 100; ++tries) {
        temp = prefix + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0')
               + SafeWriteSuffix;
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Visit called with the name of every temporary in Folder (a name with the
// suffix that is no folder's), in the order the folder lists them. False
// when the folder cannot be listed.
template<typename Visit>
bool forEachTemporaryIn(const QString& folder, Visit visit)
{
    DIR* const dir = ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir)
        return false;
    const QByteArray suffix(SafeWriteSuffix);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (entry->d_type != DT_DIR && name.size() > suffix.size() && name.endsWith(suffix))
            visit(QFile::decodeName(name));
    }
    ::closedir(dir);
    return true;
}

bool removeLeftover(const QString& folder, const QString& name)
{
    return IsSafeWriteLeftover(name) && ::unlink(QFile::encodeName(QDir(folder).filePath(name)).constData()) == 0;
}

// The leftovers beside Name (a path, not followed if a link) removed: the
// earlier version's fixed temporary and those of processes gone.
bool removeLeftoversOf(const QByteArray& name)
{
    bool removed = ::unlink((name + SafeWriteSuffix).constData()) == 0;
    const QFileInfo info(QFile::decodeName(name));
    const QString folder = info.path();
    forEachTemporaryIn(folder, [&](const QString& entry) {
        QString file;
        QString tag;
        if (splitTemporary(entry, file, tag) && file == info.fileName())
            removed = removeLeftover(folder, entry) || removed;
    });
    return removed;
}

// The folders whose leftovers this process has cleared. Leftovers are what
// earlier runs left, so a folder is cleared once a run: by the start's
// cleaning of it or by the first write into it. A write after that never
// lists the folder, however many files it holds; what a process that still
// wrote there at that time leaves goes at the next run's clearing.
class ClearedFolders {
public:
    bool contains(const QString& folder) const
    {
        QMutexLocker lock(&mutex_);
        return folders_.contains(folder);
    }
    void add(const QString& folder)
    {
        QMutexLocker lock(&mutex_);
        folders_.insert(folder);
    }

private:
    mutable QMutex mutex_;
    QSet<QString> folders_;
};

ClearedFolders& clearedFolders()
{
    static ClearedFolders folders;
    return folders;
}

// Folder as ClearedFolders knows it: absolute and clean.
QString folderKey(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
}

// Every leftover in Folder removed, the folder known as cleared; the number
// removed, nothing when the folder cannot be listed.
std::optional<int> clearFolder(const QString& folder)
{
    int removed = 0;
    const bool listed = forEachTemporaryIn(folder, [&](const QString& name) {
        removed += removeLeftover(folder, name) ? 1 : 0;
    });
    if (!listed)
        return std::nullopt;
    clearedFolders().add(folderKey(folder));
    return removed;
}

} // namespace

bool IsSafeWriteLeftover(const QString& name)
{
    QString file;
    QString tag;
    if (!splitTemporary(name, file, tag))
        return false;
    if (tag.isEmpty())
        return true; // an earlier version's: no write uses the fixed name now
    const QByteArray writer = tag.toLatin1();
    if (writer == ThisProcessRunTag())
        return false;
    const qsizetype dash = writer.indexOf('-');
    return !ProcessRunIsAlive(QByteArrayView(writer).first(dash), QByteArrayView(writer).sliced(dash + 1));
}

bool WriteFileSafely(const QString& path, const QByteArray& data, QString* error)
{
    auto failWith = [&](int err) {
        if (error)
            *error = QStringLiteral("Ошибка записи файла %1: %2").arg(path, reasonOf(err));
        return false;
    };
    // A name that is a link keeps being the link: the new content replaces
    // the file it points to.
    QByteArray target;
    if (!resolveLinks(QFile::encodeName(path), target))
        return failWith(errno);
    QByteArray temp;
    auto fail = [&](int err) {
        ::unlink(temp.constData());
        return failWith(err);
    };

    // The new file keeps the old one's permission bits. A device, a FIFO or
    // a folder under the name is never replaced by a file.
    mode_t mode = 0666;
    struct stat old {};
    if (::stat(target.constData(), &old) == 0) {
        if (!S_ISREG(old.st_mode))
            return failWith(EEXIST);
        mode = old.st_mode & 07777;
    }

    // What a cut write of an earlier version left under the file's one
    // fixed name goes first, and what cut writes of earlier runs left in the
    // folder, once a run (a link included: unlink never follows one). The
    // temporary is a file of this write's own: no other write, of this
    // process or another, uses its name, nor removes it while its writer
    // runs.
    if (::unlink((target + SafeWriteSuffix).constData()) != 0 && errno != ENOENT)
        return failWith(errno);
    const QString folder = QFileInfo(QFile::decodeName(target)).path();
    if (!clearedFolders().contains(folderKey(folder)))
        clearFolder(folder);
    const int fd = createTemporary(target, mode, temp);
    if (fd < 0)
        return failWith(errno);
    if (!writeAll(fd, data.constData(), data.size()) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::close(fd) != 0)
        return fail(errno);
    if (::stat(target.constData(), &old) == 0)
        ::chmod(temp.constData(), old.st_mode & 07777);
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail(errno);
    syncFolder(QFile::decodeName(target));
    return true;
}

bool RemoveSafeWriteLeftover(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    bool removed = removeLeftoversOf(name);
    QByteArray target;
    if (resolveLinks(name, target) && target != name)
        removed = removeLeftoversOf(target) || removed;
    return removed;
}

int RemoveSafeWriteLeftovers(const QString& folder)
{
    return clearFolder(folder).value_or(0);
}

} // namespace korvane
