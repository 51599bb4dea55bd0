#pragma once
// CPropertyView: a scroll view that shows pages (CPropertyViewPage) under the tabs of a tab
// control, one page at a time, like a property sheet inside the main window. The tab control
// is the page registry: item i holds page i. The view does not own its pages.
#include "platform/controls/TabCtrl.h"
#include "platform/docview/ScrollView.h"

class CPropertyViewPage;

// The id of the view's tab control.
inline constexpr UINT kPropertyViewTabId = 29029;

class CPropertyView : public CScrollView {
    DECLARE_DYNCREATE(CPropertyView)
public:
    CPropertyView();
    ~CPropertyView() override;

    BOOL m_bSizedOnce;
    CTabCtrl m_wndTab;
    int m_nActivePage;
    BOOL m_bMultiLine;
    BOOL m_bFitPage;

    // lpszCaption nullptr: the tab shows the page's window text; nImage -1: no image.
    BOOL AddPage(CPropertyViewPage* pPage, LPCTSTR lpszCaption = nullptr, int nImage = -1);
    CPropertyViewPage* GetPage(int nIndex) const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int nIndex);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

    virtual void SetModified(BOOL bModified);
    // A derived view may change the tab control's rectangle and style before it is created.
    virtual void PreCreateTabCtrl(CRect& rect, DWORD& dwStyle);

protected:
    void ShowPage(CPropertyViewPage* pPage, BOOL bShow);
    void PositionPage(CPropertyViewPage* pPage);

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    void OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSelChange(NMHDR* pNMHDR, LRESULT* pResult);

private:
    bool HasWindows() const { return m_hWnd != nullptr && m_wndTab.m_hWnd != nullptr; }
    bool TabsAtBottom() const { return (m_wndTab.GetStyle() & TCS_BOTTOM) != 0; }
    // The tab control rectangle whose display area holds the page with its margin, and the
    // height below it that the view keeps free.
    CSize FitSize(const CPropertyViewPage* pPage);
    // Moves the page into the display area of the tab control's rectangle r, shifted by offset.
    void PlacePageIn(CPropertyViewPage* pPage, CRect r, CPoint offset);

    DECLARE_MESSAGE_MAP()
};
