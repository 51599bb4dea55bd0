#pragma once
// What the tests of the program on a desktop (an X server with a window manager, started by
// RunOnDesktop.sh) ask of it: whether they run there, and when the window manager has framed a
// window.
#include <QRect>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// On Qt's X11 platform, as RunOnDesktop.sh runs the test; other runs skip.
bool OnX11();
// The window manager has framed the window: it told the window the size of its frame.
bool Framed(QWidget* window);
// The work area of the screen the window is on.
QRect WorkAreaOf(QWidget* window);

// What the window manager allows to be done with the window (_NET_WM_ALLOWED_ACTIONS): the
// names of the actions, such as "_NET_WM_ACTION_MINIMIZE".
std::vector<std::string> AllowedActions(QWidget* window);
// The sizes of the icon images the window gives the desktop (_NET_WM_ICON).
std::vector<QSize> IconSizes(QWidget* window);

// Calls open, then look once with the modal window that comes up, as soon as the window manager
// has framed it, from inside its modal loop; look must end the window. True once open has
// returned, look was called and no modal window is left, before timeoutMs has passed.
bool LookAtModal(const std::function<void()>& open, const std::function<void(QWidget*)>& look,
                 int timeoutMs = 45000);
// Asks the window manager to minimise the window, as its frame's button or a task bar does.
void AskToMinimise(QWidget* window);
