// "Выход" while the disk refuses the channel's writes: the operator is told
// what is not written and chooses to wait for the disk or to quit anyway.
// Waiting ends once the disk takes the work, which is then all there; a
// quit without it says so in the log and on the console, and the program
// ends with a status that is not 0.

#include "tests/e2e/Station3456CallsRig.h"

#include "platform/CodePages.h"

#include <QFile>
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
        form.ExitActionExecute();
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
    form.ExitActionExecute();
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

} // namespace
