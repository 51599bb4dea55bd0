// The receive log view's paint: a frame's pass over the lines in view by one of three paths
// (glyphs from the table, a shaped line, a long line drawn from its visible part), and the
// cache of the rows it drew.
#include "platform/controls/LogTextView.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "platform/controls/LogTextLayout.h"

void CLogTextView::paintEvent(QPaintEvent*) {
    m_bUpdatePending = false;
    // A screen reader hears of the frame's changes as the screen shows them: once a frame.
    m_textChanges.Tell(this, m_model);
    // The frame's bars were set when it was asked for. A change since then reaches them at the
    // next frame, with its pass: set while painting, they would be painted in a pass of their
    // own.
    if (m_bScrollSyncPending)
        Repaint();  // the caret's column too, once the range has followed
    MeasureLines(); // the lines in view come with their widths
    if (m_bHorzPending && !m_bScrollSyncPending)
        ScrollCaretIntoViewHorizontally();
    QPainter p(viewport());
    const QFontMetrics fm = fontMetrics();
    const int lh = LineHeight();
    const int first = FirstVisibleLine();
    const int last = std::min(m_model.LineCount(), first + VisibleLineCount() + 1);
    // The rows bring their own background: only the margin above them and what lies below
    // the last are filled here.
    const QRect all = viewport()->rect();
    p.fillRect(QRect(0, 0, all.width(), kLogTextMargin), palette().base());
    const int rowsEnd = kLogTextMargin + (last - first) * lh;
    if (rowsEnd < all.height())
        p.fillRect(QRect(0, rowsEnd, all.width(), all.height() - rowsEnd), palette().base());
    const int x0 = kLogTextMargin - horizontalScrollBar()->value();
    int widest = 0;
    if (m_layoutGeneration != m_model.Generation()) {
        m_layouts.clear();
        m_rows.clear();
        m_layoutGeneration = m_model.Generation();
    }
    for (int line = first; line < last; ++line)
        widest = std::max(widest, PaintRow(p, line, x0, kLogTextMargin + (line - first) * lh));
    TrimLayoutCache(first, last);
    if (hasFocus()) {
        const int line = m_model.LineFromPos(m_caret);
        if (line >= first && line < last) {
            const int x = x0 + XOfPos(line, m_caret);
            p.fillRect(QRect(x, kLogTextMargin + (line - first) * lh, 1, lh), palette().text());
        }
    }
    // A short line drawn shaped may come out a little wider than the sum of its advances.
    if (widest != m_widestPainted) {
        const bool rangeChanges = std::max(widest, m_widest) != std::max(m_widestPainted, m_widest);
        m_widestPainted = widest;
        if (rangeChanges)
            UpdateScrollRanges();
    }
}

int CLogTextView::PaintRow(QPainter& p, int line, int x0, int y) {
    // An unselected line looks the same from frame to frame while it stays in view: it is
    // drawn once into an image of its row, on the background, and the image is copied after
    // that, so a frame draws glyphs only for the lines that are new in view.
    const int start = m_model.LineStart(line);
    const int len = m_model.LineLength(line);
    const int selStart = std::min(m_anchor, m_caret), selEnd = std::max(m_anchor, m_caret);
    const int width = viewport()->width();
    if (selStart < selEnd && selStart < start + len + 2 && selEnd > start) {
        p.fillRect(QRect(0, y, width, LineHeight()), palette().base());
        return PaintLine(p, line, x0, y);
    }
    const qreal dpr = viewport()->devicePixelRatioF();
    const long long number = m_model.FirstLineNumber() + line;
    auto it = m_rows.find(number);
    if (it == m_rows.end() || it->second.x0 != x0 || it->second.length != len ||
        it->second.width != width || it->second.image.devicePixelRatio() != dpr) {
        // Opaque, as the window is, so glyphs are smoothed the same way as drawn directly.
        // The image of a row gone from view is drawn over rather than made anew.
        const QSize size = QSize(width, LineHeight()) * dpr;
        QImage image;
        if (it != m_rows.end() && it->second.image.size() == size)
            image = std::move(it->second.image);
        while (image.isNull() && !m_spareRows.empty()) {
            if (m_spareRows.back().size() == size)
                image = std::move(m_spareRows.back());
            m_spareRows.pop_back();
        }
        if (image.isNull())
            image = QImage(size, QImage::Format_RGB32);
        CachedRow row{std::move(image), x0, len, width, 0};
        row.image.setDevicePixelRatio(dpr);
        row.image.fill(palette().base().color());
        QPainter rp(&row.image);
        rp.setFont(font());
        row.lineWidth = PaintLine(rp, line, x0, 0);
        it = m_rows.insert_or_assign(number, std::move(row)).first;
    }
    p.drawImage(0, y, it->second.image);
    return it->second.lineWidth;
}

int CLogTextView::PaintLine(QPainter& p, int line, int x0, int y) {
    const QFontMetrics fm = fontMetrics();
    const int lh = LineHeight();
    const int start = m_model.LineStart(line);
    const int len = m_model.LineLength(line);
    const int selStart = std::min(m_anchor, m_caret), selEnd = std::max(m_anchor, m_caret);
    const bool selected = selStart < selEnd && selStart < start + len + 2 && selEnd > start;
    const bool complete = line + 1 < m_model.LineCount();
    if (len > kLogTextLongLine)
        return PaintLongLine(p, line, x0, y); // laying it out whole would cost the frame
    if (!selected && complete && DrawTableGlyphs(p, start, start + len, x0, y)) {
        if (static_cast<std::size_t>(line) < m_lineWidths.size())
            return m_lineWidths[static_cast<std::size_t>(line)];
        return fm.horizontalAdvance(m_model.Text().mid(start, len));
    }
    if (!selected && complete) {
        // A finished line never changes: lay it out once while it stays in view.
        const long long number = m_model.FirstLineNumber() + line;
        auto it = m_layouts.find(number);
        if (it == m_layouts.end()) {
            QStaticText st(m_model.Text().mid(start, len));
            st.setTextFormat(Qt::PlainText);
            st.prepare(QTransform(), font());
            // The width the range is made of: shaping the line again for it would cost as
            // much as laying it out.
            const int width = static_cast<std::size_t>(line) < m_lineWidths.size()
                                  ? m_lineWidths[static_cast<std::size_t>(line)]
                                  : fm.horizontalAdvance(st.text());
            it = m_layouts.emplace(number, CachedLine{st, width, 0, len}).first;
        }
        p.setPen(palette().text().color());
        p.drawStaticText(x0, y, it->second.text); // placed by its top left corner
        return it->second.width;
    }
    const QString s = m_model.Text().mid(start, len);
    const int lineWidth = fm.horizontalAdvance(s);
    const int a = std::clamp(selStart - start, 0, len), b = std::clamp(selEnd - start, 0, len);
    if (selected) {
        const int xa = x0 + fm.horizontalAdvance(s.left(a));
        const int xb = selEnd <= start + len ? x0 + fm.horizontalAdvance(s.left(b))
                                             : x0 + lineWidth + m_charWidth;
        p.fillRect(QRect(xa, y, xb - xa, lh), palette().highlight());
    }
    p.setPen(palette().text().color());
    p.drawText(x0, y + fm.ascent(), s.left(a));
    if (a < b) {
        p.setPen(palette().highlightedText().color());
        p.drawText(x0 + fm.horizontalAdvance(s.left(a)), y + fm.ascent(), s.mid(a, b - a));
    }
    p.setPen(palette().text().color());
    if (b < len)
        p.drawText(x0 + fm.horizontalAdvance(s.left(b)), y + fm.ascent(), s.mid(b));
    return lineWidth;
}

int CLogTextView::PaintLongLine(QPainter& p, int line, int x0, int y) {
    // Only the part in view is drawn; positions come from the sum of the advances.
    const QFontMetrics fm = fontMetrics();
    const int start = m_model.LineStart(line);
    const int end = start + m_model.LineLength(line);
    const QChar* d = m_model.Text().constData();
    const int left = -x0 - m_charWidth, right = viewport()->width() - x0 + m_charWidth;
    int x = 0, i = start;
    while (i < end && x + Advance(d[i]) < left)
        x += Advance(d[i++]);
    const int firstX = x, first = i;
    while (i < end && x <= right)
        x += Advance(d[i++]);
    const int last = i;
    const int width = static_cast<std::size_t>(line) < m_lineWidths.size()
                          ? m_lineWidths[static_cast<std::size_t>(line)]
                          : x + SumAdvance(i, end);
    const int selStart = std::clamp(std::min(m_anchor, m_caret), first, last);
    const int selEnd = std::clamp(std::max(m_anchor, m_caret), first, last);
    const QString& text = m_model.Text();
    if (selStart == selEnd && DrawTableGlyphs(p, first, last, x0 + firstX, y))
        return width;
    if (selStart == selEnd) {
        // The part in view is shaped once and kept while it stays in view: a log that
        // follows its end under a flood redraws the same parts of the same lines.
        const long long number = m_model.FirstLineNumber() + line;
        auto it = m_layouts.find(number);
        if (it == m_layouts.end() || it->second.from != first - start ||
            it->second.to != last - start) {
            QStaticText st(text.mid(first, last - first));
            st.setTextFormat(Qt::PlainText);
            st.prepare(QTransform(), font());
            it = m_layouts
                     .insert_or_assign(number, CachedLine{st, width, first - start, last - start})
                     .first;
        }
        p.setPen(palette().text().color());
        p.drawStaticText(x0 + firstX, y, it->second.text);
        return width;
    }
    const int xs = x0 + firstX + SumAdvance(first, selStart),
              xe = xs + SumAdvance(selStart, selEnd);
    if (selStart < selEnd)
        p.fillRect(QRect(xs, y, xe - xs, LineHeight()), palette().highlight());
    p.setPen(palette().text().color());
    p.drawText(x0 + firstX, y + fm.ascent(), text.mid(first, selStart - first));
    p.setPen(palette().highlightedText().color());
    p.drawText(xs, y + fm.ascent(), text.mid(selStart, selEnd - selStart));
    p.setPen(palette().text().color());
    p.drawText(xe, y + fm.ascent(), text.mid(selEnd, last - selEnd));
    return width;
}

void CLogTextView::TrimLayoutCache(int first, int last) {
    // Row images are large: only those of the lines in view are kept.
    const long long top = m_model.FirstLineNumber() + first;
    const long long bottom = m_model.FirstLineNumber() + last;
    const std::size_t spares = static_cast<std::size_t>(VisibleLineCount()) + 2;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it->first >= top && it->first < bottom) {
            ++it;
            continue;
        }
        if (m_spareRows.size() < spares)
            m_spareRows.push_back(std::move(it->second.image));
        it = m_rows.erase(it);
    }
    const int keep = 3 * VisibleLineCount() + 8;
    if (static_cast<int>(m_layouts.size()) <= keep)
        return;
    const long long lo = m_model.FirstLineNumber() + first - VisibleLineCount();
    const long long hi = m_model.FirstLineNumber() + last + VisibleLineCount();
    for (auto it = m_layouts.begin(); it != m_layouts.end();)
        it = (it->first < lo || it->first > hi) ? m_layouts.erase(it) : std::next(it);
}
