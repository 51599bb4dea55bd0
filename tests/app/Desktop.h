#pragma once
// What the tests of the program on a desktop (an X server with a window manager, started by
// RunOnDesktop.sh) ask of it: whether they run there, and when the window manager has framed a
// window.
#include <QRect>

class QWidget;

// On Qt's X11 platform, as RunOnDesktop.sh runs the test; other runs skip.
bool OnX11();
// The window manager has framed the window: it told the window the size of its frame.
bool Framed(QWidget* window);
// The work area of the screen the window is on.
QRect WorkAreaOf(QWidget* window);
