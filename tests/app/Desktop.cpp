#include "Desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool Framed(QWidget* window) {
    QWindow* handle = window->windowHandle();
    return handle != nullptr && handle->isExposed() && handle->frameMargins().top() > 0;
}

QRect WorkAreaOf(QWidget* window) {
    QScreen* screen = window->screen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}
