/*
 * Makes a QToolBar in a frame, fills it from a tool bar resource and turns clicks into WM_COMMAND
 * messages to the parent window. CreateEx must succeed before LoadToolBar, which needs the window.
 * The loaded ids stay in m_items, separators included, so an index given to GetItemID follows the
 * order of the resource.
 */
#include "platform/docview/ToolBar.h"

#include <QAction>
#include <QMainWindow>
#include <QStyle>
#include <QToolBar>

#include "platform/core/Resources.h"
#include "platform/gdi/QtText.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {
// The tip of a command: the part of its prompt string after the line break.
QString TipOf(UINT id) {
    const QString prompt = ToQ(FindStringResource(id));
    // For "Open a file\nOpen" the break is at 11 and the tip is "Open"; a prompt without a break
    // is used whole.
    const int nl = prompt.indexOf('\n');
    return nl < 0 ? prompt : prompt.mid(nl + 1);
}
} // namespace

HWND CToolBar::CreateWidget(LPCTSTR, DWORD, DWORD, HWND parent, std::unique_ptr<CControlImpl>&) {
    auto* bar = new QToolBar(parent);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setObjectName(QStringLiteral("toolbar"));
    if (auto* main = qobject_cast<QMainWindow*>(parent))
        main->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID) {
    if (pParentWnd == nullptr || pParentWnd->m_hWnd == nullptr)
        return FALSE;
    m_dwBarStyle = dwStyle & 0x00FFFFFF;
    if (!CWnd::CreateEx(0, "ToolbarWindow32", nullptr, (dwStyle & 0xFF000000) | WS_CHILD, CRect(),
                        pParentWnd, nID))
        return FALSE;
    auto* bar = static_cast<QToolBar*>(m_hWnd);
    bar->setMovable((dwStyle & CBRS_GRIPPER) != 0);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (!(dwCtrlStyle & TBSTYLE_FLAT))
        bar->setStyleSheet(QStringLiteral("QToolButton { border: 1px outset palette(mid); }"));
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    const ToolBarResource* res = FindToolBarResource(nIDResource);
    // Both checks come before clear(), so a failed load leaves the present buttons in place.
    if (res == nullptr || m_hWnd == nullptr)
        return FALSE;
    auto* bar = static_cast<QToolBar*>(m_hWnd);
    bar->clear();
    bar->setIconSize(QSize(res->buttonWidth, res->buttonHeight));
    m_items.assign(res->items, res->items + res->itemCount);
    for (UINT id : m_items) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action =
            bar->addAction(bar->style()->standardIcon(QStyle::SP_MessageBoxQuestion), TipOf(id));
        // The click handler keeps the widget, not the CToolBar, and looks up the object at each
        // click; with no object or no parent, the click does nothing.
        QWidget* owner = m_hWnd;
        QObject::connect(action, &QAction::triggered, bar, [owner, id] {
            CWnd* self = CWnd::FromHandle(owner);
            // The low word carries the command and the high word is 0, so only the low 16 bits of
            // the id reach the frame.
            if (CWnd* frame = self ? self->GetParent() : nullptr)
                frame->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0));
        });
    }
    return TRUE;
}

int CToolBar::GetCount() const {
    return static_cast<int>(m_items.size());
}

UINT CToolBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_items[static_cast<std::size_t>(nIndex)] : 0;
}
