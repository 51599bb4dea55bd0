#pragma once
// CStatusBar: the message pane and the indicator panes along the bottom of a frame.
#include <vector>

#include "platform/docview/CommandIds.h"
#include "platform/docview/ControlBar.h"

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // Each id names a string resource shown in its pane; ID_SEPARATOR (0) is the message
    // pane, which shows the idle prompt.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    UINT GetItemID(int nIndex) const;
    CString GetPaneText(int nIndex) const;

protected:
    HWND CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, DWORD dwExStyle, HWND parent,
                      std::unique_ptr<CControlImpl>& control) override;

private:
    std::vector<UINT> m_ids;
    std::vector<CString> m_texts;
};
