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

void SetPerformanceCounterAvailableForTest(bool bAvailable) {
    Source().bAvailable = bAvailable;
}

void SetPerformanceCounterSourceForTest(const std::atomic<LONGLONG>* pTicks, LONGLONG llFrequency) {
    Source().llFakeFrequency = llFrequency;
    Source().pFakeTicks = pTicks;
}
