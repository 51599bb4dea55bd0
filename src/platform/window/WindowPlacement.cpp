#include "platform/window/WindowPlacement.h"

#include <QWidget>

#include "platform/window/Wnd.h"

static_assert(sizeof(WINDOWPLACEMENT) == 44, "the placement record has its Windows size");

BOOL GetWindowPlacement(const CWnd* pWnd, WINDOWPLACEMENT* p) {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || p == nullptr ||
        p->length != sizeof(WINDOWPLACEMENT))
        return FALSE;
    QWidget* w = pWnd->m_hWnd;
    const bool away = w->isMaximized() || w->isMinimized() || w->isFullScreen();
    QRect normal = away ? w->normalGeometry() : w->geometry();
    if (!normal.isValid())
        normal = w->geometry();
    p->flags = 0;
    p->showCmd = w->isMinimized() ? 2u : w->isMaximized() ? 3u : w->isVisible() ? 1u : 0u;
    p->ptMinPosition = POINT{-1, -1};
    p->ptMaxPosition = POINT{-1, -1};
    p->rcNormalPosition = RECT{normal.left(), normal.top(), normal.left() + normal.width(),
                               normal.top() + normal.height()};
    return TRUE;
}

BOOL SetWindowPlacement(CWnd* pWnd, const WINDOWPLACEMENT* p) {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || p == nullptr ||
        p->length != sizeof(WINDOWPLACEMENT))
        return FALSE;
    QWidget* w = pWnd->m_hWnd;
    const CRect r(p->rcNormalPosition);
    if (w->isMaximized() || w->isMinimized())
        w->showNormal();
    w->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
    pWnd->ShowWindow(static_cast<int>(p->showCmd));
    return TRUE;
}
