// The termination signals as notices on the main thread. A signal the
// program was started with ignored stays ignored: "nohup" ignores SIGHUP so
// that the program outlives the terminal it was started from, and a shell
// starts its background jobs with SIGINT ignored.

#include "ui/program/ExitSignals.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace korvane;

namespace {

// The disposition of Signal, as sigaction holds it.
bool Ignored(int signal)
{
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
}

TEST(ExitSignalsTest, ASignalIgnoredAtTheStartStaysIgnoredTheOthersBecomeNotices)
{
    struct Case {
        int signal;
        bool ignoredBefore;
    };
    const Case cases[] = {
        {SIGHUP, true},
        {SIGINT, true},
        {SIGTERM, true},
        {SIGHUP, false},
        {SIGINT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << (c.ignoredBefore ? ", ignored" : ", default"));
        struct sigaction before {};
        ::sigaction(c.signal, nullptr, &before);
        struct sigaction start {};
        start.sa_handler = c.ignoredBefore ? SIG_IGN : SIG_DFL;
        sigemptyset(&start.sa_mask);
        ::sigaction(c.signal, &start, nullptr);
        // Another of the three, handled, marks the end of what the row's
        // signal brought.
        const int marker = c.signal == SIGTERM ? SIGHUP : SIGTERM;
        struct sigaction markerBefore {};
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ::sigaction(marker, &byDefault, &markerBefore);
        {
            ExitSignals notices;
            std::vector<int> received;
            QObject::connect(&notices, &ExitSignals::Received, [&received](int s) { received.push_back(s); });
            EXPECT_EQ(Ignored(c.signal), c.ignoredBefore);
            ASSERT_EQ(::raise(c.signal), 0);
            const int last = c.ignoredBefore ? marker : c.signal;
            if (c.ignoredBefore) {
                ASSERT_EQ(::raise(marker), 0);
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty() && received.back() == last; }, 10000));
            EXPECT_EQ(received, std::vector<int>{last});
        }
        // The former handling is back once the object has gone.
        EXPECT_EQ(Ignored(c.signal), c.ignoredBefore);
        ::sigaction(marker, &markerBefore, nullptr);
        ::sigaction(c.signal, &before, nullptr);
    }
}

} // namespace
