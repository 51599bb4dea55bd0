/*
 * Switches between dialog pages under a tab control and lays out the active one inside a scrolling
 * view. The tab items lead to the pages, and m_nActivePage tells which one is shown. A click
 * arrives as two tab notifications, while keys and callers go through SetActivePage; on both paths
 * the page being left is asked first, then the page being entered, and either can refuse. FitSize
 * and PlacePageIn do the geometry, for PositionPage when a page is shown and for OnSize when the
 * view changes.
 */
#include "container/PropertyView.h"

#include <algorithm>

#include "container/PropertyViewPage.h"
#include "platform/docview/Document.h"
#include "platform/gdi/StockObject.h"
#include "platform/gdi/SysColor.h"
#include "platform/window/DC.h"

IMPLEMENT_DYNCREATE(CPropertyView, CScrollView)

BEGIN_MESSAGE_MAP(CPropertyView, CScrollView)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_NOTIFY(TCN_SELCHANGING, kPropertyViewTabId, &CPropertyView::OnSelChanging)
ON_NOTIFY(TCN_SELCHANGE, kPropertyViewTabId, &CPropertyView::OnSelChange)
END_MESSAGE_MAP()

namespace {
// The strip above (or below) the tab control that the view itself paints.
constexpr int kTabGap = 4;
// The page's margin inside the display area, on each side.
constexpr int kPageMargin = 2;
// Tab control styles: single-line, or several lines of tabs.
constexpr DWORD kTabStyle = TCS_FOCUSNEVER | TCS_FORCELABELLEFT;
constexpr DWORD kTabStyleMultiLine = kTabStyle | TCS_MULTILINE;
} // namespace

// An active index of -1 makes AddPage activate the page it is given. m_bMultiLine counts only if
// set before the window is created, as OnCreate picks the style from it; m_bFitPage is read again
// at each layout.
CPropertyView::CPropertyView()
    : m_bSizedOnce(FALSE), m_nActivePage(-1), m_bMultiLine(FALSE), m_bFitPage(TRUE) {}

CPropertyView::~CPropertyView() = default;

int CPropertyView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    SetScrollSizes(MM_TEXT, CSize(1000, 1000));
    DWORD style = m_bMultiLine ? kTabStyleMultiLine : kTabStyle;
    CRect rect;
    GetClientRect(rect);
    if (rect.right != 0 && rect.bottom != 0)
        rect.top = kTabGap;
    PreCreateTabCtrl(rect, style);
    // The low half of the word is the tab control's own style; the window style is fixed.
    if (!m_wndTab.Create((style & 0xFFFF) | WS_CHILD | WS_VISIBLE, rect, this, kPropertyViewTabId))
        return -1;
    m_wndTab.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                         TRUE);
    return 0;
}

void CPropertyView::PreCreateTabCtrl(CRect&, DWORD&) {}

void CPropertyView::OnDraw(CDC*) {}

BOOL CPropertyView::AddPage(CPropertyViewPage* pPage, LPCTSTR lpszCaption, int nImage) {
    // A page that already has a window is refused, so the same page cannot be added twice.
    if (pPage == nullptr || pPage->m_hWnd != nullptr)
        return FALSE;
    pPage->m_pView = this;
    pPage->m_bFirstSetActive = FALSE;
    if (!pPage->Create(pPage->GetTemplateID(), &m_wndTab)) {
        pPage->m_pView = nullptr;
        return FALSE;
    }
    CString label;
    if (lpszCaption != nullptr)
        label = lpszCaption;
    else
        pPage->GetWindowText(label);

    TCITEM item{};
    item.mask = TCIF_TEXT | TCIF_PARAM | (nImage != -1 ? TCIF_IMAGE : 0u);
    item.pszText = const_cast<LPTSTR>(static_cast<LPCTSTR>(label));
    item.iImage = nImage;
    item.lParam = reinterpret_cast<LPARAM>(pPage);
    if (m_wndTab.InsertItem(m_wndTab.GetItemCount(), &item) == -1) {
        pPage->DestroyWindow();
        return FALSE;
    }
    // A new tab can change the display area, for instance by starting another row, so the active
    // page is laid out again.
    if (m_bSizedOnce) {
        CRect client;
        GetClientRect(client);
        OnSize(SIZE_RESTORED, client.Width(), client.Height());
    }
    // The first page becomes active at once. Its flag makes the base OnSetActive skip loading the
    // controls this one time; OnInitialUpdate loads them.
    if (m_nActivePage == -1) {
        m_wndTab.SetCurSel(0);
        m_nActivePage = 0;
        pPage->m_bFirstSetActive = TRUE;
        pPage->OnSetActive();
        ShowPage(pPage, TRUE);
    } else {
        ShowPage(pPage, FALSE);
    }
    return TRUE;
}

// Gives nullptr for an index out of range, -1 included, so callers can pass m_nActivePage before
// any page exists.
CPropertyViewPage* CPropertyView::GetPage(int nIndex) const {
    if (!HasWindows() || nIndex < 0 || nIndex >= m_wndTab.GetItemCount())
        return nullptr;
    TCITEM item{};
    item.mask = TCIF_PARAM;
    if (!m_wndTab.GetItem(nIndex, &item))
        return nullptr;
    return reinterpret_cast<CPropertyViewPage*>(item.lParam);
}

int CPropertyView::GetActiveIndex() const {
    return HasWindows() ? m_nActivePage : -1;
}

// SetCurSel sends no selection notifications, so both pages are asked here. Nothing on screen
// changes until both agree; if the target refuses, the current page has already run OnKillActive
// but stays shown and active.
BOOL CPropertyView::SetActivePage(int nIndex) {
    if (!HasWindows() || nIndex < 0 || nIndex >= m_wndTab.GetItemCount())
        return FALSE;
    if (nIndex == m_nActivePage)
        return TRUE;
    CPropertyViewPage* current = GetPage(m_nActivePage);
    CPropertyViewPage* target = GetPage(nIndex);
    if (current != nullptr && !current->OnKillActive())
        return FALSE;
    if (target != nullptr && !target->OnSetActive())
        return FALSE;
    ShowPage(current, FALSE);
    ShowPage(target, TRUE);
    m_wndTab.SetCurSel(nIndex);
    m_nActivePage = nIndex;
    return TRUE;
}

void CPropertyView::OnSelChanging(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // The control still reports the old tab here; in OnSelChange it already reports the new one,
    // and m_nActivePage the old.
    const int sel = m_wndTab.GetCurSel();
    if (sel == -1)
        return;
    CPropertyViewPage* page = GetPage(sel);
    if (page != nullptr && !page->OnKillActive())
        *pResult = 1; // the page refuses to be left: the selection stays
}

void CPropertyView::OnSelChange(NMHDR*, LRESULT* pResult) {
    const int sel = m_wndTab.GetCurSel();
    if (sel == -1)
        return;
    CPropertyViewPage* oldPage = GetPage(m_nActivePage);
    CPropertyViewPage* newPage = GetPage(sel);
    if (newPage != nullptr && newPage->OnSetActive()) {
        ShowPage(oldPage, FALSE);
        ShowPage(newPage, TRUE);
        m_nActivePage = sel;
        *pResult = 1;
        return;
    }
    m_wndTab.SetCurSel(m_nActivePage); // the new page refuses: the old tab comes back
}

BOOL CPropertyView::PreTranslateMessage(MSG* pMsg) {
    if (CScrollView::PreTranslateMessage(pMsg))
        return TRUE;
    // A negative GetAsyncKeyState means the key is down, so without Ctrl the message goes on
    // untouched.
    if (!HasWindows() || m_wndTab.GetItemCount() == 0 || pMsg->message != WM_KEYDOWN ||
        GetAsyncKeyState(VK_CONTROL) >= 0)
        return FALSE;
    bool next = true;
    switch (pMsg->wParam) {
    case VK_TAB:
        next = GetAsyncKeyState(VK_SHIFT) >= 0;
        break;
    case VK_PRIOR:
        next = false;
        break;
    case VK_NEXT:
        next = true;
        break;
    default:
        return FALSE;
    }
    // Wraps at both ends: with three pages last is 2, so Ctrl+Page Down on page 2 leads to 0 and
    // Ctrl+Page Up on page 0 leads to 2. A single page leads to itself, which SetActivePage
    // accepts without doing anything.
    const int last = m_wndTab.GetItemCount() - 1;
    const int target = next ? (m_nActivePage == last ? 0 : m_nActivePage + 1)
                            : (m_nActivePage == 0 ? last : m_nActivePage - 1);
    SetActivePage(target);
    return TRUE; // consumed, whether or not the page let the switch happen
}

void CPropertyView::ShowPage(CPropertyViewPage* pPage, BOOL bShow) {
    if (pPage == nullptr || pPage->m_hWnd == nullptr)
        return;
    pPage->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    // Comes before SetFocus, because a disabled window cannot take the focus.
    pPage->EnableWindow(bShow);
    if (bShow) {
        pPage->SetFocus();
        // OnSize lays out only the active page, so a page coming up may still have the place of an
        // older view size.
        PositionPage(pPage);
    }
}

CSize CPropertyView::FitSize(const CPropertyViewPage* pPage) {
    // A page of 300 by 200 needs a display area of 304 by 204; AdjustRect with TRUE grows that to
    // the whole tab control, and kTabGap adds 4 to the height.
    CRect r(0, 0, pPage->m_sizePage.cx + 2 * kPageMargin, pPage->m_sizePage.cy + 2 * kPageMargin);
    m_wndTab.AdjustRect(TRUE, r);
    return CSize(r.Width(), r.Height() + kTabGap);
}

void CPropertyView::PlacePageIn(CPropertyViewPage* pPage, CRect r, CPoint offset) {
    // The page is a child of the tab control: r is taken in its coordinates as it is.
    m_wndTab.AdjustRect(FALSE, r);
    r.DeflateRect(kPageMargin, kPageMargin);
    // OnSize passes the scroll position to undo the shift already in r: scrolled down by 50, r
    // starts 50 higher, but the page moves along with its parent tab control and must keep its
    // place inside it.
    r.OffsetRect(offset.x, offset.y);
    pPage->MoveWindow(r, TRUE);
}

void CPropertyView::PositionPage(CPropertyViewPage* pPage) {
    if (pPage == nullptr || pPage->m_hWnd == nullptr)
        return;
    const bool bottom = TabsAtBottom();
    CRect client;
    GetClientRect(client);
    // Back to the origin first, so that no scroll offset enters the rectangles below and
    // PlacePageIn can take a zero offset.
    ScrollToPosition(CPoint(0, 0));
    CRect r;
    int top = 0;
    if (m_bFitPage) {
        const CSize need = FitSize(pPage);
        SetScrollSizes(MM_TEXT, CSize(std::max<int>(client.Width(), need.cx),
                                      std::max<int>(client.Height(), need.cy)));
        GetClientRect(client); // scroll bars may have come or gone
        top = bottom ? 0 : kTabGap;
        r = CRect(0, top, std::max<int>(need.cx, client.Width()),
                  std::max<int>(need.cy, client.Height()));
    } else {
        SetScrollSizes(MM_TEXT, CSize(client.Width(), client.Height()));
        r = CRect(0, 0, client.Width(), client.Height());
    }
    m_wndTab.MoveWindow(0, top, r.right, r.bottom - top, TRUE);
    PlacePageIn(pPage, r, CPoint(0, 0));
}

void CPropertyView::OnSize(UINT nType, int cx, int cy) {
    if (m_wndTab.m_hWnd == nullptr)
        return;
    const bool bottom = TabsAtBottom();
    CPropertyViewPage* page = GetPage(GetActiveIndex());
    if (page == nullptr) {
        SetScrollSizes(MM_TEXT, CSize(cx, cy));
        CScrollView::OnSize(nType, cx, cy);
        m_wndTab.MoveWindow(0, bottom ? 0 : kTabGap, cx, cy - kTabGap, TRUE);
        return;
    }
    CRect r;
    CPoint offset(0, 0);
    if (m_bFitPage) {
        const CSize need = FitSize(page);
        // The scroll range is set before the base handler runs and the client area is read after
        // it, since scroll bars can take room from cx and cy.
        SetScrollSizes(MM_TEXT, CSize(std::max<int>(cx, need.cx), std::max<int>(cy, need.cy)));
        CScrollView::OnSize(nType, cx, cy);
        CRect client;
        GetClientRect(client);
        const int top = bottom ? 0 : kTabGap;
        r = CRect(0, top, std::max<int>(need.cx, client.Width()),
                  std::max<int>(need.cy, client.Height()));
        offset = GetScrollPosition();
        r.OffsetRect(-offset.x, -offset.y);
    } else {
        SetScrollSizes(MM_TEXT, CSize(cx, cy));
        CScrollView::OnSize(nType, cx, cy);
        r = CRect(0, 0, cx, cy);
    }
    m_wndTab.MoveWindow(r, TRUE);
    PlacePageIn(page, r, offset);
    if (!m_bSizedOnce && m_wndTab.GetItemCount() > 0) {
        m_bSizedOnce = TRUE;
        page->BringWindowToTop();
    }
}

// Fills only the strip and reports the whole background as erased, leaving the rest to the tab
// control, which avoids flicker on resizing.
BOOL CPropertyView::OnEraseBkgnd(CDC* pDC) {
    CRect strip;
    GetClientRect(strip);
    if (TabsAtBottom())
        strip.top = strip.bottom - kTabGap;
    else
        strip.bottom = strip.top + kTabGap;
    pDC->FillSolidRect(strip, GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

// Hands the focus on to the active page, so that typing reaches its controls and not the view.
void CPropertyView::OnSetFocus(CWnd*) {
    Default();
    if (CPropertyViewPage* page = GetPage(m_nActivePage))
        page->SetFocus();
}

// The base version is not called: each page, hidden ones included, loads its controls and calls
// its own OnUpdate.
void CPropertyView::OnInitialUpdate() {
    const int count = HasWindows() ? m_wndTab.GetItemCount() : 0;
    for (int i = 0; i < count; ++i)
        if (CPropertyViewPage* page = GetPage(i))
            page->OnInitialUpdate();
}

void CPropertyView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    const int count = HasWindows() ? m_wndTab.GetItemCount() : 0;
    for (int i = 0; i < count; ++i)
        if (CPropertyViewPage* page = GetPage(i))
            page->OnUpdate(pSender, lHint, pHint);
}

void CPropertyView::SetModified(BOOL bModified) {
    if (CDocument* doc = GetDocument())
        doc->SetModifiedFlag(bModified);
}
