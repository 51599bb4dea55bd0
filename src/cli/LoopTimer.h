#pragma once
// A timer of the command-line program's event loop, stopped when it goes.
#include <functional>

class CLoopTimer {
public:
    CLoopTimer() = default;
    ~CLoopTimer() { Stop(); }
    CLoopTimer(const CLoopTimer&) = delete;
    CLoopTimer& operator=(const CLoopTimer&) = delete;

    // Runs fn after ms, and then every ms if repeat; starting again replaces the last start.
    void Start(int ms, bool repeat, std::function<void()> fn);
    void Stop();
    bool Active() const { return m_id != 0; }

private:
    int m_id = 0;
};
