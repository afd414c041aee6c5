// Output lines, input lines and the adapter presence test.
#include "SerialTestSupport.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// On a port that was never opened each line setter returns false and each input-line read returns
// false, yet SetDTR still records the requested level, so DTRState reads true although no device
// line was touched.
TEST(CommPortLines, LineOperationsFailOnAClosedPort)
{
    SimPort sim;
    EXPECT_FALSE(sim.port.SetBreak(true));
    EXPECT_FALSE(sim.port.SetDTR(true));
    EXPECT_TRUE(sim.port.DTRState()); // the flag is stored all the same
    EXPECT_FALSE(sim.port.SetRTS(true));
    EXPECT_FALSE(sim.port.GetDSR());
    EXPECT_FALSE(sim.port.GetRing());
}

// Right after Open the device shows DTR, RTS and break all low; each setter then reaches the
// device at once and returns true, and break can be lowered again while DTR and RTS stay high.
TEST(CommPortLines, OutputLinesStartLowAndFollowTheCalls)
{
    SteppedPort t;
    t.port().Open();
    ASSERT_TRUE(t.port().Opened());
    EXPECT_FALSE(t.device().dtr());
    EXPECT_FALSE(t.device().rts());
    EXPECT_FALSE(t.device().breakOn());

    EXPECT_TRUE(t.port().SetDTR(true));
    EXPECT_TRUE(t.port().SetRTS(true));
    EXPECT_TRUE(t.port().SetBreak(true));
    EXPECT_TRUE(t.device().dtr());
    EXPECT_TRUE(t.device().rts());
    EXPECT_TRUE(t.device().breakOn());
    EXPECT_TRUE(t.port().SetBreak(false));
    EXPECT_FALSE(t.device().breakOn());

    // Close both drops DTR at the device and clears the port's DTR flag, unlike SetDTR on a closed
    // port, which keeps the flag.
    t.port().Close();
    EXPECT_FALSE(t.port().DTRState()); // Close clears the DTR flag
    EXPECT_FALSE(t.device().dtr());
}

// The input lines are raised on the device and the stepped clock is advanced 5 so the port has
// seen them before the assertion; after Close ring and DCD read false, CTS and DSR keep their last
// values, DTR is cleared, and RTS keeps the caller's setting although the device line falls.
TEST(CommPortLines, CloseForgetsRingDcdAndDtrButKeepsCtsAndDsr)
{
    SteppedPort t;
    t.port().Open();
    t.device().setCts(true);
    t.device().setDsr(true);
    t.device().setRing(true);
    t.device().setDcd(true);
    t.clock.advance(5);
    ASSERT_TRUE(t.port().CTSState() && t.port().DSRState() && t.port().RingState() && t.port().RLSDState());
    ASSERT_TRUE(t.port().SetDTR(true));
    ASSERT_TRUE(t.port().SetRTS(true));

    t.port().Close();
    EXPECT_TRUE(t.port().CTSState());
    EXPECT_TRUE(t.port().DSRState());
    EXPECT_FALSE(t.port().RingState());
    EXPECT_FALSE(t.port().RLSDState());
    EXPECT_FALSE(t.port().DTRState());
    EXPECT_TRUE(t.port().RTSState()); // as the caller last set it
    EXPECT_FALSE(t.device().dtr());   // the device drops its lines on close
    EXPECT_FALSE(t.device().rts());
}

// DTR is set high first, so three toggles give off, on, off, and after each toggle the stored flag
// matches the device line.
TEST(CommPortLines, ToggleDtrStartsWithOff)
{
    SteppedPort t;
    t.port().Open();
    t.port().SetDTR(true);
    std::vector<bool> seen;
    for (int i = 0; i < 3; ++i) {
        t.port().ToggleDTR();
        seen.push_back(t.device().dtr());
        EXPECT_EQ(t.port().DTRState(), t.device().dtr());
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

// Three calls after Open give exactly three events, the toggle counted like a setter; the call
// made before Open gives none.
TEST(CommPortLines, DtrEventFollowsEverySetDtrWhileOpen)
{
    SteppedPort t;
    int events = 0;
    t.port().OnDTRSignal = [&](QObject*) { ++events; };
    t.port().SetDTRState(true); // closed: no status thread, no event
    EXPECT_EQ(events, 0);
    t.port().Open();
    t.port().SetDTRState(true);
    t.port().SetDTRState(false);
    t.port().ToggleDTR();
    EXPECT_EQ(events, 3);
}

// GetDSR and GetRing query the device and update the stored states as well; once the modem-status
// query fails both return false and RingState falls to false with them.
TEST(CommPortLines, InputLinesAreReadFromTheDevice)
{
    SteppedPort t;
    t.port().Open();
    t.device().setDsr(true);
    t.device().setRing(true);
    EXPECT_TRUE(t.port().GetDSR());
    EXPECT_TRUE(t.port().GetRing());
    EXPECT_TRUE(t.port().DSRState());
    EXPECT_TRUE(t.port().RingState());
    t.device().setModemStatusFails(true);
    EXPECT_FALSE(t.port().GetDSR());
    EXPECT_FALSE(t.port().GetRing());
    EXPECT_FALSE(t.port().RingState());
}

// One wiring of the DTR-to-DCD loop: wired makes DCD follow DTR, wireInverted makes DCD the
// opposite of DTR, inverted is passed to CheckAdapter and expected is its result.
struct AdapterCase {
    const char* name;
    bool wired;       // DCD follows DTR
    bool wireInverted;// DCD = not DTR
    bool inverted;    // the test's Inverted
    bool expected;
    friend void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }
};

class CommPortCheckAdapter : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(CommPortCheckAdapter, LoopsDtrBackThroughDcd)
{
    const AdapterCase& c = GetParam();
    SteppedPort t;
    t.port().Open();
    ASSERT_TRUE(t.port().Opened());
    t.device().setDcdFollowsDtr(c.wired, c.wireInverted);
    EXPECT_EQ(t.port().CheckAdapter(c.inverted), c.expected);
    if (c.expected) {
        EXPECT_FALSE(t.device().dtr()); // DTR is left off after a success
    }
}

// CheckAdapter succeeds only when its argument matches the wiring, a plain tie with false and an
// inverting adapter with true; with nothing connected it fails either way.
INSTANTIATE_TEST_SUITE_P(Wiring, CommPortCheckAdapter,
                         ::testing::Values(AdapterCase{"TiedNotInverted", true, false, false, true},
                                           AdapterCase{"TiedInverted", true, false, true, false},
                                           AdapterCase{"InvertingAdapter", true, true, true, true},
                                           AdapterCase{"InvertingAdapterNotInverted", true, true, false, false},
                                           AdapterCase{"NothingConnected", false, false, false, false},
                                           AdapterCase{"NothingConnectedInverted", false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Fails before Open and while the modem-status query fails, even with the loop wired; clearing the
// failure makes the same call succeed.
TEST(CommPortCheckAdapterState, FailsOnAClosedPortAndWithoutModemStatus)
{
    SteppedPort t;
    t.device().setDcdFollowsDtr(true);
    EXPECT_FALSE(t.port().CheckAdapter(false));
    t.port().Open();
    t.device().setModemStatusFails(true);
    EXPECT_FALSE(t.port().CheckAdapter(false));
    t.device().setModemStatusFails(false);
    EXPECT_TRUE(t.port().CheckAdapter(false));
}

// With DCD forced on whatever DTR does, the loop cannot be confirmed, so the check fails and
// RLSDState is left reporting DCD on.
TEST(CommPortCheckAdapterState, DcdStuckOnFailsTheSecondHalf)
{
    SteppedPort t;
    t.port().Open();
    t.device().setDcd(true); // DCD on whatever DTR does
    EXPECT_FALSE(t.port().CheckAdapter(false));
    EXPECT_TRUE(t.port().RLSDState());
}

} // namespace
