#include "platform/core/PerformanceCounter.h"

#include <ctime>

namespace {

constexpr LONGLONG kNanosecondsPerSecond = 1000000000;

// Read on every thread that asks for the time.
struct CounterSource {
    std::atomic<bool> bAvailable{true};
    std::atomic<const std::atomic<LONGLONG>*> pFakeTicks{nullptr};
    std::atomic<LONGLONG> llFakeFrequency{0};
};

CounterSource& Source() {
    static CounterSource source;
    return source;
}

// Writes 0 on failure, so the caller is not left with a stale value; pOut must not be null.
BOOL Answer(LARGE_INTEGER* pOut, BOOL bOk, LONGLONG llValue) {
    pOut->QuadPart = bOk ? llValue : 0;
    return bOk;
}

} // namespace

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
    const CounterSource& src = Source();
    if (src.pFakeTicks.load() != nullptr) {
        return Answer(lpFrequency, src.bAvailable, src.llFakeFrequency);
    }
    return Answer(lpFrequency, src.bAvailable, kNanosecondsPerSecond);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    const CounterSource& src = Source();
    if (!src.bAvailable) {
        return Answer(lpPerformanceCount, FALSE, 0);
    }
    if (const std::atomic<LONGLONG>* fake = src.pFakeTicks.load()) {
        return Answer(lpPerformanceCount, TRUE, fake->load());
    }
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        return Answer(lpPerformanceCount, FALSE, 0);
    }
    return Answer(lpPerformanceCount, TRUE,
                  static_cast<LONGLONG>(ts.tv_sec) * kNanosecondsPerSecond + ts.tv_nsec);
}

// The wall clock may be stepped at any time; the moment's age on it is what carries over to
// the monotonic clock, and an age below zero (a step back) is taken as none.
BOOL PerformanceCounterAtSystemTime(const timespec& systemTime, LONGLONG* pTicks) {
    const CounterSource& src = Source();
    if (!src.bAvailable || src.pFakeTicks.load() != nullptr)
        return FALSE;
    timespec monotonic{};
    timespec wall{};
    if (clock_gettime(CLOCK_MONOTONIC, &monotonic) != 0 ||
        clock_gettime(CLOCK_REALTIME, &wall) != 0)
        return FALSE;
    auto ns = [](const timespec& t) {
        return static_cast<LONGLONG>(t.tv_sec) * kNanosecondsPerSecond + t.tv_nsec;
    };
    const LONGLONG age = ns(wall) - ns(systemTime);
    *pTicks = ns(monotonic) - (age > 0 ? age : 0);
    return TRUE;
}

void SetPerformanceCounterAvailableForTest(bool bAvailable) {
    Source().bAvailable = bAvailable;
}

void SetPerformanceCounterSourceForTest(const std::atomic<LONGLONG>* pTicks, LONGLONG llFrequency) {
    Source().llFakeFrequency = llFrequency;
    Source().pFakeTicks = pTicks;
}
