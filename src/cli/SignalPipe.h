#pragma once
// SIGINT, SIGTERM and SIGHUP as an event of the event loop: the handler only writes the
// signal's number to a pipe, whose read end the loop watches. A signal the parent left
// ignored (nohup, trap '' INT) stays ignored. SIGPIPE is ignored, so that a reader that has
// gone shows as a failed write instead of killing the program.
#include <functional>

class CSignalPipe {
public:
    // Installs the handlers; the loop's watch calls onSignal with the first signal's number.
    CSignalPipe();
    ~CSignalPipe();
    CSignalPipe(const CSignalPipe&) = delete;
    CSignalPipe& operator=(const CSignalPipe&) = delete;

    // What a signal does once the run is set up; a signal that came earlier is handled as
    // soon as the loop runs.
    void OnSignal(std::function<void(int signal)> onSignal) { m_onSignal = std::move(onSignal); }

    // Readable once a signal has come; stays readable.
    int ReadFd() const;

private:
    std::function<void(int signal)> m_onSignal;
};

// The exit status of a run a signal ended, as shells report it: 128 + the signal's number.
inline int SignalExitStatus(int signal) {
    return 128 + signal;
}
