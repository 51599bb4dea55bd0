#pragma once
// Platform-internal: the text messages of a control whose text is one string, shared by the
// button, single-line edit and static controls.
#include <QString>

#include "platform/gdi/QtText.h"
#include "platform/window/Messages.h"

// Text messages common to every control whose text is one string.
template <class GetFn, class SetFn>
bool HandleText(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, GetFn get, SetFn set) {
    switch (message) {
    case WM_SETTEXT:
        set(ToQ(reinterpret_cast<LPCTSTR>(lParam)));
        result = TRUE;
        return true;
    case WM_GETTEXT:
        result = CopyTextOut(get(), wParam, lParam);
        return true;
    case WM_GETTEXTLENGTH:
        result = get().size();
        return true;
    default:
        return false;
    }
}
