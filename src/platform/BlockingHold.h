#pragma once
// While a blocking socket call waits, only painting goes on: the user's input and the
// program's notifications are held, and handled from the event loop once the outermost hold
// has ended: first the input, in the order it came, then the notifications in theirs, so a
// run of blocking calls never starves the user. Platform code that delivers notifications
// (socket events, window timers, posted messages) or destroys windows asks IsActive() and,
// while it is, hands its work to Defer() instead of doing it: nothing a waiting call uses is
// destroyed before the outermost wait returns.
#include <functional>

class CBlockingHold {
public:
    CBlockingHold();  // enters the hold; holds nest
    ~CBlockingHold(); // leaves it; the outermost leave releases what was held
    CBlockingHold(const CBlockingHold&) = delete;
    CBlockingHold& operator=(const CBlockingHold&) = delete;

    static bool IsActive();

    // Queues fn to run from the event loop after the outermost hold has ended. With a non-null
    // key at most one entry per key is pending: a timer tick that fell due twice is delivered
    // once. Entries run in the order they were queued, after the input held with them.
    static void Defer(const void* key, std::function<void()> fn);

    // Polls fd for pollEvents for up to timeoutMs, inside a hold, letting painting and other
    // events go on meanwhile; returns the revents seen, or 0 on timeout.
    static int WaitFd(int fd, short pollEvents, int timeoutMs);
};
