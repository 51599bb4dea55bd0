#pragma once
// The ordinary ways a desktop session or a terminal ends a program (SIGTERM at logout or from
// kill, SIGINT from Ctrl+C, SIGHUP when the terminal goes) close the main window as its close
// box does, so the program saves what it saves at a normal exit. Windows programs get WM_CLOSE
// or WM_QUERYENDSESSION instead; there is no such signal there.
//
// While an object lives, the three signals write to a pipe that the message loop watches; the
// loop then posts WM_CLOSE to the application's main window. A modal dialog or message box that
// is up is first ended as its close button ends it, so that the code that opened it returns
// before any window goes; the main window closes once no box is left. The handlers in place
// before are put back when the object goes.
#include <memory>

class CTerminationSignals {
public:
    CTerminationSignals();
    ~CTerminationSignals();
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
