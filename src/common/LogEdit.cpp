#include "common/LogEdit.h"

BEGIN_MESSAGE_MAP(CLogEdit, CEdit)
ON_CONTROL_REFLECT(EN_MAXTEXT, &CLogEdit::OnMaxText)
END_MESSAGE_MAP()

CLogEdit::CLogEdit() : m_nTrimReserve(100) {}

CLogEdit::~CLogEdit() = default;

void CLogEdit::DropOlderHalf(bool dropWholeLine) {
    const int n = static_cast<int>(SendMessage(EM_GETLINECOUNT));
    int cut = static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(n / 2)));
    if (cut == 0 && dropWholeLine)
        cut = static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
    SendMessage(EM_SETSEL, 0, cut);
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
}

void CLogEdit::AppendLine(LPCTSTR text) {
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    int length = static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
    const int limit = static_cast<int>(SendMessage(EM_GETLIMITTEXT));
    bool atEnd = static_cast<int>(start) == length && static_cast<int>(end) == length;
    int top = 0;

    if (limit - length < m_nTrimReserve) {
        // A log that is one long line has no older half: drop it whole, or it would stay full
        // and show nothing new again.
        DropOlderHalf(true);
        atEnd = true;
        length = static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
    } else if (!atEnd) {
        SendMessage(WM_SETREDRAW, FALSE);
        top = static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE));
    }

    SendMessage(EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
    if (atEnd)
        return;

    SendMessage(EM_SETSEL, start, static_cast<LPARAM>(end));
    const int now = static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE));
    SendMessage(EM_LINESCROLL, 0, top - now);
    SendMessage(WM_SETREDRAW, TRUE);
}

void CLogEdit::OnMaxText() {
    DropOlderHalf(false);
    // The insertion that hit the limit goes on after this: put the caret back at the end so
    // the rest of the line lands after the text, not before it.
    const int length = static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
    SendMessage(EM_SETSEL, static_cast<WPARAM>(length), length);
}
