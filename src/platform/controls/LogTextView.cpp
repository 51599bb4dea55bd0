// The receive log view: construction, the frame it asks for, what it must do before it is
// used, and the text and selection it shows.
#include "platform/controls/LogTextView.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <algorithm>

#include "platform/window/FrameClock.h"

#include "platform/controls/LogTextAccessible.h"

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
