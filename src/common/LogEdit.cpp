#include "common/LogEdit.h"

#include <algorithm>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

BEGIN_MESSAGE_MAP(CLogEdit, CEdit)
ON_CONTROL_REFLECT(EN_MAXTEXT, &CLogEdit::OnMaxText)
END_MESSAGE_MAP()

namespace {
constexpr const char kLineBreak[] = "\r\n";
constexpr int kLineBreakLength = 2;

// Whether every character of the n bytes at text is ASCII and none is a CR: such a text is as
// many characters in the control as it has bytes, and ends no line of its own.
bool IsPlainAscii(const char* text, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, cr))) != 0)
            return false;
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || c == '\r')
            return false;
    }
    return true;
}

} // namespace

CLogEdit::CLogEdit() : m_nTrimReserve(100) {}

CLogEdit::~CLogEdit() = default;

int CLogEdit::TextLength() {
    return static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
}

int CLogEdit::DropOlderHalf(bool dropWholeLine) {
    const int n = static_cast<int>(SendMessage(EM_GETLINECOUNT));
    const auto cut = static_cast<int>(
        OlderHalfCut(n, TextLength(), dropWholeLine, [this](int line) {
            return static_cast<long long>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line)));
        }).pos);
    SendMessage(EM_SETSEL, 0, cut);
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
    return cut;
}

void CLogEdit::AppendLine(LPCTSTR text) {
    if (Hold(text != nullptr ? text : ""))
        return;
    PutHeldLines();
    AppendNow(text);
}

void CLogEdit::SetHoldBack(bool on) {
    if (!on)
        PutHeldLines();
    m_bHoldBack = on;
}

LRESULT CLogEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Whatever the control is asked, and whatever it does next, it does with every line in.
    if (!m_held.Empty()) {
        if (message == WM_DESTROY || message == WM_NCDESTROY)
            m_held.Clear();
        else
            PutHeldLines();
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

bool CLogEdit::StartHolding() {
    DWORD start = 0, end = 0;
    Control(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<long long>(Control(WM_GETTEXTLENGTH));
    const auto lines = static_cast<int>(Control(EM_GETLINECOUNT));
    // Only a log whose last line is ended, as every append leaves it.
    if (Control(EM_LINEINDEX, static_cast<WPARAM>(lines - 1)) != length)
        return false;
    m_nLimit = static_cast<long long>(Control(EM_GETLIMITTEXT));
    m_nControlLength = length;
    m_nControlLines = lines;
    // The user's place, as AppendNow keeps it while they read older lines.
    m_bReading = static_cast<long long>(start) != length || static_cast<long long>(end) != length;
    if (m_bReading) {
        m_nSelStart = start;
        m_nSelEnd = end;
        const auto top = static_cast<WPARAM>(Control(EM_GETFIRSTVISIBLELINE));
        m_nTopStart = static_cast<long long>(Control(EM_LINEINDEX, top));
    }
    return true;
}

long long CLogEdit::HeldLogLineStart(int line) {
    if (line < m_nControlLines - 1)
        return static_cast<long long>(Control(EM_LINEINDEX, static_cast<WPARAM>(line)));
    const int held = line - (m_nControlLines - 1);
    return held < m_held.Count() ? m_nControlLength + m_held.LineStart(held) : HeldLogLength();
}

LogCut CLogEdit::HalfCut(LogCut from, bool dropWholeLine) {
    // As DropOlderHalf, on the log left after `from`.
    const LogCut cut = OlderHalfCut(
        HeldLogLines() - from.lines, HeldLogLength() - from.pos, dropWholeLine,
        [this, from](int line) { return HeldLogLineStart(from.lines + line) - from.pos; });
    return {from.pos + cut.pos, from.lines + cut.lines};
}

bool CLogEdit::Hold(const char* text) {
    if (!m_bHoldBack || m_hWnd == nullptr)
        return false;
    const bool first = m_held.Empty();
    if (first && !StartHolding())
        return false;
    // What AppendNow would do, worked out on lengths before anything is changed: the trim
    // for the reserve, the text (cut where the limit falls) and its line break, and the trim
    // at the limit. A log that the limit leaves full is left to the control's own way.
    const long long length = HeldLogLength();
    if (length > m_nLimit)
        return false;
    LogCut cut{0, 0};
    const bool reserveTrim = m_nLimit - length < m_nTrimReserve;
    if (reserveTrim)
        cut = HalfCut(cut, true);
    const long long room = m_nLimit - (length - cut.pos);
    // Only what can go in is read: a block's text far longer than the log is cut where the
    // limit falls, and the rest is never looked at.
    const auto t =
        static_cast<long long>(strnlen(text, static_cast<std::size_t>(room + kLineBreakLength)));
    const bool limitFalls = t + kLineBreakLength > room;
    const long long keep = limitFalls ? std::min(t, room) : t;
    if (!IsPlainAscii(text, static_cast<std::size_t>(keep)))
        return false;
    if (limitFalls) {
        // The limit falls in the text or in its break: what fits goes in, the older half goes,
        // and the break, or what of it is missing, goes in after it.
        const LogCut atLimit = HalfCut(cut, false);
        if (atLimit.pos == cut.pos)
            return false;
        cut = atLimit;
    }
    if (reserveTrim) {
        m_bReading = false; // that trim puts the caret at the end
    } else if (m_bReading) {
        // A trim at the limit moves the user's place back with the text.
        const auto back = [&cut](long long& pos) { pos = std::max(0LL, pos - cut.pos); };
        back(m_nSelStart);
        back(m_nSelEnd);
        back(m_nTopStart);
    }
    if (cut.pos > 0)
        DropHeldLogBefore(cut.pos);
    m_held.Append(text, static_cast<std::size_t>(keep));
    if (first)
        Control(EM_ASKFRAME);
    return true;
}

void CLogEdit::DropHeldLogBefore(long long pos) {
    const long long fromControl = std::min(pos, m_nControlLength);
    if (fromControl > 0) {
        Control(EM_SETSEL, 0, static_cast<LPARAM>(fromControl));
        Control(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        m_nControlLength -= fromControl;
        Control(EM_SETSEL, static_cast<WPARAM>(m_nControlLength),
                static_cast<LPARAM>(m_nControlLength));
        m_nControlLines = static_cast<int>(Control(EM_GETLINECOUNT));
    }
    if (pos > fromControl)
        m_held.DropBefore(pos - fromControl);
}

void CLogEdit::PutHeldLines() {
    if (m_held.Empty())
        return;
    const std::string text = m_held.Take();
    // The held lines fit: their trims were made as they came.
    const auto end = static_cast<WPARAM>(m_nControlLength);
    if (!m_bReading) {
        Control(EM_SETSEL, end, static_cast<LPARAM>(end));
        SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        return;
    }
    Control(WM_SETREDRAW, FALSE);
    Control(EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    Control(EM_SETSEL, static_cast<WPARAM>(m_nSelStart), static_cast<LPARAM>(m_nSelEnd));
    const auto top = static_cast<int>(Control(EM_LINEFROMCHAR, static_cast<WPARAM>(m_nTopStart)));
    const auto now = static_cast<int>(Control(EM_GETFIRSTVISIBLELINE));
    Control(EM_LINESCROLL, 0, top - now);
    Control(WM_SETREDRAW, TRUE);
}

void CLogEdit::AppendNow(LPCTSTR text) {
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
