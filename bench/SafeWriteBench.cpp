// The safe write of one telegram-sized file against the size of its folder:
// an outgoing folder keeps every telegram sent (as .TRS), so it grows to
// tens of thousands of files, and every done mark, blocked mark, editor
// save and INI write there is one safe write. BM_SafeWrite/files:N rewrites
// one file of 300 bytes in a folder that holds N other files; its time
// should not depend on N. The folder lies in the temporary folder: TMPDIR
// chooses the disk.
//
// Measured (8 cores, ext4 on a virtual disk, a machine busy with other
// builds, median of 5 repetitions, real time per write):
//
//                      before (every write lists its folder)   after
//   files:0            0.75 ms                                  0.63 ms
//   files:20000        16.4 ms                                  0.62 ms

#include "platform/SafeFileWriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
    const QString path = dir.filePath(QStringLiteral("TEL99999.TLG"));
    const QByteArray body(300, 'T');
    for (auto _ : state) {
        if (!WriteFileSafely(path, body)) {
            state.SkipWithError("a write failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SafeWrite)->ArgName("files")->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
