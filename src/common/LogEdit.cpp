#include "common/LogEdit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

BEGIN_MESSAGE_MAP(CLogEdit, CEdit)
ON_CONTROL_REFLECT(EN_MAXTEXT, &CLogEdit::OnMaxText)
END_MESSAGE_MAP()

namespace {
constexpr const char kLineBreak[] = "\r\n";
constexpr int kLineBreakLength = 2;

// Whether every character of text is ASCII and none is a CR: such a text is as many
// characters in the control as it has bytes, and ends no line of its own.
bool IsPlainAscii(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kCr = 0x0D0D0D0D0D0D0D0Dull;
    std::uint64_t bad = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        const std::uint64_t cr = word ^ kCr; // a zero byte where a CR was
        bad |= word | ((cr - kOnes) & ~cr);
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        bad |= (c >= 0x80 || c == '\r') ? 0x80u : 0u;
    }
    return (bad & kHigh) == 0;
}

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
    if (Hold(text != nullptr ? std::string_view(text) : std::string_view()))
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

CLogEdit::Cut CLogEdit::HalfCut(Cut from, bool dropWholeLine) {
    // As DropOlderHalf, on the log left after `from`.
    const int n = HeldLogLines() - from.lines;
    Cut cut{HeldLogLineStart(from.lines + n / 2), from.lines + n / 2};
    if (cut.pos == from.pos && dropWholeLine)
        cut = {HeldLogLength(), from.lines + n - 1};
    return cut;
}

bool CLogEdit::Hold(std::string_view text) {
    if (!m_bHoldBack || m_hWnd == nullptr || !IsPlainAscii(text))
        return false;
    const bool first = m_held.Empty();
    if (first && !StartHolding())
        return false;
    // What AppendNow would do, worked out on lengths before anything is changed: the trim
    // for the reserve, the text (cut where the limit falls) and its line break, and the trim
    // at the limit. A log that the limit leaves full is left to the control's own way.
    const auto t = static_cast<long long>(text.size());
    const long long length = HeldLogLength();
    if (length > m_nLimit)
        return false;
    Cut cut{0, 0};
    const bool reserveTrim = m_nLimit - length < m_nTrimReserve;
    if (reserveTrim)
        cut = HalfCut(cut, true);
    const long long room = m_nLimit - (length - cut.pos);
    long long keep = t;
    if (t + kLineBreakLength > room) {
        // The limit falls in the text or in its break: what fits goes in, the older half goes,
        // and the break, or what of it is missing, goes in after it.
        keep = std::min(t, room);
        const Cut atLimit = HalfCut(cut, false);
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
    m_held.Append(text.data(), static_cast<std::size_t>(keep));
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
