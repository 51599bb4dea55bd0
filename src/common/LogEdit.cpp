#include "common/LogEdit.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CLogEdit, CEdit)
ON_CONTROL_REFLECT(EN_MAXTEXT, &CLogEdit::OnMaxText)
END_MESSAGE_MAP()

namespace {
constexpr const char kLineBreak[] = "\r\n";
constexpr int kLineBreakLength = 2;
} // namespace

CLogEdit::CLogEdit() : m_nTrimReserve(100) {}

CLogEdit::~CLogEdit() = default;

int CLogEdit::TextLength() {
    return static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
}

int CLogEdit::DropOlderHalf(bool dropWholeLine) {
    const int n = static_cast<int>(SendMessage(EM_GETLINECOUNT));
    int cut = static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(n / 2)));
    if (cut == 0 && dropWholeLine)
        cut = TextLength();
    SendMessage(EM_SETSEL, 0, cut);
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
    return cut;
}

void CLogEdit::AppendLine(LPCTSTR text) {
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    int length = TextLength();
    const int limit = static_cast<int>(SendMessage(EM_GETLIMITTEXT));
    bool atEnd = static_cast<int>(start) == length && static_cast<int>(end) == length;
    int topStart = 0; // where the topmost visible line starts

    if (limit - length < m_nTrimReserve) {
        // A log that is one long line has no older half: drop it whole, or it would stay full
        // and show nothing new again.
        DropOlderHalf(true);
        atEnd = true;
        length = TextLength();
    } else if (!atEnd) {
        SendMessage(WM_SETREDRAW, FALSE);
        const int top = static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE));
        topStart = static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(top)));
    }

    m_nRemovedAtLimit = 0;
    SendMessage(EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    AppendLineBreak();
    if (atEnd)
        return;

    // A trim at the limit moved the text back: the user's place moves with it.
    const auto back = [this](int pos) { return std::max(0, pos - m_nRemovedAtLimit); };
    SendMessage(EM_SETSEL, static_cast<WPARAM>(back(static_cast<int>(start))),
                back(static_cast<int>(end)));
    const int top =
        static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(back(topStart))));
    const int now = static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE));
    SendMessage(EM_LINESCROLL, 0, top - now);
    SendMessage(WM_SETREDRAW, TRUE);
}

void CLogEdit::AppendLineBreak() {
    // The break may itself hit the limit: the trim then makes room, and what of the break did
    // not go in goes in after it, so the next block never lands on this block's line.
    const int before = TextLength();
    const int removedBefore = m_nRemovedAtLimit;
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(kLineBreak));
    const int inserted = TextLength() - (before - (m_nRemovedAtLimit - removedBefore));
    if (inserted >= 0 && inserted < kLineBreakLength)
        SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(kLineBreak + inserted));
}

void CLogEdit::OnMaxText() {
    m_nRemovedAtLimit += DropOlderHalf(false);
    // The insertion that hit the limit goes on after this: put the caret back at the end so
    // the rest of the line lands after the text, not before it.
    const int length = TextLength();
    SendMessage(EM_SETSEL, static_cast<WPARAM>(length), length);
}
