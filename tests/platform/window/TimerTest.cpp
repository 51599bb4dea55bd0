// Window timers: ticks as WM_TIMER, one timer per id, killing from the own tick, and ticks
// held during a blocking call.
#include <algorithm>
#include <poll.h>
#include <unistd.h>

#include "UiFixture.h"
#include "platform/core/BlockingHold.h"

namespace {

// Runs timers on small top-level windows that log the id of each tick, then checks the timer rules
// against that log. Most of the waiting is by count: a test pumps messages until an id has ticked
// often enough, then looks at the other entries. Where one timer must stay silent, a second one
// with a short period can serve as the clock.
class CTicker : public CWnd {
public:
    CTicker() { CreateEx(0, nullptr, "t", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0); }
    void OnTimer(UINT_PTR id) {
        m_ticks.push_back(id);
        // The id is logged before the kill, so the tick that ends the timer still counts once. The
        // default of 0 matches no id used in these tests.
        if (id == m_killOnTick)
            KillTimer(id);
    }
    std::vector<UINT_PTR> m_ticks;
    UINT_PTR m_killOnTick = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTicker, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

std::size_t Count(const std::vector<UINT_PTR>& v, UINT_PTR id) {
    return static_cast<std::size_t>(std::count(v.begin(), v.end(), id));
}

TEST(TimerTest, TicksCarryTheirIdAndAPeriodOfZeroStillTicks) {
    CTicker t;
    EXPECT_EQ(t.SetTimer(123, 0), 123u);
    EXPECT_EQ(t.SetTimer(7, 15), 7u);
    EXPECT_TRUE(PumpUntil([&] { return Count(t.m_ticks, 123) >= 2 && Count(t.m_ticks, 7) >= 2; }));
    EXPECT_TRUE(t.KillTimer(123));
    EXPECT_FALSE(t.KillTimer(123));
    EXPECT_TRUE(t.KillTimer(7));
}

TEST(TimerTest, ANegativePeriodIsTakenAsTheLongestAndKilledWithoutTicking) {
    CTicker t;
    // As a 32-bit UINT, -5 is 4294967291, a period of about 49 days in milliseconds, so pumping
    // what is pending must find no tick.
    EXPECT_EQ(t.SetTimer(1, static_cast<UINT>(-5)), 1u);
    PumpPending();
    EXPECT_TRUE(t.m_ticks.empty());
    EXPECT_TRUE(t.KillTimer(1));
}

TEST(TimerTest, ATimerKilledFromItsOwnTickTicksNoMore) {
    CTicker t;
    t.m_killOnTick = 5;
    t.SetTimer(5, 10);
    t.SetTimer(6, 10);
    // Both timers have a period of 10, so five ticks of 6 leave time for further ticks of 5 if it
    // were still running.
    ASSERT_TRUE(PumpUntil([&] { return Count(t.m_ticks, 6) >= 5; }));
    EXPECT_EQ(Count(t.m_ticks, 5), 1u);
}

TEST(TimerTest, SettingARunningIdRestartsTheSameTimer) {
    CTicker t;
    t.SetTimer(9, 10);
    t.SetTimer(9, 10000); // the long period replaces the short one
    t.SetTimer(8, 10);
    ASSERT_TRUE(PumpUntil([&] { return Count(t.m_ticks, 8) >= 5; }));
    EXPECT_EQ(Count(t.m_ticks, 9), 0u);
}

TEST(TimerTest, TicksDueDuringABlockingCallComeOnceAfterIt) {
    CTicker t;
    t.SetTimer(3, 10);
    ASSERT_TRUE(PumpUntil([&] { return !t.m_ticks.empty(); }));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::size_t before = 0;
    {
        CBlockingHold hold;
        before = t.m_ticks.size();
        // Nothing writes to the pipe, so the wait runs to its limit of 80, about eight periods of
        // 10, yet only one tick may follow.
        CBlockingHold::WaitFd(fds[0], POLLIN, 80); // several periods pass
        EXPECT_EQ(t.m_ticks.size(), before);
        t.SetTimer(3, 100000); // the same timer, so that only the held tick can follow
    }
    ASSERT_TRUE(PumpUntil([&] { return t.m_ticks.size() > before; }));
    EXPECT_EQ(t.m_ticks.size(), before + 1);
    close(fds[0]);
    close(fds[1]);
}

} // namespace
