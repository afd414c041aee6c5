/*
 * Tests how TAutoPrintForm prints telegram files. In raw mode (DOSPrintMode 1) the file's bytes go
 * to the port path named by KORVANE_LPT1, here a file in a temporary folder, once per copy, with
 * an optional init string and left margin. In printer mode (0) the text goes through the QPrinter
 * that SetPrinterSource supplies, here a PDF read back with pdftotext and pdfinfo. PrintFile can
 * return while the output is still under way, so tests poll PrintProgress until it reports Printed
 * or Failed and gives its error text. Log lines come back through SetLogWriter.
 */
#include "platform/CodePages.h"
#include "protocols/DriverModes.h"
#include "support/FileError.h"
#include "tests/fakes/TestFiles.h"
#include "ui/telegrams/txAutoPrint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

// A telegram file in the OEM code page, and a stand-in for the printer port.
class AutoPrintTest : public ::testing::Test {
protected:
    // The port file does not exist yet, so its absence later shows the port was never opened. The
    // defaults are one copy in raw mode.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        device = dir.filePath(QStringLiteral("lpt1"));
        qputenv("KORVANE_LPT1", device.toLocal8Bit());
        form.SetLogWriter([this](const QString& l) { log << l; });
        modes.DOSPrintMode = 1;
        modes.CopyCntr = 1;
    }
    // The variable is removed so that later tests do not inherit this test's port path.
    void TearDown() override { qunsetenv("KORVANE_LPT1"); }

    // Always writes TLG00007.REC, replacing any earlier content. EXPECT is used here because
    // gtest's ASSERT macros can return only from void functions.
    QString WriteFile(const QByteArray& bytes)
    {
        const QString name = dir.filePath(QStringLiteral("TLG00007.REC"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }
    QByteArray DeviceBytes() const
    {
        return korvane::test::ReadFileBytes(device);
    }
    // Waits (up to a minute, for a test gone wrong) until the printout has left the port.
    static TelegramPrinter::Progress Outcome(const TAutoPrintForm& printer, QString& error)
    {
        // Polls every 5 ms and stops once the state leaves Printing; after 60000 ms it returns
        // Printing, and the caller's check then fails.
        QElapsedTimer waited;
        waited.start();
        TelegramPrinter::Progress p = printer.PrintProgress(error);
        while (p == TelegramPrinter::Progress::Printing && waited.elapsed() < 60000) {
            QThread::msleep(5);
            p = printer.PrintProgress(error);
        }
        return p;
    }
    // For success paths: also requires an empty error text.
    TelegramPrinter::Progress Outcome()
    {
        QString error;
        const TelegramPrinter::Progress p = Outcome(form, error);
        EXPECT_EQ(error, QString());
        return p;
    }

    QTemporaryDir dir;
    QString device;
    // modes is declared before form, so it is built before form's initializer takes it.
    TDriverModes modes{};
    TAutoPrintForm form{modes};
    QStringList log;
};

// "ЗК" in CP866 is 0x87 0x8A: the bytes reach the printer port as stored.
const QByteArray Telegram("ZCZC 12\r\n\x87\x8A TEXT\r\nNNNN\r\n");

// Expected per copy: the init string exactly as typed (the backslash sequence is not turned into a
// byte) plus CRLF, then each line indented by four spaces. The whole block is sent twice, and a
// single log line gives the copy count of 2.
TEST_F(AutoPrintTest, RawCopiesRepeatTheInitStringAndTheMarginAndKeepTheBytes)
{
    modes.CopyCntr = 2;
    modes.LeftMargin = 4;
    modes.InitPrnStr.setText(QStringLiteral("\\x1B@ INIT"));
    const QString file = WriteFile(Telegram);

    form.PrintFile(file);
    EXPECT_EQ(Outcome(), TelegramPrinter::Progress::Printed);

    const QByteArray copy = QByteArray("\\x1B@ INIT\r\n") + "    ZCZC 12\r\n" + "    \x87\x8A TEXT\r\n" +
                            "    NNNN\r\n";
    EXPECT_EQ(DeviceBytes(), copy + copy);
    EXPECT_EQ(log, QStringList{QStringLiteral("Выполняется печать файла: %1 (Копий: 2)").arg(file)});
}

// A negative margin adds no spaces. The LF between the lines becomes CRLF, and the last line gets
// a CRLF even though the file has none.
TEST_F(AutoPrintTest, WithoutInitStringOrMarginOnlyTheLinesAreSent)
{
    modes.LeftMargin = -3;
    form.PrintFile(WriteFile("A\nB"));
    EXPECT_EQ(Outcome(), TelegramPrinter::Progress::Printed);
    EXPECT_EQ(DeviceBytes(), QByteArray("A\r\nB\r\n"));
}

// An empty file still ends as Printed, but the port is never opened and nothing is logged.
TEST_F(AutoPrintTest, AnEmptyFilePrintsAndLogsNothing)
{
    form.PrintFile(WriteFile(QByteArray()));
    EXPECT_EQ(Outcome(), TelegramPrinter::Progress::Printed);
    EXPECT_FALSE(QFile::exists(device));
    EXPECT_TRUE(log.isEmpty());
}

// With zero copies the log line is still written, showing a count of 0, but the port is never
// opened.
TEST_F(AutoPrintTest, NoCopiesLogsTheCountAndPrintsNothing)
{
    modes.CopyCntr = 0;
    const QString file = WriteFile(Telegram);
    form.PrintFile(file);
    EXPECT_EQ(Outcome(), TelegramPrinter::Progress::Printed);
    EXPECT_FALSE(QFile::exists(device));
    EXPECT_EQ(log, QStringList{QStringLiteral("Выполняется печать файла: %1 (Копий: 0)").arg(file)});
}

// A failure to open is not thrown: the log line is already out, and the failure arrives through
// Progress::Failed with the path in the error text.
TEST_F(AutoPrintTest, APrinterPortThatCannotBeOpenedFailsAfterTheLogLine)
{
    const QString missing = dir.filePath(QStringLiteral("no/such/lp0"));
    qputenv("KORVANE_LPT1", missing.toLocal8Bit());
    form.PrintFile(WriteFile(Telegram));
    EXPECT_EQ(log.size(), 1);
    QString error;
    EXPECT_EQ(Outcome(form, error), TelegramPrinter::Progress::Failed);
    EXPECT_EQ(error, QStringLiteral("Ошибка открытия файла ") + missing);
}

// A port that blocks (a FIFO nobody reads, a printer that is offline)
// never holds up the main thread: the printout fails, at once or at the
// port's deadline, and nothing waits for ever.
TEST_F(AutoPrintTest, APortThatBlocksFailsWithoutHoldingUpTheCaller)
{
    // A FIFO takes the port's place. With no reader, a non-blocking open for writing fails at
    // once. A reader that never reads lets the open succeed but lets the pipe fill, so the 5000 ms
    // deadline has to end the printout.
    ASSERT_EQ(::mkfifo(QFile::encodeName(device).constData(), 0600), 0);
    struct Case {
        const char* name;
        bool reader; // opened, never read: the pipe fills
        QString error;
    };
    const Case cases[] = {
        {"nobody reads", false, QStringLiteral("Ошибка открытия файла ") + device},
        {"a reader that takes nothing", true, QStringLiteral("Принтер %1 не принимает данные 5 с").arg(device)},
    };
    modes.CopyCntr = 3;
    // 20000 lines of 30 bytes give 600000 bytes per copy, three copies in all, far more than a
    // pipe buffers, so the writes must stall.
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += "ZCZC LINE OF A LONG TELEGRAM\r\n";
    const QString file = WriteFile(big);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // O_NONBLOCK lets the reader's open return without waiting for a writer; the reader is
        // closed at the end of its case.
        const int reader = c.reader ? ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK) : -1;
        // The deadline is ten times what a busy machine takes to hand the
        // printout over: a call that waited for the device would return
        // with it ended.
        TAutoPrintForm printer(modes, nullptr, std::chrono::milliseconds(5000));
        printer.SetLogWriter([](const QString&) {});
        QElapsedTimer took;
        took.start();
        printer.PrintFile(file);
        EXPECT_LT(took.elapsed(), 5000);
        QString error;
        if (c.reader) {
            // Straight after PrintFile the stalled printout is still Printing, so the write goes
            // on without the caller.
            EXPECT_EQ(printer.PrintProgress(error), TelegramPrinter::Progress::Printing);
        }
        EXPECT_EQ(Outcome(printer, error), TelegramPrinter::Progress::Failed);
        EXPECT_EQ(error, c.error);
        if (reader >= 0)
            ::close(reader);
    }
}

// A missing file makes PrintFile throw FileError synchronously, before any log line or any opening
// of the port.
TEST_F(AutoPrintTest, AMissingFileRaisesBeforeAnythingIsLoggedOrPrinted)
{
    EXPECT_THROW(form.PrintFile(dir.filePath(QStringLiteral("TLG99999.REC"))), FileError);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(QFile::exists(device));
}

// In printer mode no Outcome polling is needed: the PDF is checked straight after PrintFile. The
// CP866 bytes must come out as "ЗК", and pdfinfo's output must contain the file path. The test
// needs pdftotext and pdfinfo installed.
TEST_F(AutoPrintTest, ThePrinterPathPrintsTheConvertedTextUnderTheFileName)
{
    modes.DOSPrintMode = 0;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    form.SetPrinterSource([&] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        return p;
    });
    const QString file = WriteFile(Telegram);

    form.PrintFile(file);

    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("ZCZC 12"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("ЗК TEXT"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("NNNN"))) << printed.toStdString();
    EXPECT_FALSE(QFile::exists(device));

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(file));
}

} // namespace
} // namespace korvane
