/*
 * Drives a widget from below Qt's widget layer: the widget is resolved to the native QWindow of
 * its top-level window, and mouse, key and close events for that window go into
 * QWindowSystemInterface. The queued ones take effect only once the event loop runs, so a test has
 * to pump it before checking results.
 */
#include "WindowSystemInput.h"

#include <QAbstractEventDispatcher>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <qpa/qwindowsysteminterface.h>

namespace {

// windowHandle() stays null until the top-level widget has a native window, so input for a widget
// never shown is silently dropped.
QWindow* TopLevelWindow(QWidget* widget) {
    QWidget* top = widget->window();
    return top != nullptr ? top->windowHandle() : nullptr;
}

} // namespace

void QueueClick(QWidget* target) {
    QueueClickAt(target, target->rect().center());
}

void QueueClickAt(QWidget* target, QPoint at, int clicks) {
    QWindow* window = TopLevelWindow(target);
    if (window == nullptr)
        return;
    const QPointF local = target->mapTo(target->window(), at);
    const QPointF global = window->mapToGlobal(local.toPoint());
    // Two rounds at one spot with no delay are what Qt turns into a double click.
    for (int i = 0; i < clicks; ++i) {
        QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::LeftButton,
                                                 Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton,
                                                 Qt::LeftButton, QEvent::MouseButtonRelease);
    }
}

void QueueKey(QWidget* window, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    QWindow* handle = TopLevelWindow(window);
    if (handle == nullptr)
        return;
    QWindowSystemInterface::handleKeyEvent(handle, QEvent::KeyPress, qtKey, modifiers, text);
    QWindowSystemInterface::handleKeyEvent(handle, QEvent::KeyRelease, qtKey, modifiers, text);
}

void QueueClose(QWidget* window) {
    if (QWindow* handle = TopLevelWindow(window))
        QWindowSystemInterface::handleCloseEvent(handle);
}

void CloseNow(QWidget* window) {
    // Synchronous delivery runs the close handling before this returns.
    if (QWindow* handle = TopLevelWindow(window))
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            handle);
}

const char* EventDispatcherName() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher != nullptr ? dispatcher->metaObject()->className() : "";
}

bool RunsOnGlibDispatcher() {
    return std::strstr(EventDispatcherName(), "Glib") != nullptr;
}
