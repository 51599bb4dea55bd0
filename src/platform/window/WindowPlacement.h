#pragma once
// A top-level window's show state and its normal (restored) rectangle, which stays known
// while the window is maximised or minimised. Differs from the original: the rectangle is
// the window's own area without the desktop's decorations, which Qt places around it.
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
