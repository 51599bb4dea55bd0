// CBlockingHold for a program without windows. The window program's hold keeps the user's
// input back and lets painting go on while a blocking call waits; here there is neither, so a
// wait is a plain poll and the hold keeps only its other duty: notifications deferred while a
// call waits run from the event loop after the outermost wait, in the order they came.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <unordered_set>
#include <utility>

#include "cli/EventLoop.h"
#include "cli/HoldInterrupt.h"
#include "platform/core/BlockingHold.h"

namespace {

struct DeferredCall {
    const void* key;
    std::function<void()> fn;
};

struct HoldState {
    int depth = 0;
    int interruptFd = -1;
    std::deque<DeferredCall> held;
    std::unordered_set<const void*> pendingKeys;
};

HoldState& State() {
    static HoldState state;
    return state;
}

void Post(DeferredCall call);

void RunOrHold(DeferredCall call) {
    HoldState& s = State();
    if (s.depth > 0) {
        s.held.push_back(std::move(call));
        return;
    }
    if (call.key != nullptr)
        s.pendingKeys.erase(call.key);
    call.fn();
}

void Post(DeferredCall call) {
    CEventLoop::Instance().Post([call = std::move(call)]() mutable { RunOrHold(std::move(call)); });
}

} // namespace

void SetHoldInterruptFd(int fd) {
    State().interruptFd = fd;
}

bool HoldInterrupted() {
    const int fd = State().interruptFd;
    pollfd pfd{fd, POLLIN, 0};
    return fd >= 0 && ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0;
}

CBlockingHold::CBlockingHold() {
    ++State().depth;
}

CBlockingHold::~CBlockingHold() {
    HoldState& s = State();
    if (--s.depth > 0)
        return;
    std::deque<DeferredCall> held;
    held.swap(s.held);
    for (DeferredCall& call : held)
        Post(std::move(call));
}

bool CBlockingHold::IsActive() {
    return State().depth > 0;
}

// There is no mouse and there are no windows to block: nothing to ask.
void CBlockingHold::SetDragTest(bool (*)(const QEvent*)) {}
void CBlockingHold::SetModalTest(bool (*)(QObject*)) {}

void CBlockingHold::Defer(const void* key, std::function<void()> fn) {
    HoldState& s = State();
    if (key != nullptr && !s.pendingKeys.insert(key).second)
        return;
    DeferredCall call{key, std::move(fn)};
    if (IsActive())
        s.held.push_back(std::move(call));
    else
        Post(std::move(call));
}

int CBlockingHold::WaitFd(int fd, short pollEvents, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    CBlockingHold hold;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const int interruptFd = State().interruptFd;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fds[2] = {{fd, pollEvents, 0}, {interruptFd, POLLIN, 0}};
        const int n =
            ::poll(fds, interruptFd >= 0 ? 2 : 1, static_cast<int>(std::max<long long>(left, 0)));
        if (n < 0 && errno != EINTR)
            return POLLERR;
        if (n > 0 && fds[0].revents != 0)
            return fds[0].revents;
        if (n > 0 && fds[1].revents != 0)
            return 0;
        if (left <= 0)
            return 0;
    }
}

// A termination signal is what asks this program to close: its pipe ends every wait.
void CBlockingHold::AskClose() {}

bool CBlockingHold::CloseAsked() {
    return HoldInterrupted();
}
