/*
 * Checks a stopwatch and the performance counter it reads, mostly without real time. A test first
 * puts a hand-driven counter in place, or takes the counter away, and only then makes its
 * CStopwatch, because the watch reads the frequency once, when it is constructed. Table rows then
 * set the ticks before each mark and compare the elapsed seconds at the end. The counter's source
 * is shared by the whole process, so both helpers restore it in their destructors. The tests on
 * the real clock can only check bounds.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "common/Stopwatch.h"
#include "platform/core/PerformanceCounter.h"

namespace {

// Drives the performance counter by hand for the life of a test, then gives back the clock.
class FakeCounter {
public:
    // Hands over the address of m_llTicks, so a later SetTicks shows in the next reading without
    // another call. For the same reason the object cannot be copied and has to outlive every
    // reading.
    explicit FakeCounter(LONGLONG llFrequency) {
        SetPerformanceCounterSourceForTest(&m_llTicks, llFrequency);
    }
    ~FakeCounter() { SetPerformanceCounterSourceForTest(nullptr, 0); }
    FakeCounter(const FakeCounter&) = delete;
    FakeCounter& operator=(const FakeCounter&) = delete;

    void SetTicks(LONGLONG llTicks) { m_llTicks = llTicks; }

private:
    std::atomic<LONGLONG> m_llTicks{0};
};

// Takes the counter away for the life of a test.
class NoCounter {
public:
    NoCounter() { SetPerformanceCounterAvailableForTest(false); }
    ~NoCounter() { SetPerformanceCounterAvailableForTest(true); }
    NoCounter(const NoCounter&) = delete;
    NoCounter& operator=(const NoCounter&) = delete;
};

enum class Mark { Start, Stop };

// The counter shows llTicks at the moment the mark is made.
struct Step {
    Mark mark;
    LONGLONG llTicks;
};

// The name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct MarkCase {
    const char* name;
    LONGLONG llFrequency;
    std::vector<Step> steps;
    double seconds;
};

class StopwatchMarksTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(StopwatchMarksTest, ElapsedIsLatestStopMinusLatestStart) {
    const MarkCase& c = GetParam();
    // Has to come before the watch, which takes its frequency from this counter.
    FakeCounter counter(c.llFrequency);
    CStopwatch watch;
    for (const Step& step : c.steps) {
        counter.SetTicks(step.llTicks);
        if (step.mark == Mark::Start) {
            watch.Start();
        } else {
            watch.Stop();
        }
    }
    EXPECT_DOUBLE_EQ(watch.GetElapsedSeconds(), c.seconds);
}

// Ticks per second of the real counter, as the PerformanceCounter test checks.
constexpr LONGLONG kNs = 1000000000;

// Seconds are (stop - start) / frequency, with a missing mark taken as 0: 100 to 350 at 1000 gives
// 0.25. LargeReadings needs the subtraction done in integers first: near 9e18 a double moves in
// steps of 1024, so converting each reading alone would blur the 1.5 seconds.
const MarkCase kMarkCases[] = {
    {"NoMarksYet", kNs, {}, 0.0},
    {"StartThenStop", 1000, {{Mark::Start, 100}, {Mark::Stop, 350}}, 0.25},
    {"SecondStartReplacesFirst",
     1000,
     {{Mark::Start, 100}, {Mark::Start, 200}, {Mark::Stop, 500}},
     0.3},
    {"LatestOfSeveralStopsCounts",
     1000,
     {{Mark::Start, 100}, {Mark::Stop, 200}, {Mark::Stop, 600}},
     0.5},
    {"StopWithoutStartCountsFromOrigin", 1000, {{Mark::Stop, 1500}}, 1.5},
    {"StartAfterStopIsNegative", 1000, {{Mark::Stop, 100}, {Mark::Start, 400}}, -0.3},
    {"ZeroFrequencyGivesZero", 0, {{Mark::Start, 1}, {Mark::Stop, 5}}, 0.0},
    // Dividing whole ticks in integers, or in 32 bits, would lose these.
    {"SingleTickIsNotTruncated", kNs, {{Mark::Start, 7}, {Mark::Stop, 8}}, 1e-9},
    {"FractionOfATickRate", 3, {{Mark::Start, 0}, {Mark::Stop, 1}}, 1.0 / 3.0},
    {"DifferenceBeyond32Bits",
     1 << 20,
     {{Mark::Start, 1}, {Mark::Stop, (LONGLONG{1} << 40) + 1}},
     1 << 20},
    {"LargeReadings",
     kNs,
     {{Mark::Start, 9000000000000000000}, {Mark::Stop, 9000000001500000000}},
     1.5},
};

INSTANTIATE_TEST_SUITE_P(Script, StopwatchMarksTest, ::testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stopwatch, ReadingChangesNothing) {
    FakeCounter counter(1000);
    CStopwatch watch;
    counter.SetTicks(10);
    watch.Start();
    counter.SetTicks(30);
    watch.Stop();
    // Moves the counter on after the stop: the result stays (30 - 10) / 1000 = 0.02, where a fresh
    // reading would give 0.08.
    counter.SetTicks(90);
    EXPECT_DOUBLE_EQ(watch.GetElapsedSeconds(), 0.02);
    EXPECT_DOUBLE_EQ(watch.GetElapsedSeconds(), 0.02);
}

TEST(Stopwatch, WithoutCounterEveryReadingIsZero) {
    NoCounter none;
    CStopwatch watch;
    EXPECT_EQ(watch.GetElapsedSeconds(), 0.0);
    watch.Start();
    watch.Stop();
    EXPECT_EQ(watch.GetElapsedSeconds(), 0.0);
}

TEST(Stopwatch, FrequencyIsReadOnceAtConstruction) {
    // The optional lets the counter come back in the middle of the test: in_place builds the
    // NoCounter, which cannot be copied, and reset destroys it.
    std::optional<NoCounter> none(std::in_place);
    CStopwatch bornWithout;
    none.reset();
    bornWithout.Start();
    bornWithout.Stop();
    EXPECT_EQ(bornWithout.GetElapsedSeconds(), 0.0) << "a later counter does not validate it";
}

TEST(PerformanceCounter, NanosecondTicksThatNeverGoBack) {
    LARGE_INTEGER freq{};
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    EXPECT_EQ(freq.QuadPart, kNs);
    LARGE_INTEGER prev{};
    ASSERT_TRUE(QueryPerformanceCounter(&prev));
    EXPECT_GT(prev.QuadPart, 0);
    for (int i = 0; i < 1000; ++i) {
        LARGE_INTEGER now{};
        ASSERT_TRUE(QueryPerformanceCounter(&now));
        // Equal readings are allowed, as two calls may fall on the same tick.
        ASSERT_GE(now.QuadPart, prev.QuadPart);
        prev = now;
    }
}

TEST(PerformanceCounter, MissingCounterAnswersFalseAndZero) {
    NoCounter none;
    LARGE_INTEGER value;
    // A value other than 0 is put in first, to show that a failed call writes the 0 itself.
    value.QuadPart = 42;
    EXPECT_FALSE(QueryPerformanceFrequency(&value));
    EXPECT_EQ(value.QuadPart, 0);
    value.QuadPart = 42;
    EXPECT_FALSE(QueryPerformanceCounter(&value));
    EXPECT_EQ(value.QuadPart, 0);
}

// On the real clock the marks can only be bracketed by readings taken around them.
LONGLONG Now() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

TEST(Stopwatch, OnTheClockElapsedLiesBetweenSurroundingReadings) {
    CStopwatch watch;
    const LONGLONG llBeforeStart = Now();
    watch.Start();
    watch.Stop();
    const LONGLONG llAfterStop = Now();
    const double seconds = watch.GetElapsedSeconds();
    EXPECT_GE(seconds, 0.0);
    // The marks lie inside the two outer readings, so their difference cannot be larger. Dividing
    // by kNs relies on the real frequency.
    EXPECT_LE(seconds, static_cast<double>(llAfterStop - llBeforeStart) / kNs);
}

TEST(Stopwatch, OnTheClockStopWithoutStartIsTimeSinceOrigin) {
    CStopwatch watch;
    const LONGLONG llBefore = Now();
    // Without a Start the start mark is 0, so the elapsed time is the stop reading itself in
    // seconds.
    watch.Stop();
    const LONGLONG llAfter = Now();
    EXPECT_GE(watch.GetElapsedSeconds(), static_cast<double>(llBefore) / kNs);
    EXPECT_LE(watch.GetElapsedSeconds(), static_cast<double>(llAfter) / kNs);
}

} // namespace
