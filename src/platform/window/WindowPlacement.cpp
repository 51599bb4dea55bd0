#include "platform/window/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/window/Wnd.h"

static_assert(sizeof(WINDOWPLACEMENT) == 44, "the placement record has its Windows size");

namespace {

// QRect::right() is left + width - 1, so the edges come from the size: a screen at 0 that is 1920
// wide gives right = 1920, not 1919.
RECT ToRect(const QRect& q) {
    return RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
}

// The handle is only compared with the connected screens, not dereferenced, so one whose screen
// has gone gives null.
QScreen* ScreenOf(HMONITOR h) {
    auto* wanted = reinterpret_cast<QScreen*>(h);
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.contains(wanted) ? wanted : nullptr;
}

HMONITOR MonitorOf(QScreen* s) {
    return reinterpret_cast<HMONITOR>(s);
}

// Pixels of the rectangle on the screen; wide, since rectangles may come from anywhere.
long long OverlapArea(const RECT& r, const QRect& screen) {
    const long long w = std::min<long long>(r.right, screen.left() + screen.width()) -
                        std::max<long long>(r.left, screen.left());
    const long long h = std::min<long long>(r.bottom, screen.top() + screen.height()) -
                        std::max<long long>(r.top, screen.top());
    // Both extents must be positive, since two negative ones would multiply to a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

// Distance along both axes from the rectangle to the screen, 0 where they overlap.
long long GapTo(const RECT& r, const QRect& screen) {
    // Ranges exclude their end: 2000 to 2100 against a screen from 0 to 1920 gives 80, and
    // touching edges give 0.
    auto gap = [](long long lo, long long hi, long long slo, long long shi) {
        return lo >= shi ? lo - shi : slo >= hi ? slo - hi : 0;
    };
    const long long dx = gap(r.left, r.right, screen.left(), screen.left() + screen.width());
    const long long dy = gap(r.top, r.bottom, screen.top(), screen.top() + screen.height());
    // The squared distance is enough, as callers only compare gaps.
    return dx * dx + dy * dy;
}

// Moves the window's frame into the work area of its screen, and cuts it to that area where it
// is larger.
void FitFrame(QWidget* w) {
    if (w->isMaximized() || w->isMinimized() || w->isFullScreen())
        return; // the desktop places such a window itself
    const QRect frame = w->frameGeometry();
    const RECT r = ToRect(frame);
    QScreen* screen = reinterpret_cast<QScreen*>(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
    if (screen == nullptr)
        return;
    const QRect work = screen->availableGeometry();
    const QSize decorations = frame.size() - w->size();
    const QSize fitted = frame.size().boundedTo(work.size());
    const QPoint corner(
        std::clamp(frame.left(), work.left(), work.left() + work.width() - fitted.width()),
        std::clamp(frame.top(), work.top(), work.top() + work.height() - fitted.height()));
    if (fitted != frame.size())
        w->resize((fitted - decorations).expandedTo(QSize(1, 1)));
    if (corner != frame.topLeft())
        w->move(corner); // a window's position is its frame's
}

// Fits the window's frame whenever it moves or changes size, until the window is shown with its
// frame known: the desktop frames a window before it shows it.
class CFrameFitter : public QObject {
public:
    explicit CFrameFitter(QWidget* w) : QObject(w), m_widget(w) {
        w->installEventFilter(this);
        FitFrame(w);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget) {
            switch (event->type()) {
            case QEvent::Show:
                WatchWindow();
                [[fallthrough]];
            case QEvent::Move:
            case QEvent::Resize:
                FitFrame(m_widget);
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::Expose && m_widget != nullptr &&
                   m_widget->windowHandle()->isExposed()) {
            FitFrame(m_widget);
            deleteLater(); // framed and shown: from now on the window is the user's
        }
        return false;
    }

private:
    void WatchWindow() {
        if (QWindow* handle = m_widget->windowHandle(); handle != nullptr && !m_bWatching) {
            handle->installEventFilter(this);
            m_bWatching = true;
        }
    }

    QPointer<QWidget> m_widget;
    bool m_bWatching = false;
};

} // namespace

void FitFrameToWorkArea(CWnd* pWnd) {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || !pWnd->m_hWnd->isWindow())
        return;
    QWidget* w = pWnd->m_hWnd;
    if (w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed()) {
        FitFrame(w);
        return;
    }
    new CFrameFitter(w); // owned by the window; goes once the window is shown
}

BOOL GetWindowPlacement(const CWnd* pWnd, WINDOWPLACEMENT* p) {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || p == nullptr ||
        p->length != sizeof(WINDOWPLACEMENT))
        return FALSE;
    QWidget* w = pWnd->m_hWnd;
    const bool away = w->isMaximized() || w->isMinimized() || w->isFullScreen();
    QRect normal = away ? w->normalGeometry() : w->geometry();
    if (!normal.isValid())
        normal = w->geometry();
    // The frame's corner lies as far from the window's own area as the desktop draws it now.
    normal.moveTopLeft(normal.topLeft() - (w->geometry().topLeft() - w->frameGeometry().topLeft()));
    p->flags = 0;
    // Minimised is tested first, so a window that is both minimised and maximised reports 2.
    p->showCmd = w->isMinimized() ? 2u : w->isMaximized() ? 3u : w->isVisible() ? 1u : 0u;
    p->ptMinPosition = POINT{-1, -1};
    p->ptMaxPosition = POINT{-1, -1};
    p->rcNormalPosition = ToRect(normal);
    return TRUE;
}

BOOL SetWindowPlacement(CWnd* pWnd, const WINDOWPLACEMENT* p) {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || p == nullptr ||
        p->length != sizeof(WINDOWPLACEMENT))
        return FALSE;
    QWidget* w = pWnd->m_hWnd;
    const CRect r(p->rcNormalPosition);
    // The special state is left first, so that the move and resize act on the normal rectangle.
    if (w->isMaximized() || w->isMinimized())
        w->showNormal();
    w->move(r.left, r.top); // a window's position is its frame's
    w->resize(std::max(0, r.Width()), std::max(0, r.Height()));
    // Going through CWnd keeps its WS_VISIBLE bit in step with the widget.
    pWnd->ShowWindow(static_cast<int>(p->showCmd));
    return TRUE;
}

HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags) {
    QScreen* best = nullptr;
    long long bestArea = 0;
    // The strict comparison keeps the first screen on a tie, and best stays null when no screen
    // overlaps.
    for (QScreen* s : QGuiApplication::screens())
        if (const long long a = OverlapArea(*lprc, s->geometry()); a > bestArea) {
            best = s;
            bestArea = a;
        }
    if (best != nullptr || dwFlags == MONITOR_DEFAULTTONULL)
        return MonitorOf(best);
    if (dwFlags == MONITOR_DEFAULTTOPRIMARY)
        return MonitorOf(QGuiApplication::primaryScreen());
    long long bestGap = 0;
    // The first screen is taken whatever its gap; later ones must be strictly nearer.
    for (QScreen* s : QGuiApplication::screens())
        if (const long long g = GapTo(*lprc, s->geometry()); best == nullptr || g < bestGap) {
            best = s;
            bestGap = g;
        }
    return MonitorOf(best);
}

BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi) {
    QScreen* s = ScreenOf(hMonitor);
    if (s == nullptr || lpmi == nullptr || lpmi->cbSize != sizeof(MONITORINFO))
        return FALSE;
    lpmi->rcMonitor = ToRect(s->geometry());
    lpmi->rcWork = ToRect(s->availableGeometry());
    lpmi->dwFlags = s == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL EnumDisplayMonitors(void* hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData) {
    if (hdc != nullptr || lprcClip != nullptr || lpfnEnum == nullptr)
        return FALSE;
    for (QScreen* s : QGuiApplication::screens()) {
        RECT r = ToRect(s->geometry());
        // A callback that stops the loop does not make the call fail: the result is still TRUE.
        if (!lpfnEnum(MonitorOf(s), nullptr, &r, dwData))
            break;
    }
    return TRUE;
}
