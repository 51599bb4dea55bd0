#pragma once
// Reply times of periodic sends: a send is answered by the first block that arrives after it
// and before the next send; a send that the next send or the end of the run finds unanswered
// counts as left unanswered.
#include <cstdint>
#include <string>
#include <vector>

class CReplyTimes {
public:
    void Sent(std::int64_t nowNs);
    void Received(std::int64_t nowNs);
    // The end of the run: a send still waiting stays unanswered.
    void End();

    std::size_t Answered() const { return m_samplesNs.size(); }
    long long Unanswered() const { return m_unanswered; }
    // "reply: min %.3f ms, median %.3f ms, max %.3f ms, unanswered %lld"
    std::string Summary() const;

private:
    std::vector<std::int64_t> m_samplesNs;
    long long m_unanswered = 0;
    bool m_waiting = false;
    std::int64_t m_sentNs = 0;
};
