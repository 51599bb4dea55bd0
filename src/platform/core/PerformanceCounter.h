#pragma once
// The high-resolution performance counter, on the monotonic clock: ticks are nanoseconds since
// the clock's origin (some fixed point before the program started, often the boot).
#include <atomic>
#include <ctime>

#include "platform/core/WinTypes.h"

// Ticks per second: always 1000000000 here, where Windows reports its timer's own rate;
// FALSE with 0 when there is no counter.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

// The current tick count; FALSE with 0 when there is no counter.
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);

// Not in the class library: the counter's tick at a moment of the system's wall clock in the
// recent past, such as the kernel's stamp of a received packet. FALSE when the counter is not
// the monotonic clock (taken away or driven by a test); then the caller reads the counter.
BOOL PerformanceCounterAtSystemTime(const timespec& systemTime, LONGLONG* pTicks);

// Test seams, not in the class library. The first takes the counter away, as on a machine
// without one. The second drives it by hand: while pTicks is set, the counter reads *pTicks
// and the frequency is llFrequency (which may be 0); nullptr goes back to the clock. The
// network engine's thread reads the counter too: *pTicks must outlive every socket.
void SetPerformanceCounterAvailableForTest(bool bAvailable);
void SetPerformanceCounterSourceForTest(const std::atomic<LONGLONG>* pTicks, LONGLONG llFrequency);
