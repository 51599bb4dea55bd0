/*
 * Serves the counter queries from the system's monotonic clock, or from a tick variable set by a
 * test. The queries read and the setters write one shared CounterSource, so a setting stays in
 * force until it is changed back.
 */
#include "platform/core/PerformanceCounter.h"

#include <ctime>

namespace {

constexpr LONGLONG kNanosecondsPerSecond = 1000000000;

struct CounterSource {
    bool bAvailable = true;
    // Not owned. It is read anew at each query, so the variable must outlive its use here, and
    // changing it moves the time.
    const LONGLONG* pFakeTicks = nullptr;
    LONGLONG llFakeFrequency = 0;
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
    if (src.pFakeTicks) {
        return Answer(lpFrequency, src.bAvailable, src.llFakeFrequency);
    }
    return Answer(lpFrequency, src.bAvailable, kNanosecondsPerSecond);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    const CounterSource& src = Source();
    // Tested before the fake ticks, so an unavailable counter fails even while it is driven by
    // hand.
    if (!src.bAvailable) {
        return Answer(lpPerformanceCount, FALSE, 0);
    }
    if (src.pFakeTicks) {
        return Answer(lpPerformanceCount, TRUE, *src.pFakeTicks);
    }
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        return Answer(lpPerformanceCount, FALSE, 0);
    }
    // The cast makes the product 64 bits wide whatever the width of tv_sec: 2 s and 5 ns give
    // 2000000005.
    return Answer(lpPerformanceCount, TRUE,
                  static_cast<LONGLONG>(ts.tv_sec) * kNanosecondsPerSecond + ts.tv_nsec);
}

void SetPerformanceCounterAvailableForTest(bool bAvailable) {
    Source().bAvailable = bAvailable;
}

void SetPerformanceCounterSourceForTest(const LONGLONG* pTicks, LONGLONG llFrequency) {
    Source().pFakeTicks = pTicks;
    Source().llFakeFrequency = llFrequency;
}
