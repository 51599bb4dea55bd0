#pragma once
// CFrameClock: the clock of a top-level window for every control in it that shows its changes
// at most once per frame (the static texts, the log). A change is shown at once when the
// window has shown none for a frame's time, or when a frame is being made now; otherwise at
// the window's next frame, together with every other change asked for until then, so that
// the window paints them in one pass instead of each at its own moment.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QTimer;
class QWidget;

class CFrameClock : public QObject {
public:
    static constexpr int kFrameMs = 16;

    // The clock of the window that widget is in; made with the window's first change.
    static CFrameClock& Of(QWidget* widget);

    // Calls show now or at the next frame, unless its context is gone by then. A control asks
    // once until its show has run (it keeps that itself).
    void Show(QObject* context, std::function<void()> show);

private:
    explicit CFrameClock(QWidget* window);
    void StartFrame();
    void Tick();

    QElapsedTimer m_sinceFrame;
    bool m_bFrameOpen = false; // a frame has begun in this turn of the event loop
    QTimer* m_timer;
    struct Pending {
        QPointer<QObject> context;
        std::function<void()> show;
    };
    std::vector<Pending> m_pending;
};
