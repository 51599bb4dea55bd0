#pragma once
// CMainFrame: the main window. It opens where it was last closed (or at 0,0 with 758 by 564
// pixels), creates a tool bar and a status bar and hides both, and stores its placement in
// the profile when it is closed. Opened at 0,0, or where a stored placement was moved back onto
// the screen, its frame fits the work area of the screen once the desktop has framed it.
#include "platform/docview/FrameWnd.h"
#include "platform/docview/StatusBar.h"
#include "platform/docview/ToolBar.h"

// The profile section of the window placement.
inline constexpr const char* kPlacementSection = "Main Window";
// The frame's size and place when no placement is stored.
inline constexpr int kDefaultFrameWidth = 758;
inline constexpr int kDefaultFrameHeight = 564;

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnClose();
    // The Messages menu's items are greyed while the shown page cannot send.
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);

    DECLARE_MESSAGE_MAP()

private:
    bool m_bFitFrame = true;
};
