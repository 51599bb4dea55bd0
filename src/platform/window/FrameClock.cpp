#include "platform/window/FrameClock.h"

#include <QTimer>
#include <QWidget>

namespace {
constexpr char kClockName[] = "tarvexFrameClock";
} // namespace

CFrameClock& CFrameClock::Of(QWidget* widget) {
    QWidget* window = widget->window();
    if (auto* clock = window->findChild<QObject*>(kClockName, Qt::FindDirectChildrenOnly))
        return *static_cast<CFrameClock*>(clock);
    return *new CFrameClock(window); // the window owns it
}

CFrameClock::CFrameClock(QWidget* window) : QObject(window), m_timer(new QTimer(this)) {
    setObjectName(kClockName);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

void CFrameClock::StartFrame() {
    m_sinceFrame.restart();
    if (m_bFrameOpen)
        return;
    // Whatever else changes before the event loop turns is painted in the same pass. The
    // frame closes with a posted call, which comes before the window's paint request (posted
    // at low priority), so a change made after that paint waits for the next frame.
    m_bFrameOpen = true;
    QMetaObject::invokeMethod(
        this, [this] { m_bFrameOpen = false; }, Qt::QueuedConnection);
}

void CFrameClock::Show(QObject* context, std::function<void()> show) {
    if (m_bFrameOpen || !m_sinceFrame.isValid() || m_sinceFrame.elapsed() >= kFrameMs) {
        StartFrame();
        show();
        return;
    }
    m_pending.push_back({context, std::move(show)});
    if (!m_timer->isActive())
        m_timer->start(static_cast<int>(kFrameMs - m_sinceFrame.elapsed()));
}

void CFrameClock::Tick() {
    StartFrame();
    std::vector<Pending> due;
    due.swap(m_pending);
    for (Pending& p : due) {
        if (p.context)
            p.show();
    }
}
