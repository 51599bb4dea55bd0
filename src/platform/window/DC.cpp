/*
 * Carries out a device context's work on Qt. Font, colours and background mode are kept in the
 * object and reach a QPainter only inside a drawing call. The constructor used decides where
 * output goes: with a painter, text, fills and focus frames are drawn on it; with a window, text
 * is only measured, a fill only changes the background colour, and focus frames go to a
 * transparent sheet laid over the window.
 */
#include "platform/window/DC.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gdi/QtText.h"
#include "platform/window/Wnd.h"

// The parameter carries the address itself, so the context must outlive the handling of the
// message.
CDC* msgmap::DCFromParam(WPARAM w) {
    return reinterpret_cast<CDC*>(w);
}

namespace {

// Inverts every other pixel of the rectangle's edges, the dotted frame of Windows.
void InvertFrame(QPainter& p, const QRect& r) {
    p.save();
    // Difference with white turns a channel value c into 255 - c, so a second pass over the same
    // pixels restores them.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    const QBrush dots(Qt::white, Qt::Dense4Pattern);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), dots);
    // At a height of 1 the top and bottom edges are the same row, and a second fill would invert
    // it back.
    if (r.height() > 1)
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dots);
    // The sides leave out the corner rows, which are already inverted: a frame 5 pixels high gets
    // side runs of 3.
    if (r.height() > 2) {
        p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), dots);
        if (r.width() > 1)
            p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), dots);
    }
    p.restore();
}

// A clear sheet over a window and all its children that holds the frames drawn with
// DrawFocusRect. Each frame is painted by inverting what lies under it, so two frames over
// the same pixels cancel out there, as inverted pixels do.
class CFocusFrames : public QWidget {
public:
    // One sheet serves the whole host, so a frame drawn through one CDC can be removed through
    // another. The host is its parent and deletes it.
    static CFocusFrames* Of(QWidget* host) {
        for (QObject* child : host->children()) // no meta-object of its own: no findChild
            if (auto* sheet = dynamic_cast<CFocusFrames*>(child))
                return sheet;
        return new CFocusFrames(host);
    }

    void Toggle(const QRect& r) {
        // Only an exactly equal rectangle is removed; one that merely overlaps is added as a
        // second frame.
        auto it = std::find(m_frames.begin(), m_frames.end(), r);
        if (it != m_frames.end())
            m_frames.erase(it);
        else
            m_frames.push_back(r);
        raise(); // controls made after the sheet would otherwise cover it
        setVisible(!m_frames.empty());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (const QRect& r : m_frames)
            InvertFrame(p, r);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The sheet has to follow the host's size, or frames in a newly exposed area would be
        // clipped. Returning false lets the host handle the resize too.
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

private:
    explicit CFocusFrames(QWidget* host) : QWidget(host) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(host->rect());
        host->installEventFilter(this);
    }

    std::vector<QRect> m_frames;
};

// Without word breaks every line is as wide as its text, as DT_CALCRECT measures it.
QRect MeasureText(const QFont& font, const QString& text, int width, bool wordBreak) {
    const QFontMetrics fm(font);
    if (wordBreak)
        return fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    int widest = 0;
    // Empty parts are kept, so an empty text is still one line high and "a\n" counts as two lines.
    const QStringList lines = text.split('\n');
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    return QRect(0, 0, widest, fm.height() * static_cast<int>(lines.size()));
}

QFont FontOf(const CFont* f) {
    return f && f->GetQFont() ? *f->GetQFont() : QApplication::font();
}

} // namespace

CDC::CDC(CWnd* pWnd) : m_pWnd(pWnd) {
    m_windowFont.SetQFont(pWnd && pWnd->m_hWnd ? pWnd->m_hWnd->font() : QApplication::font());
}

CDC::CDC(QPainter* pPainter) : m_pPainter(pPainter) {
    m_windowFont.SetQFont(pPainter ? pPainter->font() : QApplication::font());
}

CDC::~CDC() = default;

CFont* CDC::SelectObject(CFont* pFont) {
    if (pFont == nullptr || !pFont->IsCreated())
        return nullptr;
    // Only the pointer is kept: the font must outlive its selection. The first call returns the
    // context's own m_windowFont, which is valid only as long as the context.
    CFont* old = m_pFont;
    m_pFont = pFont;
    return old;
}

COLORREF CDC::SetTextColor(COLORREF crColor) {
    return std::exchange(m_textColor, crColor);
}
COLORREF CDC::SetBkColor(COLORREF crColor) {
    return std::exchange(m_bkColor, crColor);
}

int CDC::SetBkMode(int nBkMode) {
    // Zero cannot be mistaken for an earlier mode, since the modes are 1 and 2.
    if (nBkMode != TRANSPARENT && nBkMode != OPAQUE)
        return 0;
    return std::exchange(m_bkMode, nBkMode);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
    const QFontMetrics fm(FontOf(m_pFont));
    // The count is in UTF-8 bytes, so one accented letter may take two. A null string measures as
    // empty: no width, but a full line's height.
    const QString s = QString::fromUtf8(lpszString ? lpszString : "", lpszString ? nCount : 0);
    return CSize(fm.horizontalAdvance(s), fm.height());
}

CSize CDC::GetTextExtent(const CString& str) const {
    return GetTextExtent(str, str.GetLength());
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    const QFont font = FontOf(m_pFont);
    QString text = ToQ(str);
    if (!(nFormat & DT_NOPREFIX))
        text = WithoutMnemonics(text);
    // This comes before the single-line step, so that a CR LF pair becomes one space and leaves no
    // stray CR.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (nFormat & DT_SINGLELINE)
        text.replace('\n', ' ');
    const CRect given(*lpRect);
    const QRect area(given.left, given.top, std::max(1, given.Width()),
                     std::max(1, given.Height()));
    // DT_LEFT is 0 and cannot be tested as a bit, so it is what remains. DT_CENTER wins if
    // DT_RIGHT is set as well.
    int flags = (nFormat & DT_CENTER)  ? Qt::AlignHCenter
                : (nFormat & DT_RIGHT) ? Qt::AlignRight
                                       : Qt::AlignLeft;
    if (nFormat & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (m_pPainter != nullptr && !(nFormat & DT_CALCRECT)) {
        // Keeps the font and pen set here from leaking into the rest of the paint.
        m_pPainter->save();
        m_pPainter->setFont(font);
        if (m_bkMode == OPAQUE)
            m_pPainter->fillRect(m_pPainter->boundingRect(area, flags, text), ToQColor(m_bkColor));
        m_pPainter->setPen(ToQColor(m_textColor));
        m_pPainter->drawText(area, flags, text);
        m_pPainter->restore();
        return QFontMetrics(font).boundingRect(area, flags, text).height();
    }
    const QRect r = MeasureText(font, text, area.width(), (nFormat & DT_WORDBREAK) != 0);
    // The top left corner stays put: a text measured as 80 by 30 at (10, 5) sets right to 90 and
    // bottom to 35.
    if (nFormat & DT_CALCRECT) {
        lpRect->right = lpRect->left + r.width();
        lpRect->bottom = lpRect->top + r.height();
    }
    return r.height();
}

void CDC::DrawFocusRect(LPCRECT lpRect) {
    if (lpRect == nullptr || CRect(*lpRect).IsRectEmpty())
        return;
    const CRect r(*lpRect);
    const QRect frame(r.left, r.top, r.Width(), r.Height());
    if (m_pPainter != nullptr)
        InvertFrame(*m_pPainter, frame);
    else if (m_pWnd != nullptr && m_pWnd->m_hWnd != nullptr)
        CFocusFrames::Of(m_pWnd->m_hWnd)->Toggle(frame);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    FillSolidRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                  lpRect->bottom - lpRect->top, clr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    // Set before the size test, so an empty rectangle still changes the background colour.
    m_bkColor = clr;
    if (m_pPainter != nullptr && cx > 0 && cy > 0)
        m_pPainter->fillRect(x, y, cx, cy, ToQColor(clr));
}
