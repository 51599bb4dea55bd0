#pragma once
// The command-line program's event loop, on its one thread: it turns the network engine, hands
// the engine's reports to the sockets, and runs the handlers of the handles it watches, its
// timers and the calls posted to it, until Exit.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CEventLoop {
public:
    using Clock = std::chrono::steady_clock;

    static CEventLoop& Instance();

    // While fd is readable, onReadable runs from the loop (unless the watch is paused).
    void Watch(int fd, std::function<void()> onReadable);
    void Pause(int fd, bool paused);
    // A call the loop makes once, after what it is doing now.
    void Post(std::function<void()> fn);
    // Timers: fn runs at due; a repeating one then again every intervalMs from its due time,
    // or from now when the loop fell behind (late ticks are not made up).
    int AddTimer(Clock::time_point due, int intervalMs, std::function<void()> fn);
    void CancelTimer(int id);

    // Runs until Exit; returns its code.
    int Run();
    void Exit(int code);

private:
    struct Watched {
        int fd;
        bool paused;
        std::function<void()> onReadable;
    };
    struct Timer {
        Clock::time_point due;
        int intervalMs;
        std::function<void()> fn;
    };

    int TimeoutMs() const;
    void RunDueTimers();
    void RunPosted();

    std::deque<Watched> m_watched; // a deque: a watch added by a handler moves none
    std::vector<std::function<void()>> m_posted;
    std::map<int, Timer> m_timers;
    int m_nextTimer = 1;
    bool m_exit = false;
    int m_code = 0;
};
