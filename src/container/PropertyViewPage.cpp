/*
 * Runs one dialog page under the direction of its view: controls are loaded from the members on
 * activation and stored back, with validation, before the page is left. OnCreate records the size
 * the view lays out by. The modified state goes up through m_pView to the document.
 */
#include "container/PropertyViewPage.h"

#include "container/PropertyView.h"

IMPLEMENT_DYNAMIC(CPropertyViewPage, CDialog)

BEGIN_MESSAGE_MAP(CPropertyViewPage, CDialog)
ON_WM_CREATE()
END_MESSAGE_MAP()

CPropertyViewPage::CPropertyViewPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(LOWORD(nIDTemplate), nullptr), m_pView(nullptr), m_bModified(FALSE),
      m_bFirstSetActive(FALSE), m_nIDCaption(nIDCaption) {
    m_nIDHelp = 0;
}

CPropertyViewPage::~CPropertyViewPage() = default;

int CPropertyViewPage::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    lpCreateStruct->style &= static_cast<LONG>(0xFF37FFFF); // no caption, no system menu
    if (Default() == -1)
        return -1;
    // A window created 310 by 225 records 300 by 200, the size FitSize builds on.
    m_sizePage.cx = lpCreateStruct->cx - 10;
    m_sizePage.cy = lpCreateStruct->cy - 25;
    ModifyStyle(WS_CAPTION | WS_SYSMENU, 0, 0);
    CString caption;
    // Set during creation, so AddPage can read it back as the tab label when no caption is given.
    if (m_nIDCaption != 0 && caption.LoadString(m_nIDCaption))
        SetWindowText(caption);
    return 0;
}

BOOL CPropertyViewPage::PreTranslateMessage(MSG* pMsg) {
    // Ctrl with these keys belongs to the view (page switching) and the frame.
    if (pMsg->message == WM_KEYDOWN && GetAsyncKeyState(VK_CONTROL) < 0 &&
        (pMsg->wParam == VK_TAB || pMsg->wParam == VK_PRIOR || pMsg->wParam == VK_NEXT ||
         pMsg->wParam == VK_F4 || pMsg->wParam == VK_F6))
        return FALSE;
    return CDialog::PreTranslateMessage(pMsg);
}

// The CDialog version would end the dialog on Enter and hide the page; OnCancel does the same for
// Esc.
void CPropertyViewPage::OnOK() {}

void CPropertyViewPage::OnCancel() {}

void CPropertyViewPage::SetModified(BOOL bModified) {
    if (m_pView != nullptr)
        m_pView->SetModified(bModified);
    m_bModified = bModified;
}

BOOL CPropertyViewPage::IsModified() {
    return m_bModified;
}

BOOL CPropertyViewPage::OnSetActive() {
    if (m_bFirstSetActive)
        m_bFirstSetActive = FALSE;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyViewPage::OnKillActive() {
    // FALSE when the exchange or a validation fails, which keeps the user on this page.
    return UpdateData(TRUE) ? TRUE : FALSE;
}

void CPropertyViewPage::OnInitialUpdate() {
    UpdateData(FALSE);
    OnUpdate(nullptr, 0, nullptr);
}

void CPropertyViewPage::OnUpdate(CView*, LPARAM, CObject*) {}

BOOL CPropertyViewPage::OnApply() {
    const BOOL ok = UpdateData(TRUE);
    OnOK();
    return ok;
}
