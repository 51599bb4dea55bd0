#include "platform/dialogs/DataExchange.h"

#include <QString>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/controls/Button.h"
#include "platform/controls/Edit.h"
#include "platform/desktop/MessageBox.h"
#include "platform/gdi/QtText.h"

const char* const kDdxParseInt = "Please enter an integer.";
const char* const kDdxParseUInt = "Please enter a positive integer.";
const char* const kDdxMaxChars = "Please enter no more than %d characters.";

namespace {
// Thrown by Fail() and caught by UpdateData: the exchange stops at the failing control.
struct ExchangeFailed {};

bool OnlySpaceFrom(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '\0';
}

// A whole signed decimal number within int, with spaces around it allowed.
bool ParseInt(const CString& text, int& out) {
    const char* s = text;
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s || errno == ERANGE || !OnlySpaceFrom(end) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

// A whole unsigned decimal number within 32 bits; any sign is refused.
bool ParseUInt(const CString& text, UINT& out) {
    const char* s = text;
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s < '0' || *s > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s, &end, 10);
    if (errno == ERANGE || !OnlySpaceFrom(end) || v > std::numeric_limits<UINT>::max())
        return false;
    out = static_cast<UINT>(v);
    return true;
}
} // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

CWnd* CDataExchange::PrepareCtrl(int nIDC) {
    m_idLastControl = nIDC;
    m_bEditLastControl = FALSE;
    return m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
}

CWnd* CDataExchange::PrepareEditCtrl(int nIDC) {
    CWnd* c = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return c;
}

void CDataExchange::Fail() {
    if (m_pDlgWnd != nullptr && m_bSaveAndValidate) {
        if (CWnd* c = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
            c->SetFocus();
            if (m_bEditLastControl)
                c->SendMessage(EM_SETSEL, 0, -1);
        }
    }
    throw ExchangeFailed{};
}

namespace {
// Reports a control whose text does not convert or is too long and stops the exchange; at
// destruction it does neither: a field that does not convert keeps its last good value, a long
// text is kept as it is.
void Refuse(CDataExchange* pDX, const char* message) {
    if (pDX->m_bAtDestruction)
        return;
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// As the class library sets a control's text from a field: only when it differs, so that a box
// that already shows the field keeps its caret and selection (a page writes its fields at every
// activation). Differs from the class library, which compares only texts under 256 characters.
void SetTextIfChanged(CWnd* c, const CString& text) {
    CString now;
    c->GetWindowText(now);
    if (now != text)
        c->SetWindowText(text);
}
} // namespace

namespace {
// UpdateData's exchange (CWnd::SetDataExchangeRun).
BOOL RunDataExchange(CWnd& wnd, BOOL bSaveAndValidate, BOOL bAtDestruction) {
    CDataExchange dx(&wnd, bSaveAndValidate);
    dx.m_bAtDestruction = bAtDestruction;
    try {
        wnd.DoDataExchange(&dx);
    } catch (const ExchangeFailed&) {
        return FALSE;
    }
    return TRUE;
}

[[maybe_unused]] const bool kDataExchangeSet = (CWnd::SetDataExchangeRun(&RunDataExchange), true);
} // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd != nullptr)
        return; // attached by an earlier exchange
    CWnd* c = pDX->PrepareCtrl(nIDC);
    if (c == nullptr || !rControl.SubclassWindow(c->m_hWnd))
        pDX->Fail();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    CWnd* c = pDX->PrepareEditCtrl(nIDC);
    if (c == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        c->GetWindowText(value);
    else
        SetTextIfChanged(c, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    CWnd* c = pDX->PrepareEditCtrl(nIDC);
    if (c == nullptr)
        return;
    if (!pDX->m_bSaveAndValidate) {
        CString s;
        s.Format("%d", value);
        SetTextIfChanged(c, s);
        return;
    }
    CString s;
    c->GetWindowText(s);
    if (!ParseInt(s, value))
        Refuse(pDX, kDdxParseInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    CWnd* c = pDX->PrepareEditCtrl(nIDC);
    if (c == nullptr)
        return;
    if (!pDX->m_bSaveAndValidate) {
        CString s;
        s.Format("%u", value);
        SetTextIfChanged(c, s);
        return;
    }
    CString s;
    c->GetWindowText(s);
    if (!ParseUInt(s, value))
        Refuse(pDX, kDdxParseUInt);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    CWnd* c = pDX->PrepareCtrl(nIDC);
    if (c == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(c->SendMessage(BM_GETCHECK));
    else
        c->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    CWnd* first = pDX->PrepareCtrl(nIDC);
    if (first == nullptr || first->m_hWnd == nullptr)
        return;
    // The group: the buttons from this one up to the next control that starts a group.
    CWnd* parent = first->GetParent();
    std::vector<CWnd*> group;
    bool in = false;
    for (CWnd* c : parent->GetChildWindows()) {
        if (c == first)
            in = true;
        else if (in && (c->GetStyle() & WS_GROUP))
            break;
        if (in && (c->SendMessage(WM_GETDLGCODE) & DLGC_RADIOBUTTON))
            group.push_back(c);
    }
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->SendMessage(BM_GETCHECK) == BST_CHECKED)
                value = static_cast<int>(i);
        return;
    }
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i]->SendMessage(BM_SETCHECK,
                              static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    CWnd* c = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl) : nullptr;
    if (!pDX->m_bSaveAndValidate) {
        if (c != nullptr)
            c->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars));
        return;
    }
    if (value.GetLength() > nChars) { // bytes of the code page, as the box's limit counts
        CString msg;
        msg.Format(kDdxMaxChars, nChars);
        Refuse(pDX, msg);
    }
}
