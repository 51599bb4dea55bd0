/*
 * Hands a signal over to the event loop, so that its callback runs as ordinary code rather than
 * inside a handler. The pipe is file-wide because a handler gets no object. The watch captures
 * this, so the object must outlive the loop's last turn.
 */
#include "cli/SignalPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "cli/EventLoop.h"

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
bool g_installed[std::size(kSignals)] = {};

void OnSignalArrived(int signal) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

CSignalPipe::CSignalPipe() {
    ::signal(SIGPIPE, SIG_IGN);
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    CEventLoop::Instance().Watch(g_pipe[0], [this] {
        // The pipe is left full: the run ends, and any later wait ends at once too.
        CEventLoop::Instance().Pause(g_pipe[0], true);
        char byte = 0;
        const ssize_t n = ::read(g_pipe[0], &byte, 1);
        // A failed read counts as SIGTERM, for which SignalExitStatus gives 128 + 15 = 143.
        const int signal = n == 1 ? static_cast<unsigned char>(byte) : SIGTERM;
        [[maybe_unused]] const ssize_t back = ::write(g_pipe[1], &byte, 1);
        if (m_onSignal)
            m_onSignal(signal);
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignalArrived;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction old {};
        // A skipped signal keeps its false in g_installed, so the destructor leaves it ignored.
        if (::sigaction(kSignals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        g_installed[i] = ::sigaction(kSignals[i], &sa, nullptr) == 0;
    }
}

CSignalPipe::~CSignalPipe() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (g_installed[i])
            ::signal(kSignals[i], SIG_DFL);
}

int CSignalPipe::ReadFd() const {
    return g_pipe[0];
}
