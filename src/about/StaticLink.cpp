/*
 * Turns a static text control into a clickable link that opens its target through the shell. A
 * left button release, a typed space and the accessibility default action all end in Navigate,
 * which looks for a target that opens and then recolours the text. Painting is reflected back from
 * the parent to CtlColor, which supplies an underlined font made on first use and the current
 * colour. The hand cursor is static, so one copy serves every link.
 */
#include "about/StaticLink.h"

#include "platform/desktop/Beep.h"
#include "platform/desktop/Shell.h"
#include "platform/gdi/LoadedModule.h"
#include "platform/window/ClientDC.h"

IMPLEMENT_DYNAMIC(CStaticLink, CStatic)

const COLORREF CStaticLink::g_colorUnvisited = RGB(0, 0, 255);
const COLORREF CStaticLink::g_colorVisited = RGB(128, 0, 128);
HCURSOR CStaticLink::g_hCursorLink = nullptr;
BOOL CStaticLink::g_bCursorTried = FALSE;

namespace {
// The help program's module carries the pointing hand as cursor 106.
constexpr LPCTSTR kCursorModule = "winhlp32.exe";
constexpr UINT kHandCursor = 106;
} // namespace

BEGIN_MESSAGE_MAP(CStaticLink, CWnd)
ON_WM_NCHITTEST()
ON_WM_CTLCOLOR_REFLECT()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_GETDLGCODE()
ON_WM_CHAR()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CStaticLink::CStaticLink(LPCTSTR lpText, BOOL bDeleteOnDestroy)
    : m_link(lpText), m_color(g_colorUnvisited), m_bDeleteOnDestroy(bDeleteOnDestroy) {}

CStaticLink::~CStaticLink() = default;

void CStaticLink::PostNcDestroy() {
    // For links created on the heap: nothing may touch the object after this call.
    if (m_bDeleteOnDestroy)
        delete this;
}

BOOL CStaticLink::OpenTarget() const {
    if (m_link.IsEmpty())
        return FALSE;
    const HINSTANCE h = ShellExecute(nullptr, "open", m_link, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success as a value above 32; 2, for instance, means file not found.
    return reinterpret_cast<INT_PTR>(h) > 32;
}

// Tries m_link, then the string resource numbered as the control id, then the window text. The
// fallbacks overwrite m_link, so a later call starts from the last one loaded. The colour changes
// only after a successful open.
BOOL CStaticLink::Navigate() {
    BOOL opened = OpenTarget();
    if (!opened)
        opened = m_link.LoadString(static_cast<UINT>(GetDlgCtrlID())) && OpenTarget();
    if (!opened) {
        GetWindowText(m_link);
        opened = OpenTarget();
    }
    if (!opened) {
        MessageBeep(0);
        return FALSE;
    }
    m_color = g_colorVisited;
    Invalidate();
    return TRUE;
}

long CStaticLink::get_accRole() const {
    return ROLE_SYSTEM_LINK;
}

CString CStaticLink::get_accDefaultAction() const {
    return "Press";
}

BOOL CStaticLink::accDoDefaultAction() {
    return Navigate();
}

LRESULT CStaticLink::OnNcHitTest(CPoint) {
    // A plain static control answers HTTRANSPARENT, which would send the clicks to the parent.
    return HTCLIENT;
}

HBRUSH CStaticLink::CtlColor(CDC* pDC, UINT) {
    // Only the plain text types (left, centred, right) are drawn as links.
    if ((GetStyle() & 0xFF) > SS_RIGHT)
        return nullptr;
    if (!m_font.IsCreated())
        MakeUnderlinedFont(pDC);
    pDC->SelectObject(&m_font);
    pDC->SetTextColor(m_color);
    pDC->SetBkMode(TRANSPARENT);
    // The hollow brush and transparent mode let the parent's background show through.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CStaticLink::MakeUnderlinedFont(CDC* pDC) {
    // A window without a font of its own draws with the context's.
    const CFont* base = GetFont() ? GetFont() : pDC->GetCurrentFont();
    LOGFONT lf;
    if (base == nullptr || base->GetLogFont(&lf) == 0)
        return;
    lf.lfUnderline = TRUE;
    m_font.CreateFontIndirect(&lf);
}

void CStaticLink::OnLButtonUp(UINT, CPoint) {
    Navigate();
}

HCURSOR CStaticLink::LoadLinkCursor() {
    // The module may go once the copy is made: the copy is ours.
    const CLoadedModule module(kCursorModule);
    if (!module)
        return nullptr;
    const HCURSOR shared = LoadCursor(module.Get(), MAKEINTRESOURCE(kHandCursor));
    return shared ? CopyIcon(shared) : nullptr;
}

BOOL CStaticLink::OnSetCursor(CWnd*, UINT, UINT) {
    // The flag keeps a failed load from being repeated at each mouse move.
    if (g_hCursorLink == nullptr && !g_bCursorTried) {
        g_hCursorLink = LoadLinkCursor();
        g_bCursorTried = TRUE;
    }
    if (g_hCursorLink == nullptr)
        return FALSE;
    SetCursor(g_hCursorLink);
    return TRUE;
}

UINT CStaticLink::OnGetDlgCode() {
    // Without this the dialog manager would keep the space from OnChar.
    return DLGC_WANTCHARS;
}

void CStaticLink::OnChar(UINT nChar, UINT, UINT) {
    if (nChar == ' ')
        Navigate();
}

void CStaticLink::OnSetFocus(CWnd*) {
    DrawFocus();
}

void CStaticLink::OnKillFocus(CWnd*) {
    DrawFocus();
}

// DrawFocusRect inverts pixels, so the same call draws the frame on gaining focus and erases it on
// losing it, provided the rectangle hasn't changed between.
void CStaticLink::DrawFocus() {
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return;
    CRect rc;
    if (GetStyle() & 0xF) { // any type but SS_LEFT: the whole control
        GetWindowRect(rc);
    } else { // SS_LEFT: just the text
        CClientDC dc(this);
        CFont* pOldFont = dc.SelectObject(GetFont());
        CString text;
        GetWindowText(text);
        // DT_CALCRECT only measures the text into rc and draws nothing.
        dc.DrawText(text, rc, DT_CALCRECT);
        if (pOldFont != nullptr)
            dc.SelectObject(pOldFont);
        ClientToScreen(rc);
    }
    // The frame lies one pixel outside, hence the parent's context and coordinates.
    rc.InflateRect(1, 1);
    pParent->ScreenToClient(rc);
    CClientDC dcParent(pParent);
    dcParent.DrawFocusRect(rc);
}
