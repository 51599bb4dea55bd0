// The receive log view's measures: the font's metrics, the table of glyphs and advances that
// draws and measures ASCII without shaping, and the widths of lines.
#include "platform/controls/LogTextView.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <optional>

#include "platform/controls/LogTextLayout.h"

namespace {

// How the font shapes the characters of set: the glyph of each, and how far the next glyph
// goes from the one before (1/64 pixel) for every ordered pair, kerning included. Made from
// layouts of every pair in two orders; fails unless every character gives one glyph of one
// font, always the same, on one baseline, each placed by the pair it ends: then a text of
// those characters comes out as the table has it.
struct GlyphProbe {
    std::array<quint32, 128> glyphs{};
    std::vector<int> pairs64 = std::vector<int>(128 * 128, 0); // [first * 128 + second]
    QRawFont rawFont;
    qreal baseline = 0;
    int widest = 0; // pixels, the largest step
};

bool ProbeLayout(const QFont& font, const QString& probe, GlyphProbe& out, bool first) {
    QTextLayout layout(probe, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    if (!line.isValid() || line.textLength() != probe.size())
        return false;
    std::vector<std::pair<QPointF, quint32>> placed;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun& run : runs) {
        if (run.rawFont() != runs.front().rawFont())
            return false; // a fallback font for some character
        const QList<quint32> g = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < g.size(); ++i)
            placed.emplace_back(at[i], g[i]);
    }
    if (placed.size() != static_cast<std::size_t>(probe.size())) // a ligature
        return false;
    std::sort(placed.begin(), placed.end(),
              [](const auto& a, const auto& b) { return a.first.x() < b.first.x(); });
    if (first) {
        out.rawFont = runs.front().rawFont();
        out.baseline = placed.front().first.y();
    } else if (runs.front().rawFont() != out.rawFont) {
        return false;
    }
    const auto x64 = [&](std::size_t i) { return std::llround(placed[i].first.x() * 64); };
    if (x64(0) != 0)
        return false;
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const char16_t c = probe[static_cast<qsizetype>(k)].unicode();
        if (placed[k].first.y() != out.baseline)
            return false;
        if (first && out.glyphs[c] == 0)
            out.glyphs[c] = placed[k].second;
        if (out.glyphs[c] != placed[k].second)
            return false;
        if (k + 1 == placed.size())
            break;
        const char16_t next = probe[static_cast<qsizetype>(k + 1)].unicode();
        const long long step = x64(k + 1) - x64(k);
        if (step <= 0 || step > 64 * 1000)
            return false;
        int& pair = out.pairs64[c * 128u + next];
        if (first && pair == 0) {
            pair = static_cast<int>(step);
            out.widest = std::max(out.widest, static_cast<int>((step + 63) / 64));
        }
        if (pair != step)
            return false;
    }
    return true;
}

bool ProbeGlyphs(const QFont& font, const QString& set, GlyphProbe& out) {
    // Every ordered pair stands side by side in the first probe; the second has them in
    // other company, so a placement that depends on more than the pair shows.
    QString forward, backward;
    for (QChar a : set)
        for (QChar b : set)
            forward.append(a).append(b);
    for (qsizetype i = set.size() - 1; i >= 0; --i)
        for (qsizetype j = set.size() - 1; j >= 0; --j)
            backward.append(set[i]).append(set[j]);
    out = GlyphProbe{};
    return ProbeLayout(font, forward, out, true) && ProbeLayout(font, backward, out, false);
}

} // namespace

int CLogTextView::LineHeight() const {
    return m_lineHeight;
}

void CLogTextView::CacheFontMetrics() {
    // Asking the font for its metrics is costly; they change only with the font.
    const QFontMetrics fm = fontMetrics();
    m_advances.clear();
    for (std::size_t c = 0; c < m_asciiAdvances.size(); ++c)
        m_asciiAdvances[c] = fm.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    m_lineHeight = std::max(1, fm.height());
    m_charWidth = std::max(1, fm.averageCharWidth());
    m_bGlyphTablePending = true;
}

void CLogTextView::MakeGlyphTable() {
    // Shaping a line costs a frame more than drawing it. Where shaping places each glyph
    // by the pair of characters it ends (kerning) and does nothing else among them (no
    // ligature, no fallback font), a line of printable ASCII is drawn from a table instead:
    // the same glyphs at the same places. The common ligatures all begin with f, so the set
    // leaves it out; the hex digits and the space alone are tried when that set does not
    // pass. Every view with the same font shares one probe.
    static std::vector<std::pair<QFont, std::optional<GlyphProbe>>> probed;
    m_bGlyphTablePending = false;
    const QFont f = font();
    auto it =
        std::find_if(probed.begin(), probed.end(), [&](const auto& e) { return e.first == f; });
    if (it == probed.end()) {
        QString printable;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            if (c != u'f')
                printable.append(QChar(c));
        std::optional<GlyphProbe> table;
        for (const QString& set : {printable, QStringLiteral("0123456789ABCDEF ")}) {
            GlyphProbe probe;
            if (ProbeGlyphs(f, set, probe)) {
                table = std::move(probe);
                break;
            }
        }
        if (probed.size() >= 8) // a few fonts at most: one per dialog font and size
            probed.erase(probed.begin());
        probed.emplace_back(f, std::move(table));
        it = std::prev(probed.end());
    }
    m_glyphs.fill(0);
    m_pairs64.clear();
    if (!it->second)
        return;
    const GlyphProbe& table = *it->second;
    m_glyphs = table.glyphs;
    m_pairs64 = table.pairs64;
    m_rawFont = table.rawFont;
    m_baseline = table.baseline;
    m_tableOverhang = 2 * table.widest + 2;
}

bool CLogTextView::DrawTableGlyphs(QPainter& p, int from, int to, int x, int y) {
    if (m_bGlyphTablePending)
        MakeGlyphTable();
    if (m_pairs64.empty() || from >= to)
        return !m_pairs64.empty();
    const QChar* d = m_model.Text().constData();
    // Glyphs whose place is well outside the view draw nothing there.
    const long long left64 = (static_cast<long long>(-m_tableOverhang) - x) * 64;
    const long long right64 =
        (static_cast<long long>(viewport()->width() + m_tableOverhang) - x) * 64;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    long long at = 0;
    char16_t c = d[from].unicode();
    for (int i = from;; ++i) {
        if (c >= m_glyphs.size() || m_glyphs[c] == 0)
            return false;
        if (at >= left64 && at <= right64) {
            glyphs.append(m_glyphs[c]);
            positions.append(QPointF(static_cast<qreal>(at) / 64, m_baseline));
        }
        if (i + 1 == to)
            break;
        const char16_t next = d[i + 1].unicode();
        if (next >= m_glyphs.size())
            return false;
        const int step = m_pairs64[c * 128u + next];
        if (step == 0)
            return false;
        at += step;
        c = next;
    }
    if (glyphs.isEmpty())
        return true;
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.setPen(palette().text().color());
    p.drawGlyphRun(QPointF(x, y), run);
    return true;
}

int CLogTextView::OtherAdvance(QChar c) const {
    // Characters are measured one by one, once per font: a long line is then measured by
    // adding, not by laying it out.
    if (m_advances.empty())
        m_advances.assign(0x10000, -1);
    qint16& a = m_advances[c.unicode()];
    if (a < 0)
        a = static_cast<qint16>(std::clamp(fontMetrics().horizontalAdvance(c), 0, 0x7FFF));
    return a;
}

int CLogTextView::SumAdvance(int from, int to) const {
    const QChar* d = m_model.Text().constData();
    int x = 0;
    for (int i = from; i < to; ++i)
        x += Advance(d[i]);
    return x;
}

bool CLogTextView::IsLong(int line) const {
    return m_model.LineLength(line) > kLogTextLongLine;
}

int CLogTextView::XOfPos(int line, int pos) const {
    const int start = m_model.LineStart(line);
    if (IsLong(line))
        return SumAdvance(start, pos);
    return fontMetrics().horizontalAdvance(m_model.Text().mid(start, pos - start));
}
