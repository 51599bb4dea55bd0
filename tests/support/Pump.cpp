#include "Pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <private/qobject_p.h>
#include <private/qthread_p.h>

bool PumpUntil(const std::function<bool()>& cond, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired())
            return cond();
        // Deferred deletions run only at this loop level, so events are handled here first;
        // then the wait sleeps in a nested loop until something happens or a few milliseconds
        // pass, so it costs no CPU (processEvents with a time limit would spin).
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cond())
            return true;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void PumpPending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool RunLoopUntil(const std::function<bool()>& cond, int timeoutMs) {
    // Each pass is one of the message loop's: it may sleep until something happens, which the
    // check timer makes at most a few milliseconds. QEventLoop::exec itself is not used, since
    // it returns at once for good once a test has ended a program (QCoreApplication::exit).
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(5);
    while (!cond() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents |
                                        QEventLoop::EventLoopExec);
    return cond();
}

void ForgetEarlierExit() {
    // Any object of this thread reaches the thread's data; a plain one has a private part whose
    // type the library exports.
    QObject probe;
    QObjectPrivate::get(&probe)->threadData.loadRelaxed()->quitNow = false;
}
