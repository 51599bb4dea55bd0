/*
 * Saves and restores the place and show state of a top-level window, and answers monitor queries
 * from Qt's list of screens. Both placement calls refuse a record whose length field is wrong, so
 * a caller must fill it in before reading as well as before writing. A monitor handle is a QScreen
 * pointer under another type, and it is looked up in the current screen list before its screen is
 * used. Rectangles leave here with exclusive right and bottom edges.
 */
#include "platform/window/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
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

} // namespace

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
