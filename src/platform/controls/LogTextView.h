#pragma once
// Platform-internal: the widget of a multi-line read-only edit control. It paints only the
// lines in view, straight from the text model, so a long log costs nothing to keep. Its
// members are defined by concern: LogTextView.cpp (frames, use, text), LogTextMetrics.cpp
// (glyph table and measures), LogTextPaint.cpp (the paint paths and the row cache),
// LogTextScroll.cpp, LogTextInput.cpp; what a screen reader gets is LogTextAccessible.*.
#include <QAbstractScrollArea>
#include <QImage>
#include <QRawFont>
#include <QStaticText>
#include <array>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/controls/AccessibleTextChanges.h"
#include "platform/controls/EditText.h"

class CLogTextView : public QAbstractScrollArea {
public:
    explicit CLogTextView(QWidget* parent);

    CEditText& Model() { return m_model; }
    const CEditText& Model() const { return m_model; }

    // Selection as the control keeps it: the anchor and the caret (the active end).
    int Anchor() const { return m_anchor; }
    int Caret() const { return m_caret; }
    void SetSelection(int anchor, int caret);

    int FirstVisibleLine() const;
    void ScrollLines(int lines);
    void ScrollColumns(int chars);
    void ScrollCaretIntoView();
    void ScrollToTop();
    int VisibleLineCount() const;
    int LineHeight() const;
    // Call after the model changed.
    void TextChanged();
    void SetRedraw(bool on);
    // Whether the control paints its changes (WM_SETREDRAW).
    bool RedrawOn() const { return m_redraw; }
    QString SelectedText() const;
    // Frames this view has asked the window system for: its own paints are never more.
    long long FramesAsked() const { return m_framesAsked; }
    // Asks for the next frame's paint: at most one a frame however often the text changes.
    void Repaint();
    // Called before the view paints, takes input or is read by assistive technology, so that
    // what it shows and works on is up to date; never from within itself.
    void SetBeforeUse(std::function<void()> beforeUse) { m_beforeUse = std::move(beforeUse); }
    void BeforeUse() const;

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* e) override;

private:
    // The scroll bars are brought up to date at the next frame, not at every change: a busy
    // peer would otherwise have them repainted at every append.
    void UpdateScrollRanges();
    void SyncScrollBars();
    void SyncHorizontalScrollBar();
    void MeasureLines();
    void CacheFontMetrics();
    void SetFirstLine(int line);
    // Draws one line; returns its width in pixels.
    int PaintRow(QPainter& p, int line, int x, int y);
    int PaintLine(QPainter& p, int line, int x, int y);
    void TrimLayoutCache(int first, int last);
    void SyncVerticalScrollBar();
    void AskFrame();
    void SetHorizontalValue(int x);
    void ScrollCaretIntoViewHorizontally();
    int PosFromPoint(QPoint p) const;
    int XOfPos(int line, int pos) const;
    int Advance(QChar c) const;
    int OtherAdvance(QChar c) const;
    int SumAdvance(int from, int to) const;
    bool IsLong(int line) const;
    int PaintLongLine(QPainter& p, int line, int x, int y);
    // Draws the units [from, to) of the text with x the left of the first, with the glyphs and
    // advances of the font's table, only the glyphs that reach into the view; false, and
    // nothing drawn, when a character is not in the table.
    bool DrawTableGlyphs(QPainter& p, int from, int to, int x, int y);
    void MakeGlyphTable();
    void MoveCaret(int pos, bool extend);
    void Copy() const;
    void SelectAll();

    std::function<void()> m_beforeUse;
    mutable bool m_bInBeforeUse = false;
    CEditText m_model;
    // What assistive technology is told of the text: at each frame, what came and what went.
    CAccessibleTextChanges m_textChanges;
    int m_anchor = 0;
    int m_caret = 0;
    int m_widestPainted = 0; // pixels; the widest line in view at the last frame
    bool m_redraw = true;
    bool m_bRepaintHeld = false; // a repaint was asked for while redraw was off
    bool m_bUpdatePending = false;
    long long m_framesAsked = 0;
    // Laid-out text of complete lines in view, and of the part in view of long lines, by line
    // number, for the model's generation.
    struct CachedLine {
        QStaticText text;
        int width;
        int from; // the part of the line laid out, in units from its start
        int to;
    };
    std::unordered_map<long long, CachedLine> m_layouts;
    // The drawn rows of unselected lines in view, by line number, for the model's generation.
    struct CachedRow {
        QImage image;
        int x0;     // where the line started, in pixels from the left of the row
        int length; // of the line when drawn: the last line may grow
        int width;  // of the view
        int lineWidth;
    };
    std::unordered_map<long long, CachedRow> m_rows;
    std::vector<QImage> m_spareRows; // images of rows gone from view, to be drawn over
    unsigned m_layoutGeneration = 0;
    int m_first = 0; // the topmost visible line; the scroll bar follows it
    bool m_bScrollSyncPending = false;
    bool m_bSyncing = false;
    int m_lineHeight = 1;
    int m_charWidth = 1;
    mutable std::vector<qint16> m_advances; // by UTF-16 unit, -1 until measured
    std::array<int, 128> m_asciiAdvances{}; // measured with the font
    // The glyph of each printable ASCII character and the step (1/64 pixel) from one to the
    // next for every pair, as shaping places them, so such a line is drawn without shaping
    // it; made at the first paint with a font, empty when shaping does more than kerning
    // among them (ligatures, a fallback font).
    std::array<quint32, 128> m_glyphs{};
    std::vector<int> m_pairs64; // [first * 128 + second], 0: not in the table
    QRawFont m_rawFont;
    qreal m_baseline = 0;    // from the top of a row
    int m_tableOverhang = 0; // pixels a glyph may reach past its advance
    bool m_bGlyphTablePending = true;
    bool m_bHorzPending = false; // the caret's column still to be scrolled into view
    // Width in pixels of every line, by the sum of its characters' advances, measured at the
    // frame after the line came: lines trimmed before a frame are never measured.
    std::vector<int> m_lineWidths;
    long long m_widthsFirstNumber = 0; // line number of m_lineWidths[0]
    unsigned m_widthsGeneration = ~0u;
    int m_lastLineMeasured = 0; // units of the last line that its width covers
    int m_widest = 0;           // the widest of m_lineWidths
};

inline int CLogTextView::Advance(QChar c) const {
    // Most of a log is ASCII (all of a hex view): those advances come from a small table.
    return c.unicode() < m_asciiAdvances.size() ? m_asciiAdvances[c.unicode()] : OtherAdvance(c);
}
