// "Выход" while the disk refuses the channel's writes: the operator is told
// what is not written and chooses to wait for the disk or to quit anyway.
// Waiting ends once the disk takes the work, which is then all there; a
// quit without it says so in the log and on the console, and the program
// ends with a status that is not 0.

#include "tests/e2e/Station3456CallsRig.h"
#include "tests/ui/ExitToItsEnd.h"

#include "platform/CodePages.h"

#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace korvane {
// The tests' parameter, the operator's answer, as its button says.
void PrintTo(MessageResult answer, std::ostream* os)
{
    *os << (answer == MessageResult::Yes ? "Yes" : answer == MessageResult::No ? "No" : "another answer");
}
} // namespace korvane

using namespace korvane;

namespace {

using korvane::test::FilesIn;
using korvane::test::ReadFile;

// Station 3456 calls and sends its telegram (as in ExitWhileConnectedTest);
// the disk fails from the moment the telegram is coming in.
// The parameter: the operator's answer to the question (Yes: wait).
class ExitWithDiskFailingTest : public korvane::test::Station3456CallsRig,
                                public ::testing::WithParamInterface<MessageResult> {
protected:
    void SetUp() override
    {
        Station3456CallsRig::SetUp();
        if (HasFatalFailure())
            return;
        diskStep = [this](const char*, const QString&) { return !failing.load(); };
    }

    std::atomic<bool> failing{false};
};

TEST_P(ExitWithDiskFailingTest, TheOperatorWaitsForTheDiskOrQuitsWithoutTheWork)
{
    if (QStringList missing; !korvane::test::AllElementsBuilt(missing))
        GTEST_SKIP() << "element classes not built yet: " << missing.join(QStringLiteral(", ")).toStdString();
    struct {
        MessageResult answer;
    } c{GetParam()};
    {
        Start();
        TMainForm& form = program->MainForm();
        ASSERT_NE(WaitForTheReception(), nullptr) << Log().toStdString();
        failing = true;

        box.shown.clear();
        // The demonstration folder asks to confirm the exit first.
        box.answers = {MessageResult::Yes, c.answer};
        // Waiting: the disk takes the writes again while the question is shown.
        box.whileShown = [&](const korvane::test::FakeMessageBox::Shown& shown) {
            if (shown.text.startsWith(QStringLiteral("Не записано")) && c.answer == MessageResult::Yes)
                failing = false;
        };
        korvane::test::ExitToItsEnd(form);
        box.whileShown = nullptr;
        ASSERT_EQ(box.shown.size(), 2) << box.texts().join(u'|').toStdString();
        EXPECT_EQ(box.shown.first().text, QStringLiteral("Вы уверены, что хотите выйти из программы KORVANE?"));
        const QString question = box.shown.last().text;
        EXPECT_TRUE(question.startsWith(QStringLiteral("Не записано на диск:\nКанал 1: "))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("TLG00001.RE"))) << question.toStdString();
        EXPECT_EQ(box.shown.last().buttons, MessageButtons::YesNo);
        EXPECT_FALSE(form.isVisible());
        const int status = form.ExitStatus();
        program.reset();

        const QStringList records = FilesIn(incoming, QStringLiteral("TLG*.*"));
        const bool written = records.size() == 1
            && codepage::fromCp866(ReadFile(incoming + QLatin1Char('/') + records.first())).contains(QStringLiteral("ZCZC"));
        if (c.answer == MessageResult::Yes) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(console.isEmpty()) << console.join(u'|').toStdString();
            EXPECT_TRUE(written) << records.join(u' ').toStdString();
            EXPECT_FALSE(Log().contains(QStringLiteral("без записи на диск")));
        } else {
            EXPECT_NE(status, 0);
            ASSERT_EQ(console.size(), 1);
            EXPECT_TRUE(console.first().startsWith(QStringLiteral("### Программа завершается без записи на диск: Канал 1: ")))
                << console.first().toStdString();
            EXPECT_TRUE(Log().contains(console.first())) << Log().toStdString();
        }
        EXPECT_TRUE(Log().contains(QStringLiteral("+++ Программа завершается"))) << Log().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Answer, ExitWithDiskFailingTest, ::testing::Values(MessageResult::Yes, MessageResult::No),
                         [](const ::testing::TestParamInfo<MessageResult>& info) {
                             return std::string(info.param == MessageResult::Yes ? "Wait" : "Quit");
                         });

// A termination signal while "Выход" waits for the disk, before its
// question (a logout or a shut-down, with nobody left to answer): the
// question is not asked, and after the signal's bounded wait the program
// ends without the work, as a signal's end does.
class SignalDuringExitWithDiskFailingTest : public ExitWithDiskFailingTest {};

TEST_P(SignalDuringExitWithDiskFailingTest, TheExitAsksNothingMoreAndEndsWithoutTheWork)
{
    if (QStringList missing; !korvane::test::AllElementsBuilt(missing))
        GTEST_SKIP() << "element classes not built yet: " << missing.join(QStringLiteral(", ")).toStdString();
    Start();
    TMainForm& form = program->MainForm();
    ASSERT_NE(WaitForTheReception(), nullptr) << Log().toStdString();
    failing = true;
    box.shown.clear();
    box.answers = {MessageResult::Yes, GetParam()};
    // Were the question asked after all, the disk takes the work again and
    // the exit ends.
    box.whileShown = [&](const korvane::test::FakeMessageBox::Shown& shown) {
        if (shown.text.startsWith(QStringLiteral("Не записано")))
            failing = false;
    };
    // The signal comes with the first wait of the exit, the channels' shut-down.
    QTimer::singleShot(0, &form, [&form] { form.ExitOnSignal(QStringLiteral("SIGTERM")); });
    korvane::test::ExitToItsEnd(form);
    box.whileShown = nullptr;
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Вы уверены, что хотите выйти из программы KORVANE?")})
        << box.texts().join(u'|').toStdString();
    EXPECT_FALSE(form.isVisible());
    const int status = form.ExitStatus();
    program.reset();
    EXPECT_NE(status, 0);
    ASSERT_EQ(console.size(), 1) << console.join(u'|').toStdString();
    EXPECT_TRUE(console.first().startsWith(QStringLiteral("### Программа завершается без записи на диск: Канал 1: ")))
        << console.first().toStdString();
    EXPECT_TRUE(Log().contains(console.first())) << Log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Answer, SignalDuringExitWithDiskFailingTest, ::testing::Values(MessageResult::Yes),
                         [](const ::testing::TestParamInfo<MessageResult>&) { return std::string("Unasked"); });

// "Выход" while the disk is behind: it fails, or is merely slow. The parts
// the operator sees are the question about unwritten work and the status
// bar's account of what is left.
class ExitWithTheDiskBehindTest : public korvane::test::Station3456CallsRig {
protected:
    void SetUp() override
    {
        Station3456CallsRig::SetUp();
        if (HasFatalFailure())
            return;
        diskStep = [this](const char*, const QString&) {
            if (const int ms = slowMs.load(); ms > 0)
                QThread::msleep(static_cast<unsigned long>(ms));
            return !failing.load();
        };
    }

    // The program runs, the station's telegram coming in.
    void StartUntilTheReception()
    {
        Start();
        ASSERT_NE(WaitForTheReception(), nullptr) << Log().toStdString();
        box.shown.clear();
    }

    // After the exit: the program ended with status 0, nothing said about
    // unwritten work, and the reception all on disk.
    void ExpectEndedWithEverythingWritten()
    {
        EXPECT_FALSE(program->MainForm().isVisible());
        const int status = program->MainForm().ExitStatus();
        program.reset();
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(console.isEmpty()) << console.join(u'|').toStdString();
        EXPECT_FALSE(Log().contains(QStringLiteral("без записи на диск"))) << Log().toStdString();
        EXPECT_TRUE(ReceptionWritten()) << Log().toStdString();
    }

    // Every 20 ms while Watch runs: Seen with the status bar's account of
    // what is left to write, when it shows one.
    void WatchWhatIsLeft(QTimer& watch, std::function<void(const QString&)> seen)
    {
        QObject::connect(&watch, &QTimer::timeout, [this, seen = std::move(seen)] {
            const QString text = program->MainForm().MainStatusBar()->PanelText(2);
            if (text.startsWith(QStringLiteral("Запись на диск: ")))
                seen(text);
        });
        watch.start(20);
    }

    // The reception's record and its journal line are on disk.
    bool ReceptionWritten() const
    {
        const QStringList records = FilesIn(incoming, QStringLiteral("TLG*.*"));
        return records.size() == 1
            && codepage::fromCp866(ReadFile(incoming + QLatin1Char('/') + records.first())).contains(QStringLiteral("ZCZC"))
            && ReadFile(receiveJournal).contains(records.first().toLatin1());
    }

    std::atomic<bool> failing{false};
    std::atomic<int> slowMs{0};
};

// The operator answers "Нет" only after the disk has taken the work again
// (the box stood unanswered meanwhile): what is left is looked at again
// when the answer comes, and as nothing is, the program ends as a wait that
// succeeded ends: status 0, nothing said about unwritten work.
TEST_F(ExitWithTheDiskBehindTest, ANoAnsweredAfterTheDiskCaughtUpEndsWithEverythingWritten)
{
    if (QStringList missing; !korvane::test::AllElementsBuilt(missing))
        GTEST_SKIP() << "element classes not built yet: " << missing.join(QStringLiteral(", ")).toStdString();
    ASSERT_NO_FATAL_FAILURE(StartUntilTheReception());
    TMainForm& form = program->MainForm();
    failing = true;
    box.answers = {MessageResult::Yes, MessageResult::No};
    bool caughtUp = false;
    box.whileShown = [&](const korvane::test::FakeMessageBox::Shown& shown) {
        if (!shown.text.startsWith(QStringLiteral("Не записано")))
            return;
        failing = false;
        // The box's own event loop runs the channels meanwhile.
        caughtUp = QTest::qWaitFor([&] { return form.UnwrittenWork().isEmpty(); }, 60000);
    };
    korvane::test::ExitToItsEnd(form);
    box.whileShown = nullptr;
    ASSERT_TRUE(caughtUp);
    ASSERT_EQ(box.shown.size(), 2) << box.texts().join(u'|').toStdString();
    EXPECT_TRUE(box.shown.last().text.startsWith(QStringLiteral("Не записано на диск:\nКанал 1: ")));
    ExpectEndedWithEverythingWritten();
}

// A disk that is merely slow (every step of the work takes its time, none
// fails) is waited for without a question: the exit shows what is left in
// the status bar as the disk takes it, and ends once all is written.
TEST_F(ExitWithTheDiskBehindTest, ASlowDiskIsWaitedForWithoutAQuestionShowingWhatIsLeft)
{
    if (QStringList missing; !korvane::test::AllElementsBuilt(missing))
        GTEST_SKIP() << "element classes not built yet: " << missing.join(QStringLiteral(", ")).toStdString();
    ASSERT_NO_FATAL_FAILURE(StartUntilTheReception());
    TMainForm& form = program->MainForm();
    slowMs = 400;
    box.answers = {MessageResult::Yes};
    QStringList shownLeft; // the status bar's texts during the exit, in order
    QTimer watch;
    WatchWhatIsLeft(watch, [&](const QString& text) {
        if (shownLeft.isEmpty() || shownLeft.last() != text)
            shownLeft << text;
    });
    korvane::test::ExitToItsEnd(form);
    watch.stop();
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Вы уверены, что хотите выйти из программы KORVANE?")});
    ASSERT_FALSE(shownLeft.isEmpty());
    EXPECT_TRUE(shownLeft.first().startsWith(QStringLiteral("Запись на диск: Канал 1: "))) << shownLeft.first().toStdString();
    EXPECT_TRUE(shownLeft.first().contains(QStringLiteral("TLG00001.RE"))) << shownLeft.first().toStdString();
    ExpectEndedWithEverythingWritten();
}

// The operator need not wait for a slow disk: "Выход" given again while
// the exit waits asks at once, and "Нет" ends the program without what the
// disk has not yet taken, said in the log and on the console.
TEST_F(ExitWithTheDiskBehindTest, ExitGivenAgainWhileTheDiskIsSlowAsksAndQuits)
{
    if (QStringList missing; !korvane::test::AllElementsBuilt(missing))
        GTEST_SKIP() << "element classes not built yet: " << missing.join(QStringLiteral(", ")).toStdString();
    ASSERT_NO_FATAL_FAILURE(StartUntilTheReception());
    TMainForm& form = program->MainForm();
    slowMs = 400;
    box.answers = {MessageResult::Yes, MessageResult::No};
    bool givenAgain = false;
    bool askedByIt = false;
    box.whileShown = [&](const korvane::test::FakeMessageBox::Shown& shown) {
        askedByIt = askedByIt || (givenAgain && shown.text.startsWith(QStringLiteral("Не записано")));
    };
    QTimer again;
    WatchWhatIsLeft(again, [&](const QString&) {
        if (!form.ExitAction()->isEnabled())
            return;
        again.stop();
        givenAgain = true;
        form.ExitAction()->trigger();
        givenAgain = false;
    });
    korvane::test::ExitToItsEnd(form);
    again.stop();
    box.whileShown = nullptr;
    EXPECT_TRUE(askedByIt) << "\"Выход\" given again did not ask";
    ASSERT_EQ(box.shown.size(), 2) << box.texts().join(u'|').toStdString();
    EXPECT_TRUE(box.shown.last().text.startsWith(QStringLiteral("Не записано на диск:\nКанал 1: ")));
    EXPECT_FALSE(form.isVisible());
    const int status = form.ExitStatus();
    program.reset();
    EXPECT_EQ(status, 1);
    ASSERT_EQ(console.size(), 1) << console.join(u'|').toStdString();
    EXPECT_TRUE(console.first().startsWith(QStringLiteral("### Программа завершается без записи на диск: Канал 1: ")))
        << console.first().toStdString();
    EXPECT_TRUE(Log().contains(console.first())) << Log().toStdString();
}

} // namespace
