#include "platform/controls/LogTextView.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/window/FrameClock.h"

namespace {

// What a screen reader learns of the log: a read-only, multi-line text with its contents as
// value, its selection and caret.
class CLogTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CLogTextAccessible(CLogTextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}
    // Every question is answered from the text as it stands after the window has caught up.
    CLogTextView* View() const {
        auto* view = static_cast<CLogTextView*>(widget());
        view->BeforeUse();
        return view;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? View()->Model().Text() : QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                               : QAccessibleWidget::interface_cast(t);
    }
    // The text interface.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1) {
            *start = std::min(View()->Anchor(), View()->Caret());
            *end = std::max(View()->Anchor(), View()->Caret());
        }
    }
    int selectionCount() const override { return View()->Anchor() != View()->Caret() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { View()->SetSelection(View()->Caret(), View()->Caret()); }
    void setSelection(int, int start, int end) override { View()->SetSelection(start, end); }
    int cursorPosition() const override { return View()->Caret(); }
    void setCursorPosition(int position) override { View()->SetSelection(position, position); }
    QString text(int start, int end) const override {
        return View()->Model().Text().mid(start, end - start);
    }
    int characterCount() const override { return View()->Model().Length(); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int start, int) override {
        View()->SetSelection(start, start);
        View()->ScrollCaretIntoView();
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }
};

QAccessibleInterface* LogTextAccessibleFactory(const QString&, QObject* object) {
    auto* view = dynamic_cast<CLogTextView*>(object);
    return view ? new CLogTextAccessible(view) : nullptr;
}

constexpr int kMargin = 1;      // pixels between the frame and the text
constexpr int kLongLine = 1000; // longer lines are measured by adding advances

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

CLogTextView::CLogTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Before anything asks for this widget's accessible interface (setting its name does).
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(LogTextAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    CacheFontMetrics();
    viewport()->setBackgroundRole(QPalette::Base);
    setAccessibleName(QStringLiteral("Receive log"));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_bSyncing) { // the user moved the bar
            m_first = v;
            Repaint();
        }
    });
    SyncScrollBars();
}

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

void CLogTextView::changeEvent(QEvent* e) {
    // The rows kept drawn have the old look after a change of font, palette or style, or of
    // the palette's colour group (enabled, active).
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
        m_rows.clear();
        break;
    default:
        break;
    }
    if (e->type() == QEvent::FontChange) {
        CacheFontMetrics();
        m_widthsGeneration = ~0u; // measured with the old font
        UpdateScrollRanges();
    }
    QAbstractScrollArea::changeEvent(e);
}

void CLogTextView::BeforeUse() const {
    if (!m_beforeUse || m_bInBeforeUse)
        return;
    m_bInBeforeUse = true;
    m_beforeUse();
    m_bInBeforeUse = false;
}

namespace {

// The events before which the view must show and work on its text as it stands: its paint,
// and input that reads or moves the caret, the selection or the view.
bool IsUse(QEvent::Type type) {
    switch (type) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CLogTextView::event(QEvent* e) {
    if (IsUse(e->type()))
        BeforeUse();
    return QAbstractScrollArea::event(e);
}

bool CLogTextView::viewportEvent(QEvent* e) {
    if (IsUse(e->type()))
        BeforeUse();
    return QAbstractScrollArea::viewportEvent(e);
}

void CLogTextView::Repaint() {
    // At most one paint per frame, however often the text changes: a busy peer would
    // otherwise keep the window painting between every two reads. The paint clears the flag.
    if (!m_redraw) {
        m_bRepaintHeld = true; // for when redraw is back on
        return;
    }
    if (m_bUpdatePending)
        return;
    m_bUpdatePending = true;
    CFrameClock::Of(this).Show(this, [this] {
        if (m_bUpdatePending) // not painted since, for some other reason
            AskFrame();
    });
}

void CLogTextView::AskFrame() {
    ++m_framesAsked;
    // What the frame shows is settled before the window's paint pass: held changes put in, the
    // scroll bars and the caret's column brought up to date. Set while painting, the bars
    // would be painted in a pass of their own.
    BeforeUse();
    if (m_bScrollSyncPending)
        SyncScrollBars();
    if (m_bHorzPending)
        ScrollCaretIntoViewHorizontally();
    viewport()->update();
}

int CLogTextView::VisibleLineCount() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / LineHeight());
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
    const int width = std::max(m_widest, m_widestPainted) + 2 * kMargin;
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

void CLogTextView::TextChanged() {
    const int n = m_model.Length();
    m_anchor = std::min(m_anchor, n);
    m_caret = std::min(m_caret, n);
    UpdateScrollRanges();
}

void CLogTextView::SetRedraw(bool on) {
    // What changed while redraw was off is painted at the next frame, like any other change:
    // resuming asks for no paint of its own, so a log appended to while the user reads older
    // lines paints no more often than one that follows its end.
    m_redraw = on;
    if (on && m_bRepaintHeld) {
        m_bRepaintHeld = false;
        Repaint();
    }
}

void CLogTextView::SetSelection(int anchor, int caret) {
    const int n = m_model.Length();
    m_anchor = std::clamp(anchor, 0, n);
    m_caret = std::clamp(caret, 0, n);
    Repaint();
}

QString CLogTextView::SelectedText() const {
    const int s = std::min(m_anchor, m_caret), e = std::max(m_anchor, m_caret);
    return m_model.Text().mid(s, e - s);
}

inline int CLogTextView::Advance(QChar c) const {
    // Most of a log is ASCII (all of a hex view): those advances come from a small table.
    return c.unicode() < m_asciiAdvances.size() ? m_asciiAdvances[c.unicode()] : OtherAdvance(c);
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
    return m_model.LineLength(line) > kLongLine;
}

int CLogTextView::XOfPos(int line, int pos) const {
    const int start = m_model.LineStart(line);
    if (IsLong(line))
        return SumAdvance(start, pos);
    return fontMetrics().horizontalAdvance(m_model.Text().mid(start, pos - start));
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
    const int w = viewport()->width() - 2 * kMargin;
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
    p.fillRect(QRect(0, 0, all.width(), kMargin), palette().base());
    const int rowsEnd = kMargin + (last - first) * lh;
    if (rowsEnd < all.height())
        p.fillRect(QRect(0, rowsEnd, all.width(), all.height() - rowsEnd), palette().base());
    const int x0 = kMargin - horizontalScrollBar()->value();
    int widest = 0;
    if (m_layoutGeneration != m_model.Generation()) {
        m_layouts.clear();
        m_rows.clear();
        m_layoutGeneration = m_model.Generation();
    }
    for (int line = first; line < last; ++line)
        widest = std::max(widest, PaintRow(p, line, x0, kMargin + (line - first) * lh));
    TrimLayoutCache(first, last);
    if (hasFocus()) {
        const int line = m_model.LineFromPos(m_caret);
        if (line >= first && line < last) {
            const int x = x0 + XOfPos(line, m_caret);
            p.fillRect(QRect(x, kMargin + (line - first) * lh, 1, lh), palette().text());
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
    if (len > kLongLine)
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

void CLogTextView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRanges();
}

void CLogTextView::scrollContentsBy(int, int) {
    if (!m_bSyncing)
        Repaint();
}

int CLogTextView::PosFromPoint(QPoint pt) const {
    const int line = std::clamp(FirstVisibleLine() + (pt.y() - kMargin) / LineHeight(), 0,
                                m_model.LineCount() - 1);
    const int start = m_model.LineStart(line);
    const int len = m_model.LineLength(line);
    const int x = pt.x() - kMargin + horizontalScrollBar()->value();
    if (IsLong(line)) {
        const QChar* d = m_model.Text().constData() + start;
        int at = 0, i = 0;
        while (i < len && at + Advance(d[i]) / 2 <= x)
            at += Advance(d[i++]);
        return start + i;
    }
    const QString s = m_model.Text().mid(start, len);
    const QFontMetrics fm = fontMetrics();
    // The nearest boundary: binary search on the advance of the prefix.
    int lo = 0, hi = len;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(s.left(mid)) - fm.horizontalAdvance(s.mid(mid - 1, 1)) / 2 <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    return start + lo;
}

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
    if (e->buttons() & Qt::LeftButton)
        MoveCaret(PosFromPoint(e->position().toPoint()), true);
}

void CLogTextView::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click selects the word under the pointer.
    const int pos = PosFromPoint(e->position().toPoint());
    const int line = m_model.LineFromPos(pos);
    const int start = m_model.LineStart(line), end = start + m_model.LineLength(line);
    const QString& t = m_model.Text();
    int a = pos, b = pos;
    while (a > start && !t[a - 1].isSpace())
        --a;
    while (b < end && !t[b].isSpace())
        ++b;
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
    auto toLine = [this, col](int l) {
        l = std::clamp(l, 0, m_model.LineCount() - 1);
        return m_model.LineStart(l) + std::min(col, m_model.LineLength(l));
    };
    switch (e->key()) {
    case Qt::Key_Left: {
        int p = m_caret - 1;
        if (p > 0 && m_model.Text()[p] == u'\n' && m_model.Text()[p - 1] == u'\r')
            --p; // CR LF is one step
        return MoveCaret(p, shift);
    }
    case Qt::Key_Right: {
        int p = m_caret + 1;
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
    menu.exec(e->globalPos());
}

void CLogTextView::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    Repaint();
}

void CLogTextView::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    Repaint();
}

void CLogTextView::Copy() const {
    if (m_anchor != m_caret)
        QApplication::clipboard()->setText(SelectedText());
}

void CLogTextView::SelectAll() {
    m_anchor = 0;
    m_caret = m_model.Length();
    Repaint();
}
