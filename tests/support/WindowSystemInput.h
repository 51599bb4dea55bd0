#pragma once
// Input as the window system gives it: queued in Qt's platform-integration queue and handed
// out by the event loop, as the desktop's clicks, keys and close button are. Unlike events
// sent or posted to a widget, this input goes through the dispatcher's own filtering of user
// input, so a test can see input that the event loop holds back or skips.
#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

// Queues a left click in the middle of the widget on its top-level window.
void QueueClick(QWidget* target);
// Queues clicks (2: a double click) at a point of the widget, in its own coordinates.
void QueueClickAt(QWidget* target, QPoint at, int clicks = 1);
// Queues a key press and release for the window that has the focus; text is the character the
// key types, which a menu's mnemonics go by.
void QueueKey(QWidget* window, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString());
// Queues the window system's close request for the widget's top-level window.
void QueueClose(QWidget* window);
// Hands the window system's close request to the window at once, from whatever the event loop
// is doing now, as a platform does that delivers it synchronously (QWindow::close does so).
void CloseNow(QWidget* window);
// The name of the event dispatcher the application runs on.
const char* EventDispatcherName();
// True when the dispatcher is the glib one, which the program uses unless QT_NO_GLIB is set.
bool RunsOnGlibDispatcher();
