#pragma once
// CToolBar: a row of command buttons from a tool bar resource. Differs from the Windows class
// library: a button shows a standard icon of the desktop's style, since there is no bitmap
// resource.
#include <vector>

#include "platform/docview/CommandIds.h"
#include "platform/docview/ControlBar.h"

inline constexpr DWORD TBSTYLE_FLAT = 0x0800;

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
    BOOL LoadToolBar(UINT nIDResource);
    int GetCount() const;
    // The command of button nIndex; 0 for a separator.
    UINT GetItemID(int nIndex) const;

protected:
    HWND CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, DWORD dwExStyle, HWND parent,
                      std::unique_ptr<CControlImpl>& control) override;

private:
    std::vector<UINT> m_items;
};
