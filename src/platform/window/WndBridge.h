#pragma once
// Platform-internal: the Qt side of a window. The bridge watches the widget of one window and
// hands its events to the window, which turns them into messages (WndBridge.cpp).
#include <QEvent>
#include <QObject>

#include "platform/window/Wnd.h"

// Watches the widget of one window and turns its Qt events into messages.
class CWndBridge : public QObject {
public:
    explicit CWndBridge(CWnd* owner) : m_owner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Destroy) // the widget goes without DestroyWindow
            return false;
        return m_owner->HandleQtEvent(watched, event);
    }
    void WidgetDestroyed() { m_owner->OnWidgetGone(); }

private:
    CWnd* m_owner;
};
