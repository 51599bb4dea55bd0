// The static control: text, icons and the colours its parent gives it. Differs from the Windows
// control: a text the label is too small for (a long IPv6 peer, say) is shown whole in its
// tooltip, and a label one line high cuts such a text at its edge rather than wrap it out of
// sight. A label given the control it names (QLabel's buddy, as a dialog does for a label
// before an edit box) shows its mnemonic, and Alt with the letter goes to that control.
#include "platform/controls/ControlMakers.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>

#include "platform/controls/ControlAccessible.h"
#include "platform/controls/HandleText.h"
#include "platform/core/Resources.h"
#include "platform/gdi/QtText.h"
#include "platform/gdi/StockObject.h"
#include "platform/window/ClientDC.h"
#include "platform/window/FrameClock.h"
#include "platform/window/Styles.h"
#include "platform/window/Wnd.h"

namespace {

// A label whose painting is first offered to the control behind it.
class CStaticLabel : public QLabel {
public:
    using Painter = std::function<bool(QLabel*)>;
    CStaticLabel(QWidget* parent, Painter painter)
        : QLabel(parent), m_painter(std::move(painter)) {}
    void DropPainter() { m_painter = nullptr; }

    // A label of the wrapping styles wraps only when it is tall enough for a second line. On
    // one line, a text too long for it (a long IPv6 peer) is cut at the edge: wrapped, it would
    // leave the line with its first word alone and the rest out of sight.
    void SetWraps(bool wraps) {
        m_wraps = wraps;
        ApplyWrap();
    }

    // The text whole in the tooltip while the label cannot show all of it; no tooltip
    // otherwise.
    void UpdateCutTip() {
        const QString tip = pixmap().isNull() && IsCut() ? text() : QString();
        if (toolTip() != tip)
            setToolTip(tip);
    }

    // How the text is laid out: '&' marks the mnemonic of a label that names a control.
    int TextFlags() const {
        return static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0) |
               (buddy() ? Qt::TextShowMnemonic : 0);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!m_painter || !m_painter(this))
            QLabel::paintEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        ApplyWrap();
        UpdateCutTip();
    }
    void changeEvent(QEvent* e) override {
        QLabel::changeEvent(e);
        if (e->type() == QEvent::FontChange)
            ApplyWrap();
    }

private:
    void ApplyWrap() {
        const bool wrap = m_wraps && contentsRect().height() >= 2 * fontMetrics().lineSpacing();
        if (wordWrap() != wrap)
            setWordWrap(wrap);
    }

    bool IsCut() const {
        if (text().isEmpty())
            return false;
        const QRect area = contentsRect();
        const int flags = TextFlags();
        const QRect needed = fontMetrics().boundingRect(
            QRect(area.x(), area.y(), area.width(), QWIDGETSIZE_MAX), flags, text());
        // One line is shown whole even when the label is a little lower than the font.
        const int oneLine =
            fontMetrics()
                .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, "Xg")
                .height();
        return needed.height() > std::max(area.height(), oneLine) || needed.width() > area.width();
    }

    Painter m_painter;
    bool m_wraps = false;
};

class CStaticImpl : public CControlImpl {
public:
    CStaticImpl(DWORD style, QWidget* parent)
        : m_label(new CStaticLabel(parent, [this](QLabel*) { return PaintColoured(); })),
          m_style(style) {
        m_label->setTextFormat(Qt::PlainText);
        const DWORD type = style & SS_TYPEMASK;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
        if (type == SS_CENTER)
            align = Qt::AlignHCenter | Qt::AlignTop;
        else if (type == SS_RIGHT)
            align = Qt::AlignRight | Qt::AlignTop;
        else if (type == SS_ICON)
            align = Qt::AlignLeft | Qt::AlignTop;
        if (style & SS_CENTERIMAGE)
            align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        m_label->setAlignment(align);
        m_label->SetWraps(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
        m_label->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
        MarkAccessibleStatic(m_label);
    }
    ~CStaticImpl() override {
        if (m_label)
            m_label->DropPainter();
    }

    QWidget* Widget() const override { return m_label; }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == WM_NCHITTEST) { // a static lets the mouse through unless it notifies
            const DWORD style = Owner() ? Owner()->GetStyle() : m_style;
            result = (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
            return true;
        }
        return HandleText(
            message, wParam, lParam, result, [this] { return m_text; },
            [this](const QString& s) { SetText(s); });
    }

    UINT DlgCode() const override { return DLGC_STATIC; }
    DWORD Style() const { return m_style; }

private:
    void SetText(const QString& s) {
        m_text = s;
        if ((m_style & SS_TYPEMASK) == SS_ICON) { // the text names an icon resource: "#128"
            const IconResource* icon =
                s.startsWith('#') ? FindIconResource(s.mid(1).toUInt()) : nullptr;
            m_label->setPixmap(icon ? QPixmap(icon->xpm) : QPixmap());
            return;
        }
        m_shown = (m_style & SS_NOPREFIX) || m_label->buddy() ? s : WithoutMnemonics(s);
        ShowTextSoon();
    }

    // Labels that change at every reception (counters, time) would repaint what lies behind
    // them each time: the newest text is shown at once, then at most once per frame.
    void ShowTextSoon() {
        if (m_bShowPending || !m_label)
            return;
        m_bShowPending = true;
        CFrameClock::Of(m_label).Show(m_timerContext.get(), [this] { ShowText(); });
    }
    void ShowText() {
        m_bShowPending = false;
        if (m_label && m_label->text() != m_shown) {
            m_label->setText(m_shown);
            m_label->UpdateCutTip();
        }
    }

    // The parent chooses the colours (WM_CTLCOLOR, which the control may answer itself);
    // no brush leaves the label's usual painting.
    bool PaintColoured() {
        CWnd* owner = Owner();
        CWnd* parent = owner ? owner->GetParent() : nullptr;
        if (parent == nullptr)
            return false;
        CClientDC dc(owner);
        const auto dcParam = reinterpret_cast<WPARAM>(static_cast<CDC*>(&dc));
        const auto* brush =
            reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLOR, dcParam, CTLCOLOR_STATIC));
        if (brush == nullptr)
            return false;
        QPainter p(m_label);
        if (!brush->bHollow)
            p.fillRect(m_label->rect(), ToQColor(brush->color));
        const QRect area = m_label->contentsRect();
        const int flags = m_label->TextFlags();
        if (dc.GetCurrentFont() && dc.GetCurrentFont()->GetQFont())
            p.setFont(*dc.GetCurrentFont()->GetQFont());
        if (dc.GetBkMode() == OPAQUE)
            p.fillRect(p.boundingRect(area, flags, m_label->text()), ToQColor(dc.GetBkColor()));
        p.setPen(ToQColor(dc.GetTextColor()));
        p.drawText(area, flags, m_label->text());
        return true;
    }

    QPointer<CStaticLabel> m_label;
    DWORD m_style;
    QString m_text;
    QString m_shown; // the text as the label shows it
    bool m_bShowPending = false;
    std::unique_ptr<QObject> m_timerContext = std::make_unique<QObject>(); // cancels with us
};

} // namespace

std::unique_ptr<CControlImpl> CreateStaticImpl(DWORD style, QWidget* parent) {
    return std::make_unique<CStaticImpl>(style, parent);
}
