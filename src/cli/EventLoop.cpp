/*
 * Each pass of Run polls the engine's descriptor together with the watched ones, then turns the
 * engine and calls the handlers of readable descriptors, the due timers and the posted calls, in
 * that order. TimeoutMs bounds the poll by the nearest timer, or by zero while a posted call
 * waits. Exit only sets a flag, tested before each handler, so the handler that calls it still
 * runs to its end.
 */
#include "cli/EventLoop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/net/EngineTurn.h"

CEventLoop& CEventLoop::Instance() {
    static CEventLoop loop;
    return loop;
}

void CEventLoop::Watch(int fd, std::function<void()> onReadable) {
    m_watched.push_back(Watched{fd, false, std::move(onReadable)});
}

void CEventLoop::Pause(int fd, bool paused) {
    for (Watched& w : m_watched) {
        if (w.fd == fd)
            w.paused = paused;
    }
}

void CEventLoop::Post(std::function<void()> fn) {
    m_posted.push_back(std::move(fn));
}

int CEventLoop::AddTimer(Clock::time_point due, int intervalMs, std::function<void()> fn) {
    const int id = m_nextTimer++;
    m_timers[id] = Timer{due, intervalMs, std::move(fn)};
    return id;
}

void CEventLoop::CancelTimer(int id) {
    m_timers.erase(id);
}

void CEventLoop::Exit(int code) {
    // The first code wins: a later Exit changes nothing.
    if (m_exit)
        return;
    m_exit = true;
    m_code = code;
}

int CEventLoop::TimeoutMs() const {
    if (!m_posted.empty())
        return 0;
    // -1 stands for no timer at all, which poll takes as no time limit.
    long long timeout = -1;
    const Clock::time_point now = Clock::now();
    for (const auto& [id, timer] : m_timers) {
        // Rounded up: a wake before the due time would only wait again.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(timer.due - now).count();
        const long long ms = std::max<long long>(left, 0);
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    return EngineTurnWaitMs(static_cast<int>(std::min<long long>(timeout, INT_MAX)));
}

void CEventLoop::RunDueTimers() {
    const Clock::time_point now = Clock::now();
    // The due ids are gathered first, because a handler may add or cancel timers while they run. A
    // timer added by one waits for the next pass.
    std::vector<int> due;
    for (const auto& [id, timer] : m_timers) {
        if (timer.due <= now)
            due.push_back(id);
    }
    for (int id : due) {
        auto it = m_timers.find(id);
        if (it == m_timers.end() || m_exit)
            continue; // cancelled by a handler that ran before it
        // A copy, since the handler may cancel its own timer and so erase the entry that holds the
        // function.
        std::function<void()> fn = it->second.fn;
        if (it->second.intervalMs > 0) {
            const auto interval = std::chrono::milliseconds(it->second.intervalMs);
            it->second.due += interval;
            // With due 100 and interval 50, a tick run at 120 is next due at 150; one run at 170
            // finds 150 already past and moves to 220.
            if (it->second.due <= now)
                it->second.due = now + interval;
        } else {
            m_timers.erase(it);
        }
        fn();
    }
}

void CEventLoop::RunPosted() {
    std::vector<std::function<void()>> posted;
    // Calls posted by these calls land in the emptied list and run on the next pass.
    posted.swap(m_posted);
    for (std::function<void()>& fn : posted) {
        if (m_exit)
            return;
        fn();
    }
}

int CEventLoop::Run() {
    const int engineFd = EngineTurnFd();
    std::vector<pollfd> fds;
    while (!m_exit) {
        fds.clear();
        fds.push_back(pollfd{engineFd, POLLIN, 0});
        for (const Watched& w : m_watched)
            fds.push_back(pollfd{w.fd, static_cast<short>(w.paused ? 0 : POLLIN), 0});
        const int n = ::poll(fds.data(), fds.size(), TimeoutMs());
        if (n < 0 && errno != EINTR)
            break;
        TurnEngine();
        // A handler may add watches: only those polled are looked at.
        const std::size_t polled = fds.size() - 1;
        for (std::size_t i = 0; i < polled && !m_exit; ++i) {
            // The engine's entry comes first, hence i + 1. The pause is tested again because poll
            // reports a hangup or error even with no events asked for, and an earlier handler may
            // just have paused this watch.
            if ((fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !m_watched[i].paused)
                m_watched[i].onReadable();
        }
        RunDueTimers();
        RunPosted();
    }
    return m_code;
}
