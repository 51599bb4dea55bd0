/*
 * Builds the main window and carries its placement from one run to the next. PreCreateWindow
 * restores the placement before the window exists and leaves in m_bFitFrame whether the frame must
 * be fitted; OnCreate makes the bars and then acts on that flag; OnClose stores the placement.
 */
#include "app/MainFrame.h"

#include <iterator>

#include "app/Placement.h"
#include "app/TarvexView.h"
#include "platform/docview/CommandIds.h"
#include "platform/window/WindowPlacement.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

namespace {
constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                ID_INDICATOR_SCRL};
constexpr DWORD kToolBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS |
                                CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
} // namespace

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    // The defaults go in first, for RestoreWindowPlacement to replace when a placement is stored.
    cs.cx = kDefaultFrameWidth;
    cs.cy = kDefaultFrameHeight;
    cs.x = 0;
    cs.y = 0;
    RestoreWindowPlacement(kPlacementSection, cs, &m_bFitFrame);
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // Returning -1 here or below makes the creation of the window fail.
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, kToolBarStyle, CRect(0, 0, 0, 0),
                               AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    // Both bars are created with WS_VISIBLE and would show without these calls.
    m_wndToolBar.ShowWindow(SW_HIDE);
    m_wndStatusBar.ShowWindow(SW_HIDE);
    if (m_bFitFrame)
        FitFrameToWorkArea(this);
    return 0;
}

void CMainFrame::OnClose() {
    // Saved before the base class handles the close, while there is still a window to read the
    // placement from.
    SaveWindowPlacement(this, kPlacementSection);
    CFrameWnd::OnClose();
}

void CMainFrame::OnInitMenuPopup(CMenu*, UINT, BOOL) {
    // The cast gives null for no active view or one of another class; the menu is then left as it
    // is.
    if (auto* view = dynamic_cast<CTarvexView*>(GetActiveView()))
        view->EnableMessagesMenu();
}
