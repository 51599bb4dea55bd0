/*
 * Turns a window class name into a control through one maker shared by the whole program, and
 * passes a control's notifications to its owner's parent.
 */
#include "platform/window/ControlImpl.h"

#include "platform/window/Wnd.h"

namespace {
ControlMaker g_controlMaker = nullptr;
} // namespace

void SetControlMaker(ControlMaker maker) {
    g_controlMaker = maker;
}

std::unique_ptr<CControlImpl> MakeControlImpl(LPCTSTR className, DWORD style, DWORD exStyle,
                                              LPCTSTR text, QWidget* parent) {
    return g_controlMaker ? g_controlMaker(className, style, exStyle, text, parent) : nullptr;
}

void CControlImpl::NotifyParent(UINT code) const {
    CWnd* owner = Owner();
    CWnd* parent = owner ? owner->GetParent() : nullptr;
    if (parent == nullptr)
        return;
    // The id fills the low word: id 5 with EN_CHANGE gives wParam 0x03000005.
    parent->SendMessage(
        WM_COMMAND, MAKEWPARAM(static_cast<WORD>(owner->GetDlgCtrlID()), static_cast<WORD>(code)),
        reinterpret_cast<LPARAM>(owner->m_hWnd));
}
