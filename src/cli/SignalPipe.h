#pragma once
// SIGINT and SIGTERM as an event of the event loop: the handler only writes a byte to a pipe,
// whose read end the loop watches. SIGPIPE is ignored, so that a reader that has gone shows
// as a failed write instead of killing the program.
#include <functional>

class CSignalPipe {
public:
    explicit CSignalPipe(std::function<void()> onSignal);
    ~CSignalPipe();
    CSignalPipe(const CSignalPipe&) = delete;
    CSignalPipe& operator=(const CSignalPipe&) = delete;

    // Readable once a signal has come; stays readable.
    int ReadFd() const;

private:
    std::function<void()> m_onSignal;
};
