// "Выход" while channel 1 is connected to a station: the
// channel is taken to dialog mode and cleared down before the program ends,
// with or without the confirmation, no channel box opens meanwhile, and what
// the station has sent so far is kept in the record file.

#include "tests/e2e/Station3456CallsRig.h"
#include "tests/ui/ExitToItsEnd.h"

#include "engine/ChannelWindowCodes.h"
#include "platform/IniFile.h"
#include "support/LogFile.h"
#include "platform/CodePages.h"
#include "ui/mainwindow/StatusPanels.h"
#include "ui/channel/TxChWind.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using korvane::test::FilesIn;
using korvane::test::ReadFile;

// Station 3456's call is the connection: the program leaves while the
// station's telegram is coming in.
class ExitWhileConnectedTest : public korvane::test::Station3456CallsRig, public ::testing::WithParamInterface<bool> {};

TEST_P(ExitWhileConnectedTest, ClearsTheConnectionThenEnds)
{
    if (QStringList missing; !korvane::test::AllElementsBuilt(missing))
        GTEST_SKIP() << "element classes not built yet: " << missing.join(QStringLiteral(", ")).toStdString();
    const bool confirmation = GetParam();
    {
        IniFile ini(folder + QStringLiteral("KORVANE2.INI"));
        ini.WriteBool(QStringLiteral("COMMON"), QStringLiteral("ExitConfirmation"), confirmation);
    }
    Start();
    TMainForm& form = program->MainForm();
    TTxChannelWindow* window = WaitForTheReception();
    ASSERT_NE(window, nullptr) << Log().toStdString();
    EXPECT_FALSE(Log().contains(QStringLiteral("(Авария)"))) << Log().toStdString();
    EXPECT_FALSE(window->DialogMode());

    box.shown.clear();
    channelBox.shown.clear();
    QElapsedTimer took;
    took.start();
    korvane::test::ExitToItsEnd(form);
    // Three waits of at most five steps of 50 ms for the one channel: the
    // exit is bounded by them, with room for a machine ten times slower,
    // never by the connection and the rest of the station's telegram.
    EXPECT_LT(took.elapsed(), 7500);
    EXPECT_EQ(box.texts(), confirmation ? QStringList{QStringLiteral("Вы уверены, что хотите выйти из программы KORVANE?")}
                                        : QStringList{});
    EXPECT_TRUE(channelBox.shown.isEmpty()) << channelBox.texts().join(u'|').toStdString();
    EXPECT_TRUE(window->DialogMode());
    EXPECT_EQ(window->MessageCode(), ChannelMessageCodes::Cleared);
    EXPECT_FALSE(form.isVisible());
    program.reset();
    EXPECT_TRUE(Log().contains(confirmation ? QStringLiteral("+++ Программа завершается")
                                            : QStringLiteral("### Программа завершается")));

    // What came in before the exit is in the record file.
    const QStringList records = FilesIn(incoming, QStringLiteral("TLG*.*"));
    ASSERT_EQ(records.size(), 1) << records.join(u' ').toStdString();
    EXPECT_TRUE(codepage::fromCp866(ReadFile(incoming + QLatin1Char('/') + records.first())).contains(QStringLiteral("ZCZC")));
}

INSTANTIATE_TEST_SUITE_P(Confirmation, ExitWhileConnectedTest, ::testing::Bool());

} // namespace
