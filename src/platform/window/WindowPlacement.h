#pragma once
// A top-level window's show state and its normal (restored) rectangle, which stays known
// while the window is maximised or minimised. Differs from the Windows class library: the rectangle
// starts at the outer frame's top-left corner, as on Windows, but its size is the window's
// own area without the desktop's decorations, whose size Qt learns only once the window is
// shown.
#include "platform/core/Rect.h"

class CWnd;

inline constexpr UINT WPF_SETMINPOSITION = 0x0001;

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// FALSE when the window does not exist or the length field is not sizeof(WINDOWPLACEMENT).
BOOL GetWindowPlacement(const CWnd* pWnd, WINDOWPLACEMENT* lpwndpl);
BOOL SetWindowPlacement(CWnd* pWnd, const WINDOWPLACEMENT* lpwndpl);

// Keeps the frame of a top-level window inside the work area of the screen it is on (the
// nearest one) until the desktop has framed it: the frame is moved in, and cut to the work area
// where it is larger. Differs from the Windows class library, which has no such call: the size
// of the desktop's frame is known only once the window is shown and framed, so a rectangle for
// the frame cannot be chosen before; until then the window's own area counts as its frame.
void FitFrameToWorkArea(CWnd* pWnd);

// The screens of the desktop, as monitors. A monitor handle stays valid while its screen is
// connected.
struct MonitorObject;
using HMONITOR = MonitorObject*;

inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor; // the whole screen, in desktop coordinates
    RECT rcWork;    // the part that panels and docks leave to windows
    DWORD dwFlags;
};

using MONITORENUMPROC = BOOL (*)(HMONITOR hMonitor, void* hdc, LPRECT lprcMonitor, LPARAM dwData);

// The monitor that holds most of the rectangle; when none does, the flags choose: none, the
// primary one, or the one nearest to the rectangle.
HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
// FALSE when the monitor is gone or cbSize is not sizeof(MONITORINFO).
BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi);
// Calls lpfnEnum for every monitor until it returns FALSE. Differs from the Windows class library:
// no device context or clipping rectangle is taken; both must be null.
BOOL EnumDisplayMonitors(void* hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);
