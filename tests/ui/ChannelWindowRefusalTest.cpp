// Keys that a channel window refuses while the refusal of an earlier key is
// under way: typed on at a normal pace, or a key held down (the X server's
// auto-repeat). The window sounds the program's own chime, which lets the
// event loop run while it sounds as the real one does.
#include "tests/ui/ChannelWindowFixture.h"
#include "tests/ui/QtPrinters.h"

#include "support/Tunes.h"
#include "tests/fakes/FakeClock.h"
#include "tests/fakes/FakeToneOutput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>

using namespace korvane;
using korvane::test::ChannelWindowFixture;

namespace {

struct LaterKeys {
    const char* name;
    QString first;    // the key the refusal is for
    QString later;    // the keys that come while its chime sounds
    int everyMs;      // one of them comes every so many milliseconds
    bool autoRepeat;  // the later keys are the first one held down
};

void PrintTo(const LaterKeys& c, std::ostream* os)
{
    *os << c.name;
}

class ChannelWindowRefusalTest : public ChannelWindowFixture,
                                 public ::testing::WithParamInterface<LaterKeys> {
protected:
    void SetUp() override
    {
        ChannelWindowFixture::SetUp();
        ChannelWindowEnvironment env = Environment();
        env.PlayChime = [this] {
            ++chimes;
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            tunes.PlayChime();
            --depth;
        };
        window = std::make_unique<TTxChannelWindow>(std::move(env));
        window->MessagesTimer()->stop();
        window->SetChannel(3);
    }

    // Time passes: the keys due by now come from the keyboard, and the
    // event loop hands them on.
    void Pass(std::uint32_t ms)
    {
        clock.advance(ms);
        while (!keys.isEmpty() && clock.tickMs() >= nextKeyAt) {
            const QChar c = keys.front();
            keys.remove(0, 1);
            nextKeyAt += keyEveryMs;
            const int key = c.toUpper().unicode();
            QCoreApplication::postEvent(window->Memo(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier,
                                                                      QString(c), keysRepeat));
            QCoreApplication::postEvent(window->Memo(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier,
                                                                      QString(c), keysRepeat));
        }
        QCoreApplication::processEvents();
    }

    int depth = 0;
    int maxDepth = 0;
    QString keys; // still to come
    std::uint64_t nextKeyAt = 0;
    int keyEveryMs = 0;
    bool keysRepeat = false;
    test::FakeClock clock;
    test::FakeToneOutput tone{clock};
    // The player's waits let time pass with the event loop running, as a
    // real wait does.
    TunePlayer tunes{tone, clock, [this](std::uint32_t ms) { Pass(std::min<std::uint32_t>(ms, 10)); }};
};

// The key returns while its chime still sounds, so the keys behind it are
// handled one after another, never one inside the chime of the other; the
// refusal under way takes them without a box of their own. The box opens
// once, after the chime; a key typed after it has closed gets its box again.
TEST_P(ChannelWindowRefusalTest, KeysDuringTheChimeAreNotHandledInsideItAndGetNoBoxOfTheirOwn)
{
    const LaterKeys& c = GetParam();
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "Dialog without a connection" : "Control");
        Engine(dialog, dialog ? ChannelStates::Dialling : ChannelStates::Idle);
        ChimeSounds();
        channelBox.shown.clear();
        maxDepth = 0;
        keys = c.later;
        keyEveryMs = c.everyMs;
        nextKeyAt = clock.tickMs() + c.everyMs;
        keysRepeat = c.autoRepeat;

        QTest::keyClick(window->Memo(), c.first.front().toLatin1());
        EXPECT_TRUE(tone.sounding()) << "the key waited for the end of its chime";
        while (!keys.isEmpty())
            Pass(10);
        ChimeSounds();

        EXPECT_EQ(maxDepth, 1) << "keys handled inside the chime of another";
        EXPECT_EQ(channelBox.shown.size(), 1);
        EXPECT_EQ(Ring(), QString());
        EXPECT_EQ(window->Memo()->toPlainText(), QString());

        QTest::keyClick(window->Memo(), Qt::Key_Z);
        ChimeSounds();
        EXPECT_EQ(channelBox.shown.size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ChannelWindowRefusalTest,
    ::testing::Values(LaterKeys{"AKeyTypedWhileTheChimeSounds", "a", "b", 100, false},
                      LaterKeys{"TypedAtANormalPace", "b", "cd", 150, false},
                      // Twenty seconds of a held key at the usual thirty a second.
                      LaterKeys{"AKeyHeldDown", "a", QString(600, u'a'), 33, true}),
    [](const ::testing::TestParamInfo<LaterKeys>& info) { return std::string(info.param.name); });

} // namespace
