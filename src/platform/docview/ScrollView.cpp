/*
 * Keeps a scroll position over contents that may be larger than the view, with two child scroll
 * bars shown as needed. SetScrollSizes and OnSize lead to UpdateBars, which chooses the bars, sets
 * their ranges and brings the position back inside them. Moving a bar and calling ScrollToPosition
 * both end in ScrollToDevicePosition, the one place that changes m_ptScroll, which then shifts the
 * view's child windows by the difference.
 */
#include "platform/docview/ScrollView.h"

#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

// The two scroll bars of a scroll view: child widgets along its right and bottom edges,
// which the client area leaves out.
class CScrollBarPair {
public:
    explicit CScrollBarPair(QWidget* view)
        : m_horz(new QScrollBar(Qt::Horizontal, view)), m_vert(new QScrollBar(Qt::Vertical, view)) {
        for (QScrollBar* bar : {m_horz.data(), m_vert.data()}) {
            bar->setFocusPolicy(Qt::NoFocus);
            bar->hide();
        }
    }
    QScrollBar* Horz() const { return m_horz.data(); }
    QScrollBar* Vert() const { return m_vert.data(); }
    bool Alive() const { return m_horz && m_vert; }
    // isHidden() and not isVisible(): a bar switched on in a view that is not yet on the screen
    // already has to count.
    bool HorzShown() const { return m_horz && !m_horz->isHidden(); }
    bool VertShown() const { return m_vert && !m_vert->isHidden(); }
    int Extent() const {
        return m_vert ? m_vert->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    }
    bool IsBar(QWidget* w) const { return w == m_horz.data() || w == m_vert.data(); }

    // A bar stops short of the corner when the other is shown. In a view of 200 by 100 with extent
    // 16 and both shown, the horizontal bar is 184 wide at y = 84 and the vertical one 84 high at
    // x = 184.
    void Place(QWidget* view) {
        const int e = Extent();
        const int w = view->width(), h = view->height();
        m_horz->setGeometry(0, h - e, w - (VertShown() ? e : 0), e);
        m_vert->setGeometry(w - e, 0, e, h - (HorzShown() ? e : 0));
        m_horz->raise();
        m_vert->raise();
    }

private:
    // The view's widget owns the bars, and these pointers turn null when it deletes them, which
    // Alive() tests.
    QPointer<QScrollBar> m_horz;
    QPointer<QScrollBar> m_vert;
};

CScrollView::CScrollView() = default;
CScrollView::~CScrollView() = default;

HWND CScrollView::CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, DWORD dwExStyle, HWND parent,
                               std::unique_ptr<CControlImpl>& control) {
    HWND w = CView::CreateWidget(lpszClassName, dwStyle, dwExStyle, parent, control);
    m_pBars = std::make_unique<CScrollBarPair>(w);
    // Each bar changes its own axis and takes the other coordinate from m_ptScroll.
    QObject::connect(m_pBars->Horz(), &QScrollBar::valueChanged, w,
                     [this](int x) { ScrollToDevicePosition(CPoint(x, m_ptScroll.y)); });
    QObject::connect(m_pBars->Vert(), &QScrollBar::valueChanged, w,
                     [this](int y) { ScrollToDevicePosition(CPoint(m_ptScroll.x, y)); });
    return w;
}

CSize CScrollView::NonClientExtent() const {
    if (!m_pBars || !m_pBars->Alive())
        return CSize(0, 0);
    const int e = m_pBars->Extent();
    return CSize(m_pBars->VertShown() ? e : 0, m_pBars->HorzShown() ? e : 0);
}

BOOL CScrollView::IsHorzBarShown() const {
    return m_pBars && m_pBars->HorzShown();
}
BOOL CScrollView::IsVertBarShown() const {
    return m_pBars && m_pBars->VertShown();
}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage,
                                 const SIZE& sizeLine) {
    m_nMapMode = nMapMode;
    m_totalLog = CSize(std::max<LONG>(0, sizeTotal.cx), std::max<LONG>(0, sizeTotal.cy));
    m_pageDev = CSize(sizePage.cx, sizePage.cy);
    m_lineDev = CSize(sizeLine.cx, sizeLine.cy);
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalLog.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalLog.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = std::max<LONG>(1, m_pageDev.cx / 10);
    if (m_lineDev.cy == 0)
        m_lineDev.cy = std::max<LONG>(1, m_pageDev.cy / 10);
    // Without a window the sizes are only kept; a later OnSize applies them.
    if (m_hWnd != nullptr)
        UpdateBars();
}

CPoint CScrollView::GetScrollPosition() const {
    return m_ptScroll;
}

void CScrollView::ScrollToPosition(POINT pt) {
    ScrollToDevicePosition(CPoint(pt.x, pt.y));
}

void CScrollView::ScrollToDevicePosition(CPoint pt) {
    if (m_hWnd == nullptr || !m_pBars || !m_pBars->Alive())
        return;
    CRect client;
    GetClientRect(client);
    // A total of 500 in a client width of 200 allows 0 to 300; contents that fit allow only 0.
    pt.x = std::clamp<int>(pt.x, 0, std::max(0, m_totalLog.cx - client.Width()));
    pt.y = std::clamp<int>(pt.y, 0, std::max(0, m_totalLog.cy - client.Height()));
    if (!m_pBars->HorzShown())
        pt.x = 0;
    if (!m_pBars->VertShown())
        pt.y = 0;
    const CPoint old = m_ptScroll;
    m_ptScroll = pt;
    {
        // Without the blockers setValue would emit valueChanged and enter this method again.
        const QSignalBlocker bh(m_pBars->Horz()), bv(m_pBars->Vert());
        m_pBars->Horz()->setValue(pt.x);
        m_pBars->Vert()->setValue(pt.y);
    }
    // Children move against the scroll: going from 30 to 50 moves them by -20.
    MoveChildren(old.x - pt.x, old.y - pt.y);
}

void CScrollView::MoveChildren(int dx, int dy) {
    if (dx == 0 && dy == 0)
        return;
    for (QObject* o : m_hWnd->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !m_pBars->IsBar(w))
            w->move(w->x() + dx, w->y() + dy);
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

void CScrollView::UpdateBars() {
    // The WM_SIZE sent by UpdateBarsOnce comes back here through OnSize; the flag turns that inner
    // call away and leaves the work to the loop below.
    if (m_bInsideUpdate || m_hWnd == nullptr || !m_pBars || !m_pBars->Alive())
        return;
    m_bInsideUpdate = true;
    // A handler of the WM_SIZE that a bar coming or going sends may set new sizes: then the
    // bars are worked out again, a bounded number of times.
    for (int pass = 0; pass < 3; ++pass) {
        const CSize before = m_totalLog;
        // Another pass is needed only when a bar changed and the total was changed meanwhile.
        if (!UpdateBarsOnce() || m_totalLog == before)
            break;
    }
    m_bInsideUpdate = false;
}

bool CScrollView::UpdateBarsOnce() {
    const int e = m_pBars->Extent();
    const int w = m_hWnd->width(), h = m_hWnd->height();
    // First as if there were no bars; a bar that is needed takes room from the other way.
    bool horz = m_totalLog.cx > w;
    bool vert = m_totalLog.cy > h;
    // In a view of 200 by 100 with extent 16, contents of 190 by 150 need the vertical bar; that
    // leaves a width of 184, so the horizontal one is needed too.
    if (vert && !horz)
        horz = m_totalLog.cx > w - e;
    if (horz && !vert)
        vert = m_totalLog.cy > h - e;
    // Has to be worked out before setVisible changes what the bars report.
    const bool changed = horz != m_pBars->HorzShown() || vert != m_pBars->VertShown();
    m_pBars->Horz()->setVisible(horz);
    m_pBars->Vert()->setVisible(vert);
    m_pBars->Place(m_hWnd);

    CRect client;
    // Read after the bars are switched, since the client area leaves them out.
    GetClientRect(client);
    m_pBars->Horz()->setRange(0, std::max(0, m_totalLog.cx - client.Width()));
    m_pBars->Horz()->setPageStep(std::max(1, std::min<int>(m_pageDev.cx, client.Width())));
    m_pBars->Horz()->setSingleStep(std::max<int>(1, m_lineDev.cx));
    m_pBars->Vert()->setRange(0, std::max(0, m_totalLog.cy - client.Height()));
    m_pBars->Vert()->setPageStep(std::max(1, std::min<int>(m_pageDev.cy, client.Height())));
    m_pBars->Vert()->setSingleStep(std::max<int>(1, m_lineDev.cy));
    ScrollToDevicePosition(m_ptScroll); // keeps the position inside the new range
    if (changed) // the client area changed without the window changing: say so
        SendMessage(
            WM_SIZE, SIZE_RESTORED,
            MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())));
    return changed;
}
