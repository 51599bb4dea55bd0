/*
 * Keeps at most one send open, as a flag and its start time, and turns the first receive after it
 * into a sample. End has to come before the unanswered count is read, or a last open send is
 * missing from it.
 */
#include "cli/ReplyTimes.h"

#include <algorithm>
#include <cstdio>

void CReplyTimes::Sent(std::int64_t nowNs) {
    if (m_waiting)
        ++m_unanswered;
    m_waiting = true;
    m_sentNs = nowNs;
}

void CReplyTimes::Received(std::int64_t nowNs) {
    if (!m_waiting)
        return;
    m_waiting = false;
    m_samplesNs.push_back(nowNs - m_sentNs);
}

void CReplyTimes::End() {
    if (m_waiting)
        ++m_unanswered;
    m_waiting = false;
}

std::string CReplyTimes::Summary() const {
    char line[160];
    if (m_samplesNs.empty()) {
        std::snprintf(line, sizeof line, "reply: no answers, unanswered %lld", m_unanswered);
        return line;
    }
    std::vector<std::int64_t> v = m_samplesNs;
    std::sort(v.begin(), v.end());
    const auto ms = [](std::int64_t ns) { return static_cast<double>(ns) / 1e6; };
    // The median of an even count is the mean of the middle two.
    const std::size_t mid = v.size() / 2;
    // Samples of 1, 2, 4 and 10 ms give mid 2, so the median is (2 + 4) / 2 = 3 ms.
    const double median = v.size() % 2 != 0 ? ms(v[mid]) : (ms(v[mid - 1]) + ms(v[mid])) / 2;
    std::snprintf(line, sizeof line,
                  "reply: min %.3f ms, median %.3f ms, max %.3f ms, unanswered %lld", ms(v.front()),
                  median, ms(v.back()), m_unanswered);
    return line;
}
