#pragma once
// Platform-internal: the text of a multi-line edit control with a line index. Only CR LF
// ends a line, as in the Windows control; positions count UTF-16 units.
#include <QString>
#include <vector>

class CEditText {
public:
    CEditText() : m_starts{0} {}

    const QString& Text() const { return m_text; }
    int Length() const { return static_cast<int>(m_text.size()); }
    int LineCount() const { return static_cast<int>(m_starts.size()); }
    int LineStart(int line) const { return m_starts[static_cast<std::size_t>(line)]; }
    // Length of the line without its CR LF.
    int LineLength(int line) const;
    int LineFromPos(int pos) const;
    // Every line keeps its number for life: line 0 is number FirstLineNumber(). A line other
    // than the last keeps its text until Generation() changes, so what is made of it (its
    // layout) may be kept that long.
    long long FirstLineNumber() const { return m_firstNumber; }
    unsigned Generation() const { return m_generation; }
    // Units dropped with whole lines from the top, in all. While Generation() stays, the text
    // changes only by such drops and by appending at the end.
    long long DroppedUnits() const { return m_droppedUnits; }

    void SetText(const QString& text);
    // Replaces [start, end) with text. Appending at the end and deleting from the start are
    // the log's cases and cost only what they touch.
    void Replace(int start, int end, const QString& text);
    // Appends the first n bytes of text, each a unit, when they are all ASCII (as decoding them
    // would give); otherwise changes nothing and returns false. One pass, with no text made
    // in between: a busy log appends a long line per received block.
    bool AppendAscii(const char* text, int n);

private:
    void IndexFrom(int line, int from = 0);
    // After text was appended at start: indexes the new part from the line that held the old
    // end, and takes its lines into the longest.
    void IndexAppended(int start);
    void RecomputeLongest();

    QString m_text;
    std::vector<int> m_starts; // start of every line; the first is 0
    int m_longest = 0;         // length of the longest line, in units
    long long m_firstNumber = 0;
    long long m_droppedUnits = 0;
    unsigned m_generation = 0;
};
