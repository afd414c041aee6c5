// The safe write of one telegram-sized file against the size of its folder:
// an outgoing folder keeps every telegram sent (as .TRS), so it grows to
// tens of thousands of files, and every done mark, blocked mark, editor
// save and INI write there is one safe write. BM_SafeWrite/files:N rewrites
// one file of 300 bytes in a folder that holds N other files; its time
// should not depend on N. The folder lies in the temporary folder: TMPDIR
// chooses the disk.
//
// Measured (8 cores, ext4 on a virtual disk, other builds on the machine,
// load average 4.8-6.2), real time per write, median of 7 repetitions, two
// rounds each, "before" and "after" run in turn; "before": every write
// listed its folder for the leftovers of its file (7f18018); "after": the
// folder is looked through once a run:
//
//                      before              after
//   files:0            2.16 / 2.08 ms      0.97 / 1.74 ms
//   files:100          2.25 / 2.33 ms      1.86 / 1.65 ms
//   files:20000        17.0 / 14.9 ms      0.86 / 1.02 ms
//
// (processor time per write at 20 000 files: before 14-16 ms, after
// 0.3-0.7 ms.) The write in a large folder now costs what it does in an
// empty one; on this file system it is even a little cheaper: in a
// small folder the creation of the new file (open with O_CREAT) itself
// takes about a millisecond, as strace -T shows, before and after alike.

#include "platform/SafeFileWriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace korvane;

namespace {

void BM_SafeWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const int files = static_cast<int>(state.range(0));
    for (int i = 1; i <= files; ++i) {
        QFile sent(dir.filePath(QStringLiteral("TEL%1.TRS").arg(i, 5, 10, QLatin1Char('0'))));
        if (!sent.open(QIODevice::WriteOnly) || sent.write("|*111\r\nSENT\r\n") < 0) {
            state.SkipWithError("the folder could not be filled");
            return;
        }
    }
    // The filling forced to the disk first, so that the writes measured do
    // not pay for it; and the run's first write into the folder (which
    // clears what earlier runs left there) made before the measure.
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::syncfs(folder) != 0) {
        state.SkipWithError("the folder could not be forced to the disk");
        return;
    }
    ::close(folder);
    const QString path = dir.filePath(QStringLiteral("TEL99999.TLG"));
    const QByteArray body(300, 'T');
    if (!WriteFileSafely(path, body)) {
        state.SkipWithError("a write failed");
        return;
    }
    for (auto _ : state) {
        if (!WriteFileSafely(path, body)) {
            state.SkipWithError("a write failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SafeWrite)->ArgName("files")->Arg(0)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
