#include "common/SendHistory.h"

#include <algorithm>

bool CSendHistory::Add(const std::string& text) {
    m_shown = m_texts.size();
    if (text.empty() || text.size() > kSendHistoryLongestText)
        return false;
    std::erase(m_texts, text);
    m_texts.push_back(text);
    if (m_texts.size() > kSendHistoryLength)
        m_texts.erase(m_texts.begin(), m_texts.end() - kSendHistoryLength);
    m_shown = m_texts.size();
    return true;
}

bool CSendHistory::Older(const std::string& current, std::string& text) {
    if (m_shown > m_texts.size())
        m_shown = m_texts.size();
    if (m_shown == 0)
        return false;
    if (m_shown == m_texts.size())
        m_draft = current;
    text = m_texts[--m_shown];
    return true;
}

bool CSendHistory::Newer(std::string& text) {
    if (m_shown >= m_texts.size())
        return false;
    ++m_shown;
    text = m_shown == m_texts.size() ? m_draft : m_texts[m_shown];
    return true;
}

std::string CSendHistory::Stored() const {
    std::string out;
    for (const std::string& t : m_texts) {
        for (char c : t) {
            if (c == '\\')
                out += "\\\\";
            else if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else
                out += c;
        }
        out += '\n';
    }
    return out;
}

void CSendHistory::Restore(const std::string& stored) {
    m_texts.clear();
    std::string text;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        if (c == '\n') {
            Add(text);
            text.clear();
        } else if (c == '\\' && i + 1 < stored.size()) {
            const char next = stored[++i];
            text += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            text += c;
        }
    }
    Add(text);
}
