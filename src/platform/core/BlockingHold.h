#pragma once
// While a blocking socket call waits, only painting goes on: the user's input and the
// program's notifications are held and handled, in the order they came, once the outermost
// hold ends. Platform code that delivers notifications (socket events, window timers) asks
// IsActive() and, while it is, hands its delivery to Defer() instead of making it.
#include <functional>

class QEvent;

class CBlockingHold {
public:
    CBlockingHold();  // enters the hold; holds nest
    ~CBlockingHold(); // leaves it; the outermost leave releases what was held
    CBlockingHold(const CBlockingHold&) = delete;
    CBlockingHold& operator=(const CBlockingHold&) = delete;

    static bool IsActive();

    // Whether a mouse move is the user's input: a drag is, a hover only changes looks. The
    // sockets and the hold need Qt Core alone, so the window layer, which knows the mouse,
    // answers it (CPlatformApp sets the test); without a test no move is held.
    static void SetDragTest(bool (*isDrag)(const QEvent* move));

    // Queues fn to run from the event loop after the outermost hold has ended. With a non-null
    // key at most one entry per key is pending: a timer tick that fell due twice is delivered
    // once. Entries run in the order they were queued, interleaved with the held input.
    static void Defer(const void* key, std::function<void()> fn);

    // Polls fd for pollEvents for up to timeoutMs, letting paint and other non-input events be
    // processed meanwhile; returns the revents seen, or 0 on timeout.
    static int WaitFd(int fd, short pollEvents, int timeoutMs);
};
