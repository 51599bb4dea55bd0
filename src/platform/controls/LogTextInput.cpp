// The receive log view's input: the mouse, the keys, the context menu, the focus and the
// clipboard.
#include "platform/controls/LogTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

#include "platform/controls/LogTextLayout.h"

// Turns a viewport point into a text position. With a line height of 16, y = 33 gives (33 - 1) /
// 16 = 2, the third line in view. A point far enough above the view gives a line before the first
// visible one, so a drag there scrolls as the caret follows.
int CLogTextView::PosFromPoint(QPoint pt) const {
    const int line = std::clamp(FirstVisibleLine() + (pt.y() - kLogTextMargin) / LineHeight(), 0,
                                m_model.LineCount() - 1);
    const int start = m_model.LineStart(line);
    const int len = m_model.LineLength(line);
    const int x = pt.x() - kLogTextMargin + horizontalScrollBar()->value();
    if (IsLong(line)) {
        const QChar* d = m_model.Text().constData() + start;
        int at = 0, i = 0;
        // A character is passed once x reaches its middle: with an advance of 8, x = 3 stays
        // before it and x = 4 goes after it.
        while (i < len && at + Advance(d[i]) / 2 <= x)
            at += Advance(d[i++]);
        return start + i;
    }
    const QString s = m_model.Text().mid(start, len);
    const QFontMetrics fm = fontMetrics();
    // The nearest boundary: binary search on the advance of the prefix.
    int lo = 0, hi = len;
    // The answer stays within lo..hi. Rounding mid up is what ends the loop: with lo = 3 and hi =
    // 4, rounding down would try 3 forever. It also keeps mid at 1 or more, so mid - 1 is a valid
    // index.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(s.left(mid)) - fm.horizontalAdvance(s.mid(mid - 1, 1)) / 2 <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    return start + lo;
}

// Callers may pass a position one step outside the text, as Left does at 0; it is clamped here.
// With extend the anchor stays, so the selection runs from it to the new caret.
void CLogTextView::MoveCaret(int pos, bool extend) {
    pos = std::clamp(pos, 0, m_model.Length());
    if (!extend)
        m_anchor = pos;
    m_caret = pos;
    ScrollCaretIntoView(); // repaints
}

void CLogTextView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(e);
    setFocus(Qt::MouseFocusReason);
    MoveCaret(PosFromPoint(e->position().toPoint()), e->modifiers().testFlag(Qt::ShiftModifier));
}

void CLogTextView::mouseMoveEvent(QMouseEvent* e) {
    // A move event carries no button of its own, so the held buttons are asked. The anchor is the
    // one the press left.
    if (e->buttons() & Qt::LeftButton)
        MoveCaret(PosFromPoint(e->position().toPoint()), true);
}

void CLogTextView::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click selects the word under the pointer.
    const int pos = PosFromPoint(e->position().toPoint());
    // The search stops at the line's ends, so a word never runs into the next line. Between two
    // spaces a and b stay equal and nothing is selected.
    const int line = m_model.LineFromPos(pos);
    const int start = m_model.LineStart(line), end = start + m_model.LineLength(line);
    const QString& t = m_model.Text();
    int a = pos, b = pos;
    while (a > start && !t[a - 1].isSpace())
        --a;
    while (b < end && !t[b].isSpace())
        ++b;
    // The anchor is set first because MoveCaret with extend keeps it and moves only the caret.
    m_anchor = a;
    MoveCaret(b, true);
}

void CLogTextView::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy))
        return Copy();
    if (e->matches(QKeySequence::SelectAll))
        return SelectAll();
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    const bool ctrl = e->modifiers().testFlag(Qt::ControlModifier);
    const int line = m_model.LineFromPos(m_caret);
    const int col = m_caret - m_model.LineStart(line);
    // Keeps the column where the target line is long enough: from column 40 to a line of 12
    // characters the caret lands at 12. Lines outside the text become the first or last.
    auto toLine = [this, col](int l) {
        l = std::clamp(l, 0, m_model.LineCount() - 1);
        return m_model.LineStart(l) + std::min(col, m_model.LineLength(l));
    };
    switch (e->key()) {
    case Qt::Key_Left: {
        int p = m_caret - 1;
        // With CR at 8 and LF at 9, Left from 10 gives p = 9 and then 8, never between the two.
        // The test p > 0 comes first because p may be -1.
        if (p > 0 && m_model.Text()[p] == u'\n' && m_model.Text()[p - 1] == u'\r')
            --p; // CR LF is one step
        return MoveCaret(p, shift);
    }
    case Qt::Key_Right: {
        int p = m_caret + 1;
        // The same step forwards: from 8, on the CR, to 10. The length test keeps both reads
        // inside the text.
        if (m_caret + 1 < m_model.Length() && m_model.Text()[m_caret] == u'\r' &&
            m_model.Text()[m_caret + 1] == u'\n')
            ++p;
        return MoveCaret(p, shift);
    }
    case Qt::Key_Up:
        return MoveCaret(toLine(line - 1), shift);
    case Qt::Key_Down:
        return MoveCaret(toLine(line + 1), shift);
    case Qt::Key_PageUp:
        return MoveCaret(toLine(line - VisibleLineCount()), shift);
    case Qt::Key_PageDown:
        return MoveCaret(toLine(line + VisibleLineCount()), shift);
    case Qt::Key_Home:
        return MoveCaret(ctrl ? 0 : m_model.LineStart(line), shift);
    case Qt::Key_End:
        return MoveCaret(
            ctrl ? m_model.Length() : m_model.LineStart(line) + m_model.LineLength(line), shift);
    default:
        e->ignore(); // read-only: typing changes nothing and goes to the dialog
    }
}

void CLogTextView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, [this] { Copy(); });
    copy->setEnabled(m_anchor != m_caret);
    menu.addSeparator();
    menu.addAction(tr("Select &All"), this, [this] { SelectAll(); });
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(e->globalPos());
}

void CLogTextView::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // The caret is drawn only while the view has focus, so gaining or losing it needs a new frame.
    Repaint();
}

void CLogTextView::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    Repaint();
}

void CLogTextView::Copy() const {
    // Without a selection the clipboard keeps what it holds.
    if (m_anchor != m_caret)
        QApplication::clipboard()->setText(SelectedText());
}

// Unlike MoveCaret this does not scroll to the caret, so the lines being read stay in view.
void CLogTextView::SelectAll() {
    m_anchor = 0;
    m_caret = m_model.Length();
    Repaint();
}
