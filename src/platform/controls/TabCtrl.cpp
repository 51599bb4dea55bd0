/*
 * Builds a tab control from a pane widget and a Qt tab bar laid along its top or bottom edge. The
 * item and selection calls of CTabCtrl become TCM_ messages, which CTabCtrlImpl::Handle answers
 * from its item list and the bar. The list and the bar hold the same tabs in the same order, so an
 * insertion or deletion has to change both. A selection by the user passes through ClickOn, which
 * asks the parent before the change and tells it afterwards; a selection made by message is
 * silent.
 */
#include "platform/controls/TabCtrl.h"

#include <QChildEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <cstring>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/QtText.h"
#include "platform/window/ControlImpl.h"

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

namespace {

// Pixels between the frame of the display area and the display area itself.
constexpr int kPaneBorder = 2;

class CTabCtrlImpl;

// The control's window: the display area's frame, with the tab row along one edge.
class TabPane : public QWidget {
public:
    TabPane(QWidget* parent, CTabCtrlImpl* impl) : QWidget(parent), m_impl(impl) {}

protected:
    // Both handlers are defined after CTabCtrlImpl, because they call into it and need its full
    // definition.
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    CTabCtrlImpl* m_impl;
};

// Entry i belongs to tab i of the bar. The bar has its own copy of the text; image and param are
// kept only here.
struct TabItem {
    CString text;
    int image;
    LPARAM param;
};

class CTabCtrlImpl : public QObject, public CControlImpl {
public:
    CTabCtrlImpl(DWORD style, QWidget* parent) : m_style(style) {
        m_pane = new TabPane(parent, this);
        setParent(m_pane); // goes with the widget when Qt deletes it
        m_pane->setFocusPolicy(Qt::NoFocus);
        m_pane->setAutoFillBackground(true);
        m_bar = new QTabBar(m_pane);
        m_bar->setFocusPolicy(Qt::NoFocus);
        m_bar->setExpanding(false);
        m_bar->setUsesScrollButtons(true);
        // Paint draws the frame around the display area, so the bar's own base line is turned off.
        m_bar->setDrawBase(false);
        m_bar->installEventFilter(this);
        QObject::connect(m_bar, &QTabBar::currentChanged, this,
                         [this](int index) { OnBarChanged(index); });
        // Comes last because it sets the bar's shape and position, so both widgets must exist.
        ApplyShape();
    }

    QWidget* Widget() const override { return m_pane; }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        switch (message) {
        case TCM_GETITEMCOUNT:
            result = static_cast<LRESULT>(m_items.size());
            return true;
        case TCM_GETITEM:
            result = GetItem(static_cast<int>(wParam), reinterpret_cast<TCITEM*>(lParam));
            return true;
        case TCM_SETITEM:
            result = SetItem(static_cast<int>(wParam), reinterpret_cast<const TCITEM*>(lParam));
            return true;
        case TCM_INSERTITEM:
            result = InsertItem(static_cast<int>(wParam), reinterpret_cast<const TCITEM*>(lParam));
            return true;
        case TCM_DELETEITEM:
            result = DeleteItem(static_cast<int>(wParam));
            return true;
        case TCM_DELETEALLITEMS:
            // Going through DeleteItem keeps the list and the bar in step after each removal.
            while (!m_items.empty())
                DeleteItem(0);
            result = TRUE;
            return true;
        case TCM_GETITEMRECT:
            result = GetItemRect(static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
            return true;
        case TCM_GETCURSEL:
            result = m_bar->currentIndex();
            return true;
        case TCM_SETCURSEL:
            result = SetCurSel(static_cast<int>(wParam));
            return true;
        case TCM_ADJUSTRECT:
            AdjustRect(wParam != 0, reinterpret_cast<RECT*>(lParam));
            result = 0;
            return true;
        case WM_SETFONT:
            // A null font leaves the present one in place. The bar is a child of the pane and
            // inherits its font, which can change the row height, hence the new layout.
            if (auto* font = reinterpret_cast<CFont*>(wParam); font && font->GetQFont())
                m_pane->setFont(*font->GetQFont());
            Layout();
            result = 0;
            return true;
        case WM_USER + 0x3F0: // the style changed
            // m_style is a copy, so it is read again before the row moves to the edge that
            // TCS_BOTTOM selects.
            if (Owner() != nullptr)
                m_style = Owner()->GetStyle();
            ApplyShape();
            return true;
        default:
            return false;
        }
    }

    void Layout() {
        const int h = RowHeight();
        // In a pane 100 high with a row of 24, tabs at the bottom start at y = 76 and tabs at the
        // top at 0.
        const int y = Bottom() ? m_pane->height() - h : 0;
        m_bar->setGeometry(0, y, m_pane->width(), h);
        m_bar->raise();
        m_pane->update();
    }

    void Paint(QWidget* pane) {
        QPainter painter(pane);
        QStyleOptionTabWidgetFrame opt;
        opt.initFrom(pane);
        const int h = RowHeight();
        // The frame overlaps the row by one pixel, so the selected tab can join it. With height
        // 100 and a row of 24, tabs at the top give a frame from y = 23, 77 high; tabs at the
        // bottom give one from y = 0, also 77 high.
        opt.rect = Bottom() ? QRect(0, 0, pane->width(), pane->height() - h + 1)
                            : QRect(0, h - 1, pane->width(), pane->height() - h + 1);
        opt.shape = Bottom() ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
        opt.tabBarSize = m_bar->sizeHint();
        opt.tabBarRect = m_bar->geometry();
        opt.lineWidth = pane->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pane);
        pane->style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &painter, pane);
    }

protected:
    // Sees the bar's events before the bar does, and returning true keeps them from it. A left
    // press selects at once, without waiting for the release; presses of other buttons are
    // swallowed with no effect.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_bar)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton)
                ClickOn(m_bar->tabAt(me->position().toPoint()));
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            return true; // the selection changes only the way ClickOn changes it
        default:
            return false;
        }
    }

private:
    bool Bottom() const { return (m_style & TCS_BOTTOM) != 0; }

    void ApplyShape() {
        m_bar->setShape(Bottom() ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
        Layout();
    }

    int RowHeight() const {
        // An empty bar has no tab to measure, so the height comes from the font: a font height of
        // 16 gives a row of 24. Layout runs after each insertion and deletion because the answer
        // can switch between the two.
        if (m_bar->count() > 0)
            return m_bar->sizeHint().height();
        return QFontMetrics(m_pane->font()).height() + 8;
    }

    bool Valid(int i) const { return i >= 0 && i < static_cast<int>(m_items.size()); }

    BOOL GetItem(int i, TCITEM* item) const {
        if (!Valid(i) || item == nullptr)
            return FALSE;
        const TabItem& t = m_items[static_cast<std::size_t>(i)];
        if ((item->mask & TCIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
            // One place is kept for the terminator: with cchTextMax 4, "Hello" is cut to "Hel"
            // plus the zero.
            const int n = std::min(t.text.GetLength(), item->cchTextMax - 1);
            std::memcpy(item->pszText, static_cast<LPCTSTR>(t.text), static_cast<std::size_t>(n));
            item->pszText[n] = '\0';
        }
        if (item->mask & TCIF_IMAGE)
            item->iImage = t.image;
        if (item->mask & TCIF_PARAM)
            item->lParam = t.param;
        return TRUE;
    }

    BOOL SetItem(int i, const TCITEM* item) {
        if (!Valid(i) || item == nullptr)
            return FALSE;
        Apply(m_items[static_cast<std::size_t>(i)], *item);
        // The label is set from the stored text, so a call that changes only the image or param
        // leaves it as it was.
        m_bar->setTabText(i, ToQ(m_items[static_cast<std::size_t>(i)].text));
        Layout();
        return TRUE;
    }

    // Fields not named in the mask keep their value: the old one in SetItem, the defaults in
    // InsertItem.
    static void Apply(TabItem& t, const TCITEM& item) {
        if (item.mask & TCIF_TEXT)
            t.text = item.pszText;
        if (item.mask & TCIF_IMAGE)
            t.image = item.iImage;
        if (item.mask & TCIF_PARAM)
            t.param = item.lParam;
    }

    LRESULT InsertItem(int i, const TCITEM* item) {
        if (i < 0 || item == nullptr)
            return -1;
        // An index past the end appends: with 3 tabs, 10 becomes 3, and that is the index
        // returned.
        i = std::min(i, static_cast<int>(m_items.size()));
        TabItem t{CString(), -1, 0};
        Apply(t, *item);
        m_items.insert(m_items.begin() + i, t);
        // Qt makes the first tab of an empty bar current and signals it; OwnChange keeps that from
        // being taken as a click.
        OwnChange([&] { m_bar->insertTab(i, ToQ(t.text)); });
        Layout();
        return i;
    }

    BOOL DeleteItem(int i) {
        if (!Valid(i))
            return FALSE;
        m_items.erase(m_items.begin() + i);
        // Removing the selected tab makes the bar choose another one. The parent is not notified
        // of that.
        OwnChange([&] { m_bar->removeTab(i); });
        Layout();
        return TRUE;
    }

    BOOL GetItemRect(int i, RECT* r) const {
        if (!Valid(i) || r == nullptr)
            return FALSE;
        // tabRect is relative to the bar, so the bar's position is added to get pane coordinates.
        // RECT's right and bottom lie one past the last pixel, unlike QRect::right(): left 10 and
        // width 50 give 60, not 59.
        const QRect q = m_bar->tabRect(i).translated(m_bar->pos());
        *r = RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
        return TRUE;
    }

    int SetCurSel(int i) {
        if (!Valid(i))
            return -1;
        const int old = m_bar->currentIndex();
        OwnChange([&] { m_bar->setCurrentIndex(i); });
        return old;
    }

    // Changes the rectangle in place. With a row of 24 at the top, (0, 0, 200, 100) shrinks to (2,
    // 26, 198, 98), and larger turns that back into the first. With the row at the bottom the 26
    // comes off the bottom edge instead, giving (2, 2, 198, 74).
    void AdjustRect(bool larger, RECT* r) const {
        if (r == nullptr)
            return;
        const int row = RowHeight();
        const int sign = larger ? -1 : 1;
        r->left += sign * kPaneBorder;
        r->right -= sign * kPaneBorder;
        r->top += sign * (kPaneBorder + (Bottom() ? 0 : row));
        r->bottom -= sign * (kPaneBorder + (Bottom() ? row : 0));
    }

    void ClickOn(int index) {
        // tabAt gives -1 for a point outside the tabs. A click on the current tab sends no
        // notification.
        if (index < 0 || index == m_bar->currentIndex())
            return;
        // The parent's handler may destroy this control. The guarded pointer is a local, so it can
        // still be tested when the members are gone; nothing is touched after the last Notify for
        // the same reason.
        QPointer<QTabBar> alive(m_bar);
        if (Notify(TCN_SELCHANGING) != 0 || !alive)
            return;
        OwnChange([&] { m_bar->setCurrentIndex(index); });
        Notify(TCN_SELCHANGE);
    }

    // Changes of the selection that the control makes itself.
    template <class Change> void OwnChange(Change change) {
        const bool outer = !m_bOwnChange;
        m_bOwnChange = true;
        change();
        if (outer)
            m_bOwnChange = false;
        m_nSelected = m_bar->currentIndex();
    }

    // Anything else that moves the tab bar's selection (an assistive tool's Press action on a
    // tab) is undone and taken as a click on that tab, so the parent is asked and told.
    void OnBarChanged(int index) {
        if (m_bOwnChange)
            return;
        // The bar has already moved, and ClickOn ignores the current tab, so the old selection
        // must be restored first. If the bar jumps from 0 to 2, it is put back to 0 and ClickOn(2)
        // then asks the parent.
        OwnChange([&] { m_bar->setCurrentIndex(m_nSelected); });
        ClickOn(index);
    }

    LRESULT Notify(UINT code) {
        CWnd* owner = Owner();
        CWnd* parent = owner ? owner->GetParent() : nullptr;
        // Without a parent the result is 0, which ClickOn takes as consent to the change.
        if (parent == nullptr)
            return 0;
        NMHDR hdr{owner->m_hWnd, static_cast<UINT_PTR>(owner->GetDlgCtrlID()), code};
        LRESULT result = 0;
        NotifyArgs args{&hdr, &result};
        // The handler's result is what SendMessage returns.
        return parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(owner->GetDlgCtrlID()),
                                   reinterpret_cast<LPARAM>(&args));
    }

    DWORD m_style;
    TabPane* m_pane;
    QTabBar* m_bar;
    std::vector<TabItem> m_items;
    int m_nSelected = -1;      // the selection as the control last made it
    bool m_bOwnChange = false; // the control is changing the selection itself
};

void TabPane::paintEvent(QPaintEvent*) {
    m_impl->Paint(this);
}
void TabPane::resizeEvent(QResizeEvent*) {
    // Layout sets the geometry of the bar alone, so it does not resize the pane again.
    m_impl->Layout();
}

} // namespace

CTabCtrl::CTabCtrl() = default;
CTabCtrl::~CTabCtrl() = default;

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // WS_CHILD is added whatever style the caller passes.
    return CreateEx(0, "SysTabControl32", nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

HWND CTabCtrl::CreateWidget(LPCTSTR, DWORD dwStyle, DWORD, HWND parent,
                            std::unique_ptr<CControlImpl>& control) {
    auto impl = std::make_unique<CTabCtrlImpl>(dwStyle, parent);
    // The widget is fetched before the move, which leaves impl empty. The caller gets the pane as
    // the window and owns the implementation through control.
    HWND w = impl->Widget();
    control = std::move(impl);
    return w;
}

BOOL CTabCtrl::GetItem(int nItem, TCITEM* pItem) const {
    return static_cast<BOOL>(
        Send(TCM_GETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pItem)));
}

BOOL CTabCtrl::SetItem(int nItem, TCITEM* pItem) {
    return static_cast<BOOL>(
        SendMessage(TCM_SETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pItem)));
}

LONG CTabCtrl::InsertItem(int nItem, TCITEM* pItem) {
    return static_cast<LONG>(
        SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pItem)));
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    TCITEM item{};
    item.mask = TCIF_TEXT;
    // The cast is harmless because insertion only reads the text and copies it into the item. With
    // only TCIF_TEXT set, the new item has image -1 and param 0.
    item.pszText = const_cast<LPTSTR>(lpszItem);
    return InsertItem(nItem, &item);
}

BOOL CTabCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem)));
}

BOOL CTabCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS));
}

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(
        Send(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

int CTabCtrl::SetCurSel(int nItem) {
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem)));
}

void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) {
    SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), reinterpret_cast<LPARAM>(lpRect));
}
