/*
 * Runs a program's top-level window on Qt: its menu, accelerators, title, view and command
 * routing. LoadFrame reads the resources and creates the window; the WM_CREATE that follows builds
 * the menu and then the view, so the resource id has to be stored first. Menu items live in
 * m_menuItems under their command ids, through which the menu methods reach them. A chosen item or
 * a matching accelerator becomes WM_COMMAND, which OnCmdMsg offers to view, document, frame and
 * application in turn. Closing runs from the widget's close event through a posted WM_CLOSE to the
 * document's save question, and the main frame's end stops the event loop.
 */
#include "platform/docview/FrameWnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>
#include <algorithm>
#include <limits>

#include "platform/core/Resources.h"
#include "platform/docview/CommandIds.h"
#include "platform/docview/ControlBar.h"
#include "platform/docview/CreateContext.h"
#include "platform/docview/Document.h"
#include "platform/docview/View.h"
#include "platform/docview/WinApp.h"
#include "platform/gdi/QtText.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The frame's window. Closing it by the desktop is WM_CLOSE, delivered after the close event
// has returned, since handling it destroys this widget.
class FrameWidget : public QMainWindow {
public:
    using QMainWindow::QMainWindow;

    // The frame's bars are the program's to show: no context menu offers to toggle them.
    QMenu* createPopupMenu() override { return nullptr; }

protected:
    // Ignoring the event keeps Qt from closing the window by itself, so the frame stays as it is
    // until OnClose has asked the document and calls DestroyWindow.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (CWnd* frame = CWnd::FromHandle(this))
            frame->PostMessage(WM_CLOSE);
    }
    void changeEvent(QEvent* event) override {
        QMainWindow::changeEvent(event);
        // Qt sends ActivationChange on losing activation as well as on gaining it;
        // isActiveWindow() leaves out the first, where taking the focus would be wrong.
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            FocusActiveView();
    }

private:
    // An activated frame whose focus is nowhere inside gives it to its view.
    void FocusActiveView() {
        auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(this));
        CView* view = frame ? frame->GetActiveView() : nullptr;
        QWidget* focus = focusWidget();
        // A null focus widget, or the frame widget itself, means that no child holds the focus. If
        // a control inside the frame has it, it keeps it, so switching windows does not throw the
        // user back to the view.
        if (view != nullptr && view->m_hWnd != nullptr && (focus == nullptr || focus == this))
            view->SetFocus();
    }
};

// The frame's rectangle from the creation parameters. A window without width or height is
// never mapped by the desktop, so it gets the default size; the far edges are computed wide
// and kept in range.
CRect FrameRect(const CREATESTRUCT& cs) {
    // Position and size fall back separately. LoadFrame's four CW_USEDEFAULT values give (0, 0,
    // 640, 480); x = 100 with cx = 0 gives a left edge of 100 and a right edge of 740.
    constexpr int kDefaultWidth = 640, kDefaultHeight = 480;
    const int x = cs.x == CW_USEDEFAULT ? 0 : cs.x, y = cs.y == CW_USEDEFAULT ? 0 : cs.y;
    const int cx = cs.cx == CW_USEDEFAULT || cs.cx <= 0 ? kDefaultWidth : cs.cx;
    const int cy = cs.cy == CW_USEDEFAULT || cs.cy <= 0 ? kDefaultHeight : cs.cy;
    // The sum is made in long long because int overflow is undefined. With from = 2147483547 and
    // size = 640 the sum passes the int range, so the edge becomes 2147483647.
    auto farEdge = [](int from, int size) {
        return static_cast<int>(std::min<long long>(static_cast<long long>(from) + size,
                                                    std::numeric_limits<int>::max()));
    };
    return CRect(x, y, farEdge(x, cx), farEdge(y, cy));
}

// Gives the part before the first line break, or the whole text if there is none: "Paint\nDrawing"
// gives "Paint". LoadFrame uses it to get the window title from a template string.
QString FirstLine(LPCTSTR text) {
    const QString s = ToQ(text);
    const int nl = s.indexOf('\n');
    return nl < 0 ? s : s.left(nl);
}

// A menu item's text is its name and, after a tab, the key that chooses it. The name alone is
// the item's text; the key becomes its shortcut, which the menu shows in its own column and
// assistive technology reports as the item's key.
QString MenuItemText(LPCTSTR text) {
    const QString s = ToQ(text);
    const qsizetype tab = s.indexOf(u'\t');
    return tab < 0 ? s : s.left(tab);
}

// A shortcut that is only shown: the key is chosen through the accelerator table, as every
// accelerator is, and an open menu takes no accelerator, so the shortcut never acts.
class ShownShortcut : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true stops the event before the action sees it, so triggered is not emitted.
    // Without this a key could send its command through the action as well as through
    // PreTranslateMessage.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Shortcut; }
};

// Takes the part after the tab: "Save\tCtrl+S" yields Ctrl+S, read as portable text so that the
// user's language does not change its meaning. Text without a tab leaves the action without a
// shortcut.
void SetShownShortcut(QAction* action, LPCTSTR text) {
    const QString s = ToQ(text);
    const qsizetype tab = s.indexOf(u'\t');
    if (tab < 0)
        return;
    action->setShortcut(QKeySequence::fromString(s.mid(tab + 1), QKeySequence::PortableText));
    // Outside its menu the key stays with the window that has the focus.
    action->setShortcutContext(Qt::WidgetShortcut);
    // The action is the filter's parent, so the filter is deleted with it and needs no other
    // owner.
    action->installEventFilter(new ShownShortcut(action));
}

// Every size the icon has, so that the desktop draws each place from the image of its size.
QIcon IconOf(const IconResource& resource) {
    QIcon icon(QPixmap(resource.xpm));
    for (int i = 0; i < resource.imageCount; ++i) {
        // An image that does not load as PNG is skipped; the icon still has the XPM picture it
        // started with.
        QPixmap image;
        if (image.loadFromData(resource.images[i].data, resource.images[i].size, "PNG"))
            icon.addPixmap(image);
    }
    return icon;
}

} // namespace

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

// The widget must be a QMainWindow, since BuildMenu, CreateView and OpenMenuBar cast m_hWnd to one
// unchecked. Qt::Window keeps a frame that has a parent a window of its own instead of a part of
// the parent.
HWND CFrameWnd::CreateWidget(LPCTSTR, DWORD, DWORD, HWND parent, std::unique_ptr<CControlImpl>&) {
    auto* w = new FrameWidget(parent);
    w->setWindowFlag(Qt::Window, true);
    return w;
}

// An override may change the structure, or return FALSE to stop the creation. LoadFrame takes the
// styles, position and size back from it, but passes on its own title and parent.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    // The id must be set before CreateEx, because BuildMenu reads it while the window is being
    // created. A resource without a string leaves m_strTitle as it was.
    m_nIDResource = nIDResource;
    if (LPCTSTR strings = FindStringResource(nIDResource))
        m_strTitle = FromQ(FirstLine(strings));
    m_pAccel = FindAcceleratorResource(nIDResource);

    CREATESTRUCT cs{};
    cs.lpCreateParams = pContext;
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    cs.style = static_cast<LONG>(dwDefaultStyle);
    cs.lpszName = m_strTitle;
    if (!PreCreateWindow(cs))
        return FALSE;
    if (!CreateEx(cs.dwExStyle, nullptr, m_strTitle, static_cast<DWORD>(cs.style), FrameRect(cs),
                  pParentWnd, 0, pContext))
        return FALSE;
    // This waits until after CreateEx because it needs the widget. A resource without an icon is
    // no failure.
    if (const IconResource* icon = FindIconResource(nIDResource))
        m_hWnd->setWindowIcon(IconOf(*icon));
    return TRUE;
}

// Returning -1 makes the creation fail, whether the base handling or the client area refused. The
// creation parameter is cast unchecked, so whoever creates a frame must pass a CCreateContext or
// null.
int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    if (Default() == -1)
        return -1;
    BuildMenu();
    if (!OnCreateClient(lpcs, static_cast<CCreateContext*>(lpcs->lpCreateParams)))
        return -1;
    return 0;
}

// Items come as a flat list: depth 0 opens a new popup, and what follows goes into that popup
// until the next depth 0. Items before the first popup are dropped, and null text makes a
// separator that gets no entry in m_menuItems.
void CFrameWnd::BuildMenu() {
    const MenuResource* menu = FindMenuResource(m_nIDResource);
    if (menu == nullptr)
        return;
    auto* main = static_cast<QMainWindow*>(m_hWnd);
    QMenu* popup = nullptr;
    for (int i = 0; i < menu->itemCount; ++i) {
        const MenuItemResource& item = menu->items[i];
        if (item.depth == 0) {
            popup = main->menuBar()->addMenu(ToQ(item.text));
            // Taken after the popup was added, so the last position is its own: the first menu
            // gets 0, the second 1. WM_INITMENUPOPUP carries it, letting a handler set item states
            // just before the menu shows.
            const auto index = static_cast<LPARAM>(main->menuBar()->actions().size() - 1);
            QWidget* self = m_hWnd;
            QObject::connect(popup, &QMenu::aboutToShow, main, [self, index] {
                if (CWnd* frame = CWnd::FromHandle(self))
                    frame->SendMessage(WM_INITMENUPOPUP, 0, index);
            });
            continue;
        }
        if (popup == nullptr)
            continue;
        if (item.text == nullptr) {
            popup->addSeparator();
            continue;
        }
        QAction* action = static_cast<QAction*>(MakeMenuItem(popup, item.id, item.text));
        popup->addAction(action);
    }
}

// The menu becomes the action's parent, which InsertMenu and AppendMenu rely on to find the menu
// an item is in. The lambda keeps the widget and looks the frame up when the item is chosen, so it
// holds no pointer to the frame object.
QObject* CFrameWnd::MakeMenuItem(QObject* menu, UINT id, LPCTSTR text) {
    auto* action = new QAction(MenuItemText(text), menu);
    SetShownShortcut(action, text);
    m_menuItems[id] = action;
    QWidget* self = m_hWnd;
    QObject::connect(action, &QAction::triggered, m_hWnd, [self, id] {
        if (CWnd* frame = CWnd::FromHandle(self))
            frame->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0));
    });
    return action;
}

QObject* CFrameWnd::MakeMenuItem(QObject* menu, UINT id, UINT flags, LPCTSTR text) {
    if ((flags & MF_SEPARATOR) == 0)
        return MakeMenuItem(menu, id, text);
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    m_menuItems[id] = separator;
    return separator;
}

// nPosition is the command id of the item to insert before, whatever nFlags says, and not an
// index. An unknown id there, or a new id already in use, changes nothing and returns FALSE;
// separators need an unused id too.
BOOL CFrameWnd::InsertMenu(UINT nPosition, UINT nFlags, UINT nIDNewItem, LPCTSTR lpszNewItem) {
    const auto before = m_menuItems.find(nPosition);
    if (before == m_menuItems.end() || m_menuItems.count(nIDNewItem) != 0)
        return FALSE;
    auto* next = static_cast<QAction*>(before->second);
    auto* menu = qobject_cast<QMenu*>(next->parent());
    if (menu == nullptr)
        return FALSE;
    menu->insertAction(next,
                       static_cast<QAction*>(MakeMenuItem(menu, nIDNewItem, nFlags, lpszNewItem)));
    return TRUE;
}

// nIDInMenu names an item already in the wanted menu; the new one goes to that menu's end.
BOOL CFrameWnd::AppendMenu(UINT nIDInMenu, UINT nFlags, UINT nIDNewItem, LPCTSTR lpszNewItem) {
    const auto in = m_menuItems.find(nIDInMenu);
    if (in == m_menuItems.end() || m_menuItems.count(nIDNewItem) != 0)
        return FALSE;
    auto* menu = qobject_cast<QMenu*>(in->second->parent());
    if (menu == nullptr)
        return FALSE;
    menu->addAction(static_cast<QAction*>(MakeMenuItem(menu, nIDNewItem, nFlags, lpszNewItem)));
    return TRUE;
}

BOOL CFrameWnd::DeleteMenu(UINT nPosition, UINT) {
    const auto it = m_menuItems.find(nPosition);
    if (it == m_menuItems.end())
        return FALSE;
    // Deleting a QAction also takes it out of its menu. The entry must go with it, or later calls
    // would use a dead pointer; the id is then free for use again.
    delete it->second;
    m_menuItems.erase(it);
    return TRUE;
}

// Returns the state before the change, or 0xFFFFFFFF for an unknown id. MF_GRAYED and MF_DISABLED
// have the same effect here, and a disabled item is reported as MF_GRAYED.
UINT CFrameWnd::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    const auto it = m_menuItems.find(nIDEnableItem);
    if (it == m_menuItems.end())
        return 0xFFFFFFFF;
    auto* action = static_cast<QAction*>(it->second);
    const UINT previous = action->isEnabled() ? MF_ENABLED : MF_GRAYED;
    action->setEnabled((nEnable & (MF_GRAYED | MF_DISABLED)) == 0);
    return previous;
}

UINT CFrameWnd::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    const UINT previous = GetMenuState(nIDCheckItem);
    const auto it = m_menuItems.find(nIDCheckItem);
    if (it == m_menuItems.end())
        return previous;
    auto* action = static_cast<QAction*>(it->second);
    // A checkable action would toggle itself when triggered; the program sets the mark.
    action->setCheckable((nCheck & MF_CHECKED) != 0 || action->isCheckable());
    // Checkable has to be set first, as only a checkable action can be checked. An item once
    // marked stays checkable when its mark is cleared.
    action->setChecked((nCheck & MF_CHECKED) != 0);
    return previous;
}

UINT CFrameWnd::GetMenuState(UINT nID, UINT) const {
    const auto it = m_menuItems.find(nID);
    if (it == m_menuItems.end())
        return 0xFFFFFFFF;
    return static_cast<QAction*>(it->second)->isChecked() ? MF_CHECKED : MF_UNCHECKED;
}

// An override can fill the frame in another way. Without a context or view class the frame is
// created with no view, which counts as success.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

// Needs a context with a view class, as OnCreateClient checks. An object that is not a CView is
// deleted.
CView* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(object);
    if (view == nullptr) {
        delete object;
        return nullptr;
    }
    // Holds the view until everything has succeeded, so that each early return below deletes it;
    // at the end ownership moves to m_pOwnedView.
    std::unique_ptr<CView> owned(view);
    CREATESTRUCT cs{};
    cs.style = static_cast<LONG>(WS_CHILD | WS_VISIBLE);
    cs.lpCreateParams = pContext;
    if (!view->PreCreateWindow(cs))
        return nullptr;
    if (!view->CreateEx(cs.dwExStyle, nullptr, nullptr, static_cast<DWORD>(cs.style) | WS_CHILD,
                        CRect(), this, nID, pContext))
        return nullptr;
    static_cast<QMainWindow*>(m_hWnd)->setCentralWidget(view->m_hWnd);
    if (m_pViewActive == nullptr)
        m_pViewActive = view;
    m_pOwnedView = std::move(owned);
    return view;
}

// Only the pointer is stored: the focus does not move and the frame does not take ownership. With
// null, commands skip the view and document.
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL) {
    m_pViewActive = pViewNew;
}

CDocument* CFrameWnd::GetActiveDocument() const {
    return m_pViewActive != nullptr ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
    if (m_pViewActive == nullptr)
        m_pViewActive = m_pOwnedView.get();
    // The view gets its first update before the frame is shown, so it does not appear unprepared.
    if (m_pOwnedView != nullptr && m_pOwnedView->m_hWnd != nullptr)
        m_pOwnedView->OnInitialUpdate();
    if (bMakeVisible) {
        int nCmdShow = -1;
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd == this) {
            nCmdShow = app->m_nCmdShow;
            app->m_nCmdShow = -1; // only the first showing takes the start-up command
        }
        ActivateFrame(nCmdShow);
    }
    OnUpdateFrameTitle(TRUE);
}

// With -1 the frame's state decides: hidden is shown, minimised is restored, and otherwise
// ShowWindow is not called, so a maximised frame stays maximised.
void CFrameWnd::ActivateFrame(int nCmdShow) {
    if (m_hWnd == nullptr)
        return;
    if (nCmdShow == -1) {
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (m_hWnd->isMinimized())
            nCmdShow = SW_RESTORE;
    }
    if (nCmdShow != -1)
        ShowWindow(nCmdShow);
    m_hWnd->raise();
    m_hWnd->activateWindow();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CDocument* doc = GetActiveDocument();
    CString title = m_strTitle;
    if (bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) && doc != nullptr &&
        !doc->GetTitle().IsEmpty()) {
        // Built anew from m_strTitle at each call, so titles do not pile up: document "Plan" in
        // frame "Paint" gives "Plan - Paint".
        title = doc->GetTitle();
        title += " - ";
        title += m_strTitle;
    }
    SetWindowText(title);
}

void CFrameWnd::DockControlBar(CControlBar* pBar) {
    auto* bar = pBar ? qobject_cast<QToolBar*>(pBar->m_hWnd) : nullptr;
    if (bar == nullptr)
        return;
    Qt::ToolBarAreas areas;
    // A side must be allowed by both bar and frame. A bar with top and left (0x3000) in a frame
    // with top and bottom (0xA000) leaves 0x2000, top alone.
    const DWORD allowed = pBar->GetDockStyle() & m_dwDockStyle;
    if (allowed & CBRS_ALIGN_TOP)
        areas |= Qt::TopToolBarArea;
    if (allowed & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomToolBarArea;
    if (allowed & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftToolBarArea;
    if (allowed & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightToolBarArea;
    bar->setAllowedAreas(areas);
    // This can take movability away but not grant it: a bar that was fixed stays fixed.
    bar->setMovable(areas != Qt::NoToolBarArea && bar->isMovable());
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
    if (pBar != nullptr)
        pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

// The modifiers must match exactly, so Ctrl+Shift+S does not choose an entry for Ctrl+S. Entries
// without FVIRTKEY are passed over, the first match wins, and 0 means no command.
UINT CFrameWnd::FindAccelerator(UINT vk) const {
    if (m_pAccel == nullptr)
        return 0;
    const bool ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
    const bool shift = GetAsyncKeyState(VK_SHIFT) < 0;
    const bool alt = GetAsyncKeyState(VK_MENU) < 0;
    for (int i = 0; i < m_pAccel->count; ++i) {
        const AccelResource& a = m_pAccel->entries[i];
        if ((a.fVirt & FVIRTKEY) && a.key == vk && ((a.fVirt & FCONTROL) != 0) == ctrl &&
            ((a.fVirt & FSHIFT) != 0) == shift && ((a.fVirt & FALT) != 0) == alt)
            return a.cmd;
    }
    return 0;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN)
        return FALSE;
    const UINT cmd = FindAccelerator(static_cast<UINT>(pMsg->wParam));
    // A key whose command has no handler is not swallowed; it goes on to the window with the
    // focus.
    if (cmd != 0 && IsCommandHandled(cmd)) {
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(cmd), 0));
        return TRUE;
    }
    const bool modifier = GetAsyncKeyState(VK_CONTROL) < 0 || GetAsyncKeyState(VK_SHIFT) < 0 ||
                          GetAsyncKeyState(VK_MENU) < 0;
    if (pMsg->wParam == VK_F10 && !modifier)
        return OpenMenuBar();
    return FALSE;
}

BOOL CFrameWnd::OpenMenuBar() {
    // menuWidget() is asked because menuBar() would create an empty bar in a frame that has none.
    auto* bar = qobject_cast<QMenuBar*>(static_cast<QMainWindow*>(m_hWnd)->menuWidget());
    if (bar == nullptr)
        return FALSE;
    for (QAction* menu : bar->actions()) {
        if (!menu->isVisible() || !menu->isEnabled() || menu->isSeparator())
            continue;
        // As a menu's mnemonic opens it: its popup open, its first item chosen.
        bar->setActiveAction(menu);
        if (QMenu* popup = menu->menu())
            for (QAction* item : popup->actions())
                if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
                    popup->setActiveAction(item);
                    break;
                }
        return TRUE;
    }
    return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode) {
    // The view first, then its document, then the frame, then the application.
    if (CView* view = m_pViewActive) {
        if (view->OnCmdMsg(nID, nCode))
            return TRUE;
        if (CDocument* doc = view->GetDocument(); doc && doc->OnCmdMsg(nID, nCode))
            return TRUE;
    }
    if (CWnd::OnCmdMsg(nID, nCode))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode);
}

// Looks for a handler without running it. The route must stay the same as in OnCmdMsg, or
// PreTranslateMessage would take keys whose command nobody carries out, or let handled ones pass.
BOOL CFrameWnd::IsCommandHandled(UINT nID) const {
    const CCmdTarget* route[4] = {
        m_pViewActive, m_pViewActive ? m_pViewActive->GetDocument() : nullptr, this, AfxGetApp()};
    for (const CCmdTarget* target : route)
        if (target != nullptr && target->FindEntry(WM_COMMAND, 0, nID) != nullptr)
            return TRUE;
    return FALSE;
}

void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    // FALSE from SaveModified means the document may not be dropped, so the frame stays open.
    if (doc != nullptr && !doc->SaveModified())
        return;
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    Default();
}

void CFrameWnd::PostNcDestroy() {
    // The main window gone, the message loop ends.
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        // Cleared so that the application keeps no pointer to a destroyed frame. Other frames end
        // without stopping the loop.
        app->m_pMainWnd = nullptr;
        QCoreApplication::exit(0);
    }
}
