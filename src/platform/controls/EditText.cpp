#include "platform/controls/EditText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

int CEditText::LineLength(int line) const {
    const int start = LineStart(line);
    if (line + 1 < LineCount())
        return LineStart(line + 1) - 2 - start;
    return Length() - start;
}

int CEditText::LineFromPos(int pos) const {
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), pos);
    return static_cast<int>(it - m_starts.begin()) - 1;
}

void CEditText::SetText(const QString& text) {
    ++m_generation;
    m_text = text;
    m_starts.assign(1, 0);
    IndexFrom(0);
    RecomputeLongest();
}

void CEditText::IndexFrom(int line, int from) {
    // Re-scan for CR LF from the start of this line on, or from a later position when the
    // text between the two holds no line break.
    m_starts.resize(static_cast<std::size_t>(line) + 1);
    const QStringView text(m_text);
    for (qsizetype i = text.indexOf(u'\r', std::max(from, m_starts.back()));
         i >= 0 && i + 1 < text.size(); i = text.indexOf(u'\r', i + 1)) {
        if (text[i + 1] == u'\n')
            m_starts.push_back(static_cast<int>(i + 2));
    }
}

void CEditText::RecomputeLongest() {
    m_longest = 0;
    for (int l = 0; l < LineCount(); ++l)
        m_longest = std::max(m_longest, LineLength(l));
}

void CEditText::IndexAppended(int start) {
    const int line = std::max(0, LineFromPos(std::max(0, start - 1)));
    IndexFrom(line, std::max(0, start - 2));
    for (int l = line; l < LineCount(); ++l)
        m_longest = std::max(m_longest, LineLength(l));
}

void CEditText::Replace(int start, int end, const QString& text) {
    start = std::clamp(start, 0, Length());
    end = std::clamp(end, start, Length());
    if (end == Length() && start == Length()) {
        // Appending: index only the new part, from the CR LF that may end the old text (its
        // break is dropped with the empty last line and found again) or a CR at its very end
        // that may pair with an LF.
        m_text.append(text);
        IndexAppended(start);
        return;
    }
    if (start == 0 && text.isEmpty() && end < Length() && end > 0) {
        const int line = LineFromPos(end);
        if (LineStart(line) == end) {
            // Dropping whole lines from the top: one move of the text, one of the index.
            m_text.remove(0, end);
            m_starts.erase(m_starts.begin(), m_starts.begin() + line);
            m_firstNumber += line;
            m_droppedUnits += end;
            for (int& s : m_starts)
                s -= end;
            RecomputeLongest();
            return;
        }
    }
    const int line = LineFromPos(std::max(0, start - 1));
    ++m_generation;
    m_text.replace(start, end - start, text);
    IndexFrom(std::max(0, line));
    RecomputeLongest();
}

namespace {

bool IsAscii(const char* text, int n) {
    // Eight bytes at a time: no byte has its high bit set.
    std::uint64_t high = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        high |= word;
    }
    for (; i < n; ++i)
        high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ull) == 0;
}

} // namespace

bool CEditText::AppendAscii(const char* text, int n) {
    if (!IsAscii(text, n))
        return false;
    const int start = Length();
    m_text.append(QLatin1StringView(text, n));
    // The index changes only with a CR in the new text or one that ended the old.
    const bool cr = std::memchr(text, '\r', static_cast<std::size_t>(n)) != nullptr;
    if (cr || (start > 0 && m_text[start - 1] == u'\r'))
        IndexAppended(start);
    else
        m_longest = std::max(m_longest, LineLength(LineCount() - 1));
    return true;
}
