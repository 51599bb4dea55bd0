#pragma once
// While a blocking socket call waits, only painting goes on: the user's input and the
// program's notifications are held, and handled from the event loop once the outermost hold
// has ended: first the input, in the order it came, then the notifications in theirs, so a
// run of blocking calls never starves the user. Platform code that delivers notifications
// (socket events, window timers, posted messages) or destroys windows asks IsActive() and,
// while it is, hands its work to Defer() instead of doing it: nothing a waiting call uses is
// destroyed before the outermost wait returns.
#include <functional>

class QEvent;
class QObject;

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

    // Whether input for receiver would now go to a window that a modal window blocks; such
    // input is dropped when it is handed back. The window layer answers it (CPlatformApp sets
    // the test); without a test nothing is dropped.
    static void SetModalTest(bool (*isBlocked)(QObject* receiver));

    // Queues fn to run from the event loop after the outermost hold has ended. With a non-null
    // key at most one entry per key is pending: a timer tick that fell due twice is delivered
    // once. Entries run in the order they were queued, after the input held with them.
    static void Defer(const void* key, std::function<void()> fn);

    // Polls fd for pollEvents for up to timeoutMs, inside a hold, letting painting and other
    // events go on meanwhile; returns the revents seen, or 0 on timeout or once the program
    // is asked to close.
    static int WaitFd(int fd, short pollEvents, int timeoutMs);

    // The program is asked to close (its close box, a termination signal) while a call waits:
    // the wait ends at once, and the close waits for nothing else. CloseAsked() is true from
    // then until the held close has been handled: a call that gave up answers WSAEINTR, as a
    // cancelled blocking call does, and no message box is shown meanwhile.
    static void AskClose();
    static bool CloseAsked();
};
