#include "common/HeldLines.h"

#include <algorithm>

void CHeldLines::Append(const char* text, std::size_t n) {
    m_starts.push_back(m_text.size());
    m_text.append(text, n);
    m_text.append("\r\n", 2);
}

void CHeldLines::DropBefore(long long pos) {
    if (pos >= Length()) {
        Clear();
        return;
    }
    const std::size_t at = m_start + static_cast<std::size_t>(pos);
    const auto line = std::lower_bound(m_starts.begin() + static_cast<std::ptrdiff_t>(m_first),
                                       m_starts.end(), at);
    m_first = static_cast<std::size_t>(line - m_starts.begin());
    m_start = at;
    // Dropped text is given back once it is most of what is kept, so the buffer stays within
    // twice what is held however many lines pass through.
    if (m_start > m_text.size() / 2) {
        m_text.erase(0, m_start);
        m_starts.erase(m_starts.begin(), m_starts.begin() + static_cast<std::ptrdiff_t>(m_first));
        for (std::size_t& s : m_starts)
            s -= m_start;
        m_start = 0;
        m_first = 0;
    }
}

std::string CHeldLines::Take() {
    std::string text = m_start == 0 ? std::move(m_text) : m_text.substr(m_start);
    Clear();
    return text;
}

void CHeldLines::Clear() {
    m_text.clear();
    m_starts.clear();
    m_start = 0;
    m_first = 0;
}
