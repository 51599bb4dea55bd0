#pragma once
// CHeldLines: lines the receive log has taken but not yet put into its control, each with its
// CR LF, in the order they came. Lines go on at the end and whole lines go from the start,
// each at the cost of what it touches, so a busy peer's lines can be dropped unseen.
#include <cstddef>
#include <string>
#include <vector>

class CHeldLines {
public:
    bool Empty() const { return Count() == 0; }
    int Count() const { return static_cast<int>(m_starts.size() - m_first); }
    // Characters held, line breaks included.
    long long Length() const { return static_cast<long long>(m_text.size() - m_start); }
    // Where line i starts, from the start of the first line held.
    long long LineStart(int i) const {
        return static_cast<long long>(m_starts[m_first + static_cast<std::size_t>(i)] - m_start);
    }

    // Adds the first n characters of text and CR LF.
    void Append(const char* text, std::size_t n);
    // Drops the held text before pos, which is where a line starts or the end.
    void DropBefore(long long pos);
    // Hands over the held text and holds nothing.
    std::string Take();
    void Clear();

private:
    std::string m_text;
    std::size_t m_start = 0;           // where the first held line starts in m_text
    std::vector<std::size_t> m_starts; // every line's start in m_text
    std::size_t m_first = 0;           // the first held line in m_starts
};
