// The translation of a window's Qt events into its messages: size, focus, keys, the mouse
// and the cursor.
#include "platform/window/WndBridge.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/gdi/Cursor.h"
#include "platform/window/KeyMap.h"

namespace {

LPARAM ScreenPointParam(QPointF global) {
    const QPoint p = global.toPoint();
    return MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y()));
}

// Where a screen point falls in the window, asked before the mouse is delivered to it.
LRESULT HitTestAt(CWnd* w, QPointF global) {
    return w->SendMessage(WM_NCHITTEST, 0, ScreenPointParam(global));
}

// The mouse has come over the window: it picks its cursor, or leaves its parent's.
void SendSetCursor(CWnd* w, LRESULT hit) {
    const HWND before = SetCursorWindow(w->m_hWnd);
    const LPARAM where = MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(WM_MOUSEMOVE));
    const LRESULT set = w->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(w), where);
    SetCursorWindow(before);
    if (!set && w->m_hWnd != nullptr)
        w->m_hWnd->unsetCursor();
}

} // namespace

bool CWnd::HandleQtEvent(QObject* watched, QEvent* event) {
    if (watched != m_hWnd)
        return false;
    switch (event->type()) {
    case QEvent::Resize: {
        if (FindEntry(WM_SIZE, 0, 0)) {
            CRect client; // WM_SIZE tells the client size, without the non-client parts
            GetClientRect(client);
            SendMessage(
                WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())));
        }
        return false;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        const UINT msg = event->type() == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS;
        if (FindEntry(msg, 0, 0))
            SendMessage(msg, 0);
        return false;
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        const bool wantKey = FindEntry(WM_KEYDOWN, 0, 0) != nullptr;
        const bool wantChar = FindEntry(WM_CHAR, 0, 0) != nullptr && !ke->text().isEmpty();
        if (!wantKey && !wantChar)
            return false;
        bool passOn = true;
        if (wantKey) {
            m_bDefaultReached = false;
            SendMessage(WM_KEYDOWN, VirtualKeyFromQt(ke->key()), 1);
            passOn = m_bDefaultReached;
        }
        if (wantChar) {
            bool charPass = true;
            for (QChar c : ke->text()) {
                m_bDefaultReached = false;
                SendMessage(WM_CHAR, c.unicode(), 1);
                charPass = charPass && m_bDefaultReached;
            }
            passOn = passOn && charPass;
        }
        return !passOn;
    }
    case QEvent::Enter: {
        auto* ee = static_cast<QEnterEvent*>(event);
        if (!FindEntry(WM_SETCURSOR, 0, 0))
            return false;
        const LRESULT hit = HitTestAt(this, ee->globalPosition());
        if (hit != HTTRANSPARENT)
            SendSetCursor(this, hit);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        const UINT msg = event->type() == QEvent::MouseButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        if (!FindEntry(msg, 0, 0))
            return false;
        // A window that lets the mouse through gets no buttons; the release belongs to the
        // window under the mouse, not to the one that saw the press.
        if (!m_hWnd->rect().contains(me->position().toPoint()) ||
            HitTestAt(this, me->globalPosition()) == HTTRANSPARENT)
            return false;
        m_bDefaultReached = false;
        const QPoint p = me->position().toPoint();
        SendMessage(msg, 0, MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())));
        return !m_bDefaultReached;
    }
    default:
        return false;
    }
}
