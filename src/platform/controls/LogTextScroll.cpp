// The receive log view's scrolling: the scroll bars' ranges and values, the lines in view, and
// keeping the caret in view.
#include "platform/controls/LogTextView.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/controls/LogTextLayout.h"

int CLogTextView::VisibleLineCount() const {
    return std::max(1, (viewport()->height() - 2 * kLogTextMargin) / LineHeight());
}

void CLogTextView::ScrollToTop() {
    SetFirstLine(0);
    horizontalScrollBar()->setValue(0);
}

int CLogTextView::FirstVisibleLine() const {
    return m_first;
}

void CLogTextView::SetFirstLine(int line) {
    m_first = std::clamp(line, 0, std::max(0, m_model.LineCount() - VisibleLineCount()));
    // The scroll bar follows at the next paint: one update per frame however many appends.
    m_bScrollSyncPending = true;
    Repaint();
}

void CLogTextView::SyncScrollBars() {
    m_bScrollSyncPending = false;
    m_bSyncing = true; // what the bars report back is what this view told them
    // The bars say nothing of what this view told them: the scroll area would answer a new
    // range by laying its children out again at the next turn of the event loop, which
    // repaints the frame and both bars in a pass of their own at every frame.
    const QSignalBlocker vertical(verticalScrollBar());
    const QSignalBlocker horizontal(horizontalScrollBar());
    SyncVerticalScrollBar();
    SyncHorizontalScrollBar();
    m_bSyncing = false;
}

void CLogTextView::SyncVerticalScrollBar() {
    QScrollBar* v = verticalScrollBar();
    const int visible = VisibleLineCount();
    const int vMax = std::max(0, m_model.LineCount() - visible);
    if (v->maximum() != vMax || v->minimum() != 0)
        v->setRange(0, vMax);
    if (v->pageStep() != visible)
        v->setPageStep(visible);
    if (v->value() != m_first)
        v->setValue(m_first);
}

void CLogTextView::SyncHorizontalScrollBar() {
    // The range is the widest line now in the log, so the thumb is at the right end exactly
    // when the ends of the widest lines are in view. Scroll bars are costly to touch: set only
    // what changed.
    MeasureLines();
    const int width = std::max(m_widest, m_widestPainted) + 2 * kLogTextMargin;
    const int page = std::max(1, viewport()->width());
    const int hMax = std::max(0, width - page);
    QScrollBar* h = horizontalScrollBar();
    if (h->maximum() != hMax || h->minimum() != 0)
        h->setRange(0, hMax);
    if (h->pageStep() != page)
        h->setPageStep(page);
    if (h->singleStep() != m_charWidth)
        h->setSingleStep(m_charWidth);
}

void CLogTextView::MeasureLines() {
    const int lines = m_model.LineCount();
    const long long firstNumber = m_model.FirstLineNumber();
    if (m_widthsGeneration != m_model.Generation()) {
        m_widthsGeneration = m_model.Generation();
        m_lineWidths.clear();
        m_widthsFirstNumber = firstNumber;
        m_widest = 0;
    }
    // Lines dropped from the top take their widths along; when every measured line is gone,
    // so may be lines never measured.
    const long long gone = firstNumber - m_widthsFirstNumber;
    bool narrower = gone > 0;
    if (gone >= static_cast<long long>(m_lineWidths.size()))
        m_lineWidths.clear();
    else
        m_lineWidths.erase(m_lineWidths.begin(), m_lineWidths.begin() + gone);
    m_widthsFirstNumber = firstNumber;
    // The last line measured was the last line then: it may have grown since.
    if (!m_lineWidths.empty()) {
        const int line = static_cast<int>(m_lineWidths.size()) - 1;
        const int start = m_model.LineStart(line), len = m_model.LineLength(line);
        if (len < m_lastLineMeasured) { // its CR found its LF: it lost the CR
            m_lineWidths.back() = SumAdvance(start, start + len);
            narrower = true;
        } else {
            m_lineWidths.back() += SumAdvance(start + m_lastLineMeasured, start + len);
        }
    }
    if (narrower)
        m_widest =
            m_lineWidths.empty() ? 0 : *std::max_element(m_lineWidths.begin(), m_lineWidths.end());
    else if (!m_lineWidths.empty())
        m_widest = std::max(m_widest, m_lineWidths.back());
    for (int line = static_cast<int>(m_lineWidths.size()); line < lines; ++line) {
        const int start = m_model.LineStart(line);
        m_lineWidths.push_back(SumAdvance(start, start + m_model.LineLength(line)));
        m_widest = std::max(m_widest, m_lineWidths.back());
    }
    m_lastLineMeasured = m_model.LineLength(lines - 1);
}

void CLogTextView::ScrollLines(int lines) {
    SetFirstLine(m_first + lines);
}

void CLogTextView::ScrollColumns(int chars) {
    if (chars == 0)
        return;
    if (m_bScrollSyncPending)
        SyncScrollBars(); // the range may not cover the new text yet
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + chars * m_charWidth);
}

void CLogTextView::UpdateScrollRanges() {
    m_first = std::min(m_first, std::max(0, m_model.LineCount() - VisibleLineCount()));
    m_bScrollSyncPending = true;
    Repaint();
}

void CLogTextView::ScrollCaretIntoView() {
    UpdateScrollRanges();
    const int line = m_model.LineFromPos(m_caret);
    const int first = FirstVisibleLine();
    const int visible = VisibleLineCount();
    if (line < first)
        SetFirstLine(line);
    else if (line >= first + visible)
        SetFirstLine(line - visible + 1);
    // Finding the caret's x means laying out its line: leave it to the next paint, so a burst
    // of appends lays out only the line the caret ends on.
    m_bHorzPending = true;
    Repaint();
}

void CLogTextView::ScrollCaretIntoViewHorizontally() {
    m_bHorzPending = false;
    const int line = m_model.LineFromPos(m_caret);
    const int col = m_caret - m_model.LineStart(line);
    const int value = horizontalScrollBar()->value();
    if (col == 0) {
        SetHorizontalValue(0);
        return;
    }
    const int x = XOfPos(line, m_caret);
    const int w = viewport()->width() - 2 * kLogTextMargin;
    if (x < value)
        SetHorizontalValue(std::max(0, x - w / 4));
    else if (x > value + w - 2)
        SetHorizontalValue(x - w + w / 4);
}

void CLogTextView::SetHorizontalValue(int x) {
    // Called while painting: the frame being painted already shows the new position.
    m_bSyncing = true;
    horizontalScrollBar()->setValue(x);
    m_bSyncing = false;
}

void CLogTextView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRanges();
}

void CLogTextView::scrollContentsBy(int, int) {
    if (!m_bSyncing)
        Repaint();
}
