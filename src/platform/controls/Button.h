/*
 * Reads and sets the check state by messages, so the control behind the window holds it.
 */
#pragma once
#include "platform/window/Wnd.h"

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    int GetCheck() const {
        return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK));
    }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
};
