#pragma once
// The main window's placement in the per-user profile: "Show", "Left", "Top", "Right" and
// "Bottom" of one section, the edges of the window's normal rectangle.
#include "platform/window/Messages.h"

class CWnd;

// 1 when a placement is stored and was put into the creation parameters, else 0. A stored
// "Bottom" of 0 means none is stored. So that a damaged or stale profile cannot hide the window
// for good, a rectangle smaller than a title bar's hold or larger than every screen is taken as
// none, and one whose title bar would lie off every screen is moved onto the nearest screen,
// keeping its size where it fits. *pbFitFrame (when given) says whether the window's frame is
// to be kept in the work area once the desktop has framed it (FitFrameToWorkArea): when no
// placement is stored and when the stored one was moved; a placement kept as stored stays.
int RestoreWindowPlacement(LPCTSTR lpszSection, CREATESTRUCT& cs, bool* pbFitFrame = nullptr);
// Writes "Show" (the window is visible), then "Left", "Right", "Top" and "Bottom" of its
// normal rectangle, even when it is maximised; the result of the last write.
BOOL SaveWindowPlacement(const CWnd* pWnd, LPCTSTR lpszSection);
