// A channel on a simulated network says so when the program starts, on the
// console and in the daily log: its calls and telegrams reach no real line.

#include "tests/e2e/ProgramRig.h"

#include <gtest/gtest.h>

namespace {

class SimulatedLine : public korvane::test::ProgramRig {};

TEST_F(SimulatedLine, TheStartSaysWhichChannelRunsOnIt)
{
    Start();
    // Channel 1 runs on the demonstration's network; the others (on networks
    // of their own too) are switched off and run on nothing.
    const QString line = QStringLiteral("Канал 1 работает на имитаторе телексной сети (sim:" KORVANE_DEMO_SCENARIO
                                        "), а не на настоящей линии");
    EXPECT_EQ(console.filter(QStringLiteral("имитатор")), QStringList{line});
    EXPECT_TRUE(Log().contains(line)) << Log().toStdString();
}

} // namespace
