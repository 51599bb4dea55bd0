#include "platform/docview/TerminationSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/BlockingHold.h"
#include "platform/docview/WinApp.h"
#include "platform/window/Messages.h"
#include "platform/window/Wnd.h"

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
constexpr int kModalRetryMs = 100;

// The write end of the pipe, for the handler; -1 while no object lives.
volatile sig_atomic_t g_writeEnd = -1;

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (g_writeEnd >= 0) [[maybe_unused]]
        const ssize_t n = ::write(g_writeEnd, &byte, 1); // full pipe: one is enough
    errno = saved;
}

} // namespace

struct CTerminationSignals::Impl {
    int pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier; // present while the handlers are installed
    std::array<struct sigaction, kSignals.size()> previous{};

    // Empties the pipe and asks the main window to close, as its close box does.
    void Drain() {
        char bytes[64];
        while (::read(pipe[0], bytes, sizeof bytes) > 0) {
        }
        Close();
    }

    // While a modal dialog or message box is up, its caller is still running and the close box
    // of the main window cannot be used: the box is ended as its own close button ends it, so
    // that its caller returns, and the main window closes once no box is left (one that the
    // caller opens next is ended in turn).
    void Close() {
        // A call that waits gives up at once, and the close comes right after it returns.
        if (CBlockingHold::IsActive())
            CBlockingHold::AskClose();
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            QTimer::singleShot(kModalRetryMs, notifier.get(), [this] { Close(); });
            return;
        }
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd != nullptr)
            app->m_pMainWnd->PostMessage(WM_CLOSE);
    }
};

CTerminationSignals::CTerminationSignals() : m_impl(std::make_unique<Impl>()) {
    Impl& d = *m_impl;
    if (::pipe2(d.pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default action
    d.notifier = std::make_unique<QSocketNotifier>(d.pipe[0], QSocketNotifier::Read);
    QObject::connect(d.notifier.get(), &QSocketNotifier::activated, [&d] { d.Drain(); });
    g_writeEnd = d.pipe[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &d.previous[i]);
}

CTerminationSignals::~CTerminationSignals() {
    Impl& d = *m_impl;
    if (d.notifier)
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &d.previous[i], nullptr);
    g_writeEnd = -1;
    d.notifier.reset();
    for (const int fd : d.pipe)
        if (fd >= 0)
            ::close(fd);
}
