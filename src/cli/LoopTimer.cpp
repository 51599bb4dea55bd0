/*
 * Holds at most one of the loop's timers by its id, zero meaning none, and cancels it before a new
 * start.
 */
#include "cli/LoopTimer.h"

#include <chrono>
#include <utility>

#include "cli/EventLoop.h"

void CLoopTimer::Start(int ms, bool repeat, std::function<void()> fn) {
    Stop();
    CEventLoop& loop = CEventLoop::Instance();
    const auto due = CEventLoop::Clock::now() + std::chrono::milliseconds(ms);
    if (repeat) {
        m_id = loop.AddTimer(due, ms, std::move(fn));
        return;
    }
    // A single shot is no longer active once it has run.
    m_id = loop.AddTimer(due, 0, [this, fn = std::move(fn)] {
        // Cleared before the call, so a Start made inside fn keeps its new id.
        m_id = 0;
        fn();
    });
}

void CLoopTimer::Stop() {
    if (m_id != 0)
        CEventLoop::Instance().CancelTimer(m_id);
    m_id = 0;
}
