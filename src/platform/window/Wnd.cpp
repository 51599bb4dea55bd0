/*
 * Ties a CWnd object to a Qt widget and gives it Windows message semantics. AttachWidget enters
 * the pair in a registry and installs a bridge object as event filter; Detach or OnWidgetGone
 * undoes this, and m_hWnd is null outside that span. A message goes from SendMessage through
 * WindowProc to OnWndMsg, which looks for a handler in the message map, and otherwise to
 * DefWindowProc, where the control implementation comes before the built-in defaults. m_current
 * holds the message being handled, for Default and for reflection to child controls. Destruction,
 * posted messages and timer ticks are put off while a blocking call is active.
 */
#include "platform/window/Wnd.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/core/BlockingHold.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/QtText.h"
#include "platform/window/ControlImpl.h"
#include "platform/window/DC.h"
#include "platform/window/WndBridge.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {

// Maps a widget to the object attached to it and owns neither. An entry must go before its
// widget's address can be reused, which is why both Detach and OnWidgetGone erase it.
std::unordered_map<QWidget*, CWnd*>& Registry() {
    static std::unordered_map<QWidget*, CWnd*> r;
    return r;
}

// Set through SetDataExchangeRun; while it is null, UpdateData does nothing and reports success.
CWnd::DataExchangeRun g_dataExchangeRun = nullptr;

// Windows clamps timer periods to this range.
constexpr UINT kTimerMinimum = 10;
// The largest signed 32-bit value, so the cast to int in SetTimer cannot turn a period negative.
constexpr UINT kTimerMaximum = 0x7FFFFFFF;

} // namespace

// The parameter carries the address of the CWnd object itself, not of its widget, so no registry
// lookup is needed.
CWnd* msgmap::WndFromParam(WPARAM w) {
    return reinterpret_cast<CWnd*>(w);
}

// The window base adds no handlers of its own: its table holds just an all-zero entry, and the map
// links on to that of CCmdTarget. Both are static because callers keep the returned pointer beyond
// this call.
const MessageMap* CWnd::GetThisMessageMap() {
    static const MsgMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map = {&CCmdTarget::GetThisMessageMap, entries, 0};
    return &map;
}
const MessageMap* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

CWnd::CWnd() = default;

// Calls DestroyNow and not DestroyWindow, which may put the work off until after this object is
// gone. Derived parts are already destroyed here, so virtual calls run CWnd's versions; a class
// that needs its own handling of WM_DESTROY must have its window destroyed earlier.
CWnd::~CWnd() {
    if (m_hWnd != nullptr && m_bOwnsWidget)
        DestroyNow();
    else
        Detach();
}

// Matches the exact widget: a plain widget inside a control gives null, and callers that want the
// enclosing window climb the parents themselves.
CWnd* CWnd::FromHandle(HWND h) {
    auto it = Registry().find(h);
    return it == Registry().end() ? nullptr : it->second;
}

// Qt's focus may be on a plain widget inside a control, so the nearest ancestor with an attached
// object is taken as the focus window.
CWnd* CWnd::GetFocus() {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
        if (CWnd* p = FromHandle(w))
            return p;
    return nullptr;
}

// Binds this object to an existing widget; shared by CreateEx and SubclassWindow. Ownership of the
// widget is not decided here: the callers set m_bOwnsWidget.
void CWnd::AttachWidget(HWND hWnd, int nID, DWORD dwStyle, DWORD dwExStyle,
                        std::unique_ptr<CControlImpl> control) {
    static unsigned long long s_created = 0;
    // Numbers grow with each attachment, starting at 1. They give siblings their creation order
    // and decide between children with the same ID.
    m_nCreationSeq = ++s_created;
    m_hWnd = hWnd;
    m_nID = nID;
    m_dwStyle = dwStyle;
    m_dwExStyle = dwExStyle;
    m_pControl = std::move(control);
    if (m_pControl)
        m_pControl->SetOwner(this);
    // Replaces any entry the widget had, so a former object has to be detached first, as
    // SubclassWindow does.
    Registry()[hWnd] = this;
    m_pBridge = std::make_unique<CWndBridge>(this);
    hWnd->installEventFilter(m_pBridge.get());
    CWndBridge* bridge = m_pBridge.get();
    // The bridge is the context of the connection, so resetting it in Detach also ends the
    // connection: a widget deleted after Detach is not reported to this object.
    QObject::connect(hWnd, &QObject::destroyed, bridge, [bridge] { bridge->WidgetDestroyed(); });
}

// Asks for a control implementation of the given class first and falls back to a plain widget when
// there is none. In the first case the widget belongs to the implementation, which the caller
// receives through the last parameter.
HWND CWnd::CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, DWORD dwExStyle, HWND parent,
                        std::unique_ptr<CControlImpl>& control) {
    control = MakeControlImpl(lpszClassName, dwStyle, dwExStyle, "", parent);
    if (control)
        return control->Widget();
    auto* w = new QWidget(parent);
    // With a parent but without WS_CHILD the widget stays a Qt child, and is deleted with its
    // parent, but appears as a window of its own.
    if (parent == nullptr || (dwStyle & WS_CHILD) == 0)
        w->setWindowFlag(Qt::Window, true);
    return w;
}

// Runs in a fixed order: make the widget, attach it, place it, set its text, send WM_CREATE, and
// at last apply enabled and visible state. Handlers of WM_CREATE therefore find a placed, titled,
// still hidden window in which they can create children.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    std::unique_ptr<CControlImpl> control;
    HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    HWND w = CreateWidget(lpszClassName, dwStyle, dwExStyle, parent, control);
    if (w == nullptr)
        return FALSE;
    // An explicit hide keeps Qt from showing a child along with its parent before ApplyStyle has
    // decided on WS_VISIBLE.
    w->hide();
    // Must come before the text and WM_CREATE, because SendMessage returns 0 without a widget.
    AttachWidget(w, static_cast<int>(nID), dwStyle, dwExStyle, std::move(control));
    m_bOwnsWidget = true;
    CRect r(rect);
    if (w->isWindow()) {
        // A top-level window's rectangle starts at its outer frame, as on Windows: the desktop
        // draws the title bar inside it, not above it.
        w->move(r.left, r.top);
        // A reversed rectangle gives a negative extent, which becomes 0: left 10 and right 5 yield
        // a width of 0, not -5.
        w->resize(std::max(0, r.Width()), std::max(0, r.Height()));
    } else {
        w->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
    }
    if (lpszWindowName != nullptr)
        SetWindowText(lpszWindowName);

    // The fields are filled by position: height comes before width and top before left. The
    // structure lives on this stack frame, so a handler may not keep its address after WM_CREATE.
    CREATESTRUCT cs{lpParam,        nullptr,       nullptr,
                    parent,         r.Height(),    r.Width(),
                    r.top,          r.left,        static_cast<LONG>(dwStyle),
                    lpszWindowName, lpszClassName, dwExStyle};
    // A handler vetoes the creation by returning -1; any other result lets it go on.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // An old style of 0 makes ApplyStyle set both the enabled and the visible state, whatever the
    // bits are.
    ApplyStyle(0);
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

// Sends the notice while widgets and registry entries still exist, so handlers can still read
// their controls. DestroyNow does the actual removal afterwards.
void CWnd::SendDestroyTree() {
    // Windows tells the parent first, then its children, in the order they were made.
    SendMessage(WM_DESTROY);
    // The handler of WM_DESTROY may itself have lost the widget.
    if (m_hWnd == nullptr)
        return;
    for (CWnd* child : GetChildWindows())
        child->SendDestroyTree();
}

// Returns a copied list in creation order, so callers can loop over it while the widget tree
// changes.
std::vector<CWnd*> CWnd::GetChildWindows() const {
    std::vector<CWnd*> out;
    if (m_hWnd == nullptr)
        return out;
    // Plain widgets between this window and a child window (inside a control) are looked
    // through; a window's own children are its own.
    const QList<QWidget*> direct = m_hWnd->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QWidget*> pending(direct.begin(), direct.end());
    while (!pending.empty()) {
        QWidget* w = pending.back();
        pending.pop_back();
        // An attached widget ends the descent on its branch; what lies below it is that window's
        // concern.
        if (CWnd* c = FromHandle(w))
            out.push_back(c);
        else
            for (QWidget* inner : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                pending.push_back(inner);
    }
    // The walk takes widgets from the back of the list, and Qt reorders children when one is
    // raised, so the order found says nothing about creation.
    std::sort(out.begin(), out.end(),
              [](const CWnd* a, const CWnd* b) { return a->m_nCreationSeq < b->m_nCreationSeq; });
    return out;
}

// TRUE can mean that the destruction is merely accepted: during a blocking call m_hWnd is still
// set on return.
BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr)
        return FALSE;
    if (CBlockingHold::IsActive()) {
        // A blocking call of this window or of one inside it may be waiting: the window goes
        // once the outermost wait has returned.
        QPointer<QWidget> w(m_hWnd);
        // The object is looked up again when the deferred call runs, as the widget may by then be
        // gone or attached to another object.
        CBlockingHold::Defer(nullptr, [w] {
            if (CWnd* p = w ? FromHandle(w) : nullptr)
                p->DestroyWindow();
        });
        return TRUE;
    }
    return DestroyNow();
}

// Works in stages: WM_DESTROY to the whole tree, then removal of the inner windows, then of this
// one, and last the widget itself. Deleting the widget takes its child widgets with it.
BOOL CWnd::DestroyNow() {
    if (m_hWnd == nullptr)
        return FALSE;
    // Handlers may delete the widget, so from here on it is reached through a guarded pointer.
    QPointer<QWidget> w(m_hWnd);
    SendDestroyTree();
    // Children's objects outlive their widgets: detach them, then let each clean up.
    std::vector<CWnd*> windows;
    if (w)
        for (QWidget* child : w->findChildren<QWidget*>())
            if (CWnd* c = FromHandle(child))
                windows.push_back(c);
    // WM_NCDESTROY needs the object still attached, so it precedes Detach. PostNcDestroy comes
    // last because an override may delete the object; it must not be touched after that.
    for (CWnd* c : windows) {
        c->SendMessage(WM_NCDESTROY);
        c->Detach();
        c->PostNcDestroy();
    }
    if (m_hWnd != nullptr)
        SendMessage(WM_NCDESTROY);
    const bool owns = m_bOwnsWidget;
    // Detaching before the delete removes the bridge, so the widget's end does not come back as
    // OnWidgetGone.
    Detach();
    if (w && owns)
        delete w.data();
    // An override may delete this object, so no member is used after this call.
    PostNcDestroy();
    return TRUE;
}

// Lets go of the widget without sending messages or deleting it. The ID, styles and ownership flag
// keep their values, and a second call finds nothing left to do.
void CWnd::Detach() {
    m_timers.clear();
    if (m_hWnd != nullptr) {
        if (m_pBridge)
            m_hWnd->removeEventFilter(m_pBridge.get());
        auto it = Registry().find(m_hWnd);
        // Erased only while the entry names this object, so a widget that another object has taken
        // over keeps its new entry.
        if (it != Registry().end() && it->second == this)
            Registry().erase(it);
    }
    m_pBridge.reset();
    m_pControl.reset();
    m_hWnd = nullptr;
}

// The widget is already being destroyed, so its address serves as a registry key and nothing is
// called on it, unlike in Detach.
void CWnd::OnWidgetGone() {
    // The widget was deleted by its Qt parent; forget it without sending anything.
    auto it = Registry().find(m_hWnd);
    if (it != Registry().end() && it->second == this)
        Registry().erase(it);
    m_hWnd = nullptr;
    m_timers.clear();
    m_pControl.release(); // owned by the widget tree that is going away
    // The call may come from the bridge itself, which reacts to the destroyed signal; deleteLater
    // keeps it alive until that has returned.
    m_pBridge.release()->deleteLater();
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    CWnd* item = pParent ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr;
    return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

// Moves an existing window from the object attached to it to this one. It fails when the widget
// has no object or this object already has a window. No WM_CREATE is sent, and timers of the old
// object are dropped, not carried over.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    CWnd* old = FromHandle(hWnd);
    if (old == nullptr || old == this || m_hWnd != nullptr)
        return FALSE;
    // The old object (a plain wrapper) hands over the widget and its behaviour.
    std::unique_ptr<CControlImpl> control = std::move(old->m_pControl);
    const int id = old->m_nID;
    const DWORD style = old->m_dwStyle, exStyle = old->m_dwExStyle;
    const bool owns = old->m_bOwnsWidget;
    CFont* font = old->m_pFont;
    const unsigned long long seq = old->m_nCreationSeq;
    // The control has been moved out by now, since Detach would destroy it. With its m_hWnd null,
    // the old object's destructor leaves the widget alone.
    old->Detach();
    AttachWidget(hWnd, id, style, exStyle, std::move(control));
    m_nCreationSeq = seq; // the same window: it keeps its place among its siblings
    m_bOwnsWidget = owns;
    m_pFont = font;
    return TRUE;
}

// Sends nothing and does not bring back an object that SubclassWindow replaced: FromHandle gives
// null for the returned widget until another object attaches to it.
HWND CWnd::UnsubclassWindow() {
    HWND h = m_hWnd;
    m_bOwnsWidget = false;
    Detach();
    return h;
}

// Handles the message at once, on the caller's stack. A result of 0 can also mean that there is no
// window.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_hWnd == nullptr)
        return 0;
    return WindowProc(message, wParam, lParam);
}

// Returns before the message is handled. A pointer passed in a parameter must therefore outlive
// the caller's frame, and the message goes to the object attached at delivery time, or is dropped
// when the widget is gone.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_hWnd == nullptr)
        return FALSE;
    QPointer<QWidget> w(m_hWnd);
    auto deliver = [w, message, wParam, lParam] {
        if (CWnd* p = w ? FromHandle(w) : nullptr)
            p->SendMessage(message, wParam, lParam);
    };
    // A posted message that comes due during a blocking call is handled after it, as the
    // user's input is: it may close the window whose call waits.
    QTimer::singleShot(0, m_hWnd, [deliver] {
        if (CBlockingHold::IsActive())
            CBlockingHold::Defer(nullptr, deliver);
        else
            deliver();
    });
    return TRUE;
}

// Messages nest when a handler sends another to the same window. Saving and restoring m_current
// lets Default and ReflectLastMsg in the outer handler still see the outer message.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const CurrentMsg saved = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    m_current = saved;
    return result;
}

// FALSE sends the message on to DefWindowProc. Commands and notifications have their own routes,
// because their handlers are chosen by control ID and code as well as by message.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY)
        return OnNotify(wParam, lParam, pResult);
    if (message == WM_CTLCOLOR) {
        // The control being painted colours itself first; no brush means it leaves it here.
        CDC* dc = msgmap::DCFromParam(wParam);
        CWnd* child = dc ? dc->GetWindow() : nullptr;
        LRESULT brush = 0;
        // A zero brush falls through to this window's own map entry for WM_CTLCOLOR, so a parent
        // can colour controls that do not colour themselves.
        if (child && child != this && ReflectLastMsg(child->m_hWnd, &brush) && brush != 0) {
            *pResult = brush;
            return TRUE;
        }
    }
    const MsgMapEntry* e = FindEntry(message, 0, 0);
    if (e == nullptr)
        return FALSE;
    *pResult = e->thunk(this, wParam, lParam);
    return TRUE;
}

// The control implementation gets the first say; the cases below serve messages it leaves
// unhandled and windows without one, whose text is the widget's title.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    m_bDefaultReached = true;
    LRESULT result = 0;
    if (m_pControl && m_pControl->Handle(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_SETTEXT:
        if (m_hWnd)
            m_hWnd->setWindowTitle(ToQ(reinterpret_cast<LPCTSTR>(lParam)));
        return TRUE;
    case WM_GETTEXTLENGTH:
        return m_hWnd ? m_hWnd->windowTitle().size() : 0;
    case WM_GETTEXT:
        return m_hWnd ? CopyTextOut(m_hWnd->windowTitle(), wParam, lParam) : 0;
    case WM_SETREDRAW:
        if (m_hWnd)
            m_hWnd->setUpdatesEnabled(wParam != 0);
        return 0;
    case WM_GETDLGCODE:
        return m_pControl ? m_pControl->DlgCode() : 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        return 0;
    }
}

// Repeats the message with its original parameters, so changes a handler made to its own arguments
// have no effect. It is meaningful only while a message of this window is being handled.
LRESULT CWnd::Default() {
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Splits wParam into ID and code: 0x00010064 is ID 100 with code 1. The control named by lParam is
// asked first; without one, the command goes straight to OnCmdMsg.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    HWND hCtrl = reinterpret_cast<HWND>(lParam);
    if (hCtrl != nullptr && ReflectLastMsg(hCtrl))
        return TRUE; // the control handled its own notification
    return OnCmdMsg(id, static_cast<int>(code));
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* args = reinterpret_cast<NotifyArgs*>(lParam);
    if (args == nullptr || args->pNMHDR == nullptr)
        return FALSE;
    NMHDR* hdr = args->pNMHDR;
    // The sending control may answer its own notification, and then the parent's entry is not
    // consulted.
    if (hdr->hwndFrom != nullptr && ReflectLastMsg(hdr->hwndFrom, pResult))
        return TRUE;
    const MsgMapEntry* e = FindEntry(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom));
    if (e == nullptr)
        return FALSE;
    // The handler writes its answer through the result pointer in this structure; the return value
    // of the thunk is not used.
    NotifyArgs call{hdr, pResult};
    e->thunk(this, 0, reinterpret_cast<LPARAM>(&call));
    return TRUE;
}

// Looks up the parent's message in the child's map under a number shifted by WM_REFLECT_BASE, so
// it cannot be taken for a message sent to the child itself. The code takes part in the search for
// commands and notifications and is 0 otherwise.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    UINT code = 0;
    if (message == WM_COMMAND)
        code = HIWORD(wParam);
    else if (message == WM_NOTIFY)
        code = reinterpret_cast<NotifyArgs*>(lParam)->pNMHDR->code;
    const MsgMapEntry* e = FindEntry(WM_REFLECT_BASE + message, code, 0);
    if (e == nullptr)
        return FALSE;
    const LRESULT r = e->thunk(this, wParam, lParam);
    // OnCommand reflects without a result pointer.
    if (pResult != nullptr)
        *pResult = r;
    return TRUE;
}

// Takes the message from the parent's m_current, so it must be called while the parent is in
// WindowProc. The parent is the nearest attached ancestor, which need not be the direct Qt parent.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* child = FromHandle(hWndChild);
    if (child == nullptr)
        return FALSE;
    // The child sees the message that its parent is handling now.
    CWnd* parent = child->GetParent();
    if (parent == nullptr)
        return FALSE;
    return child->OnChildNotify(parent->m_current.message, parent->m_current.wParam,
                                parent->m_current.lParam, pResult);
}

// Searches through plain widgets but not inside attached windows. Among children with the same ID
// the earliest created wins: of numbers 7 and 3, the result is 3. The caller must start with found
// set to null.
void CWnd::FindDlgItem(HWND parent, int nID, CWnd*& found) {
    // Without collecting and sorting the children: a page asks for its labels at every
    // reception.
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w == nullptr)
            continue;
        if (CWnd* c = FromHandle(w)) {
            if (c->m_nID == nID && (found == nullptr || c->m_nCreationSeq < found->m_nCreationSeq))
                found = c;
        } else {
            FindDlgItem(w, nID, found);
        }
    }
}

CWnd* CWnd::GetDlgItem(int nID) const {
    CWnd* found = nullptr;
    if (m_hWnd != nullptr)
        FindDlgItem(m_hWnd, nID, found);
    return found;
}

// Plain widgets on the way up are skipped. A top-level window with a Qt parent has a parent here
// too, so GetTopLevelParent climbs past a dialog to its owner.
CWnd* CWnd::GetParent() const {
    if (m_hWnd == nullptr)
        return nullptr;
    for (QWidget* p = m_hWnd->parentWidget(); p != nullptr; p = p->parentWidget())
        if (CWnd* c = FromHandle(p))
            return c;
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
    const CWnd* w = this;
    while (CWnd* p = w->GetParent())
        w = p;
    return const_cast<CWnd*>(w);
}

// Qt's test stays within one top-level window, so a separate window owned by this one does not
// count as its child.
BOOL CWnd::IsChild(const CWnd* pWnd) const {
    return pWnd && pWnd->m_hWnd && m_hWnd && m_hWnd->isAncestorOf(pWnd->m_hWnd);
}

void CWnd::SetWindowText(LPCTSTR text) {
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void CWnd::GetWindowText(CString& text) const {
    auto* self = const_cast<CWnd*>(this);
    // The length counts characters; one UTF-16 unit takes at most three bytes.
    const int n = static_cast<int>(self->SendMessage(WM_GETTEXTLENGTH)) * 3;
    // Room for the worst case plus the terminator: a text of 5 units gets 16 bytes. The count
    // returned by WM_GETTEXT then sets the string's real length.
    char* buf = text.GetBuffer(n + 1);
    const LRESULT got =
        self->SendMessage(WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(buf));
    text.ReleaseBuffer(static_cast<int>(got));
}

int CWnd::GetWindowTextLength() const {
    return static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXTLENGTH));
}

void CWnd::SetDlgItemText(int nID, LPCTSTR text) {
    if (CWnd* c = GetDlgItem(nID))
        c->SetWindowText(text);
}

// A missing control gives an empty text and 0, the same as a control whose text is empty.
UINT CWnd::GetDlgItemText(int nID, CString& text) const {
    if (CWnd* c = GetDlgItem(nID)) {
        c->GetWindowText(text);
        return static_cast<UINT>(text.GetLength());
    }
    text.Empty();
    return 0;
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL CWnd::EnableWindow(BOOL bEnable) {
    const BOOL wasDisabled = (m_dwStyle & WS_DISABLED) != 0;
    const DWORD old = m_dwStyle;
    m_dwStyle =
        bEnable ? (m_dwStyle & ~static_cast<DWORD>(WS_DISABLED)) : (m_dwStyle | WS_DISABLED);
    ApplyStyle(old);
    return wasDisabled;
}

// Reads this window's own style bit; a disabled parent does not show here, though Qt then disables
// the widget as well.
BOOL CWnd::IsWindowEnabled() const {
    return (GetStyle() & WS_DISABLED) == 0;
}

// Returns the former WS_VISIBLE bit. Maximising, minimising and restoring apply to top-level
// windows; for a child, every command other than SW_HIDE just shows it.
BOOL CWnd::ShowWindow(int nCmdShow) {
    const BOOL wasVisible = (m_dwStyle & WS_VISIBLE) != 0;
    const DWORD old = m_dwStyle;
    if (nCmdShow == SW_HIDE)
        m_dwStyle &= ~static_cast<DWORD>(WS_VISIBLE);
    else
        m_dwStyle |= WS_VISIBLE;
    ApplyStyle(old);
    if (m_hWnd && m_hWnd->isWindow()) {
        if (nCmdShow == SW_SHOWMAXIMIZED)
            m_hWnd->showMaximized();
        else if (nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE)
            m_hWnd->showMinimized();
        else if (nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL)
            m_hWnd->showNormal();
    }
    return wasVisible;
}

// Asks Qt, which also requires the ancestors to be shown, so the answer can differ from the
// WS_VISIBLE bit.
BOOL CWnd::IsWindowVisible() const {
    return m_hWnd != nullptr && m_hWnd->isVisible();
}

DWORD CWnd::GetStyle() const {
    return m_dwStyle;
}

// A bit in both masks ends up set, because adding follows removing. The result tells whether the
// style changed.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
    const DWORD old = m_dwStyle;
    m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd;
    ApplyStyle(old);
    return old != m_dwStyle;
}

// Stores the bits only; neither the widget nor the control is told.
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT) {
    const DWORD old = m_dwExStyle;
    m_dwExStyle = (m_dwExStyle & ~dwRemove) | dwAdd;
    return old != m_dwExStyle;
}

// Callers change m_dwStyle first and pass the former value. With 0x50000000 before and 0x58000000
// now, only WS_DISABLED differs, so just the enabled state is set.
void CWnd::ApplyStyle(DWORD oldStyle) {
    if (m_hWnd == nullptr)
        return;
    const DWORD changed = oldStyle ^ m_dwStyle;
    if (oldStyle == 0 || (changed & WS_DISABLED))
        m_hWnd->setEnabled((m_dwStyle & WS_DISABLED) == 0);
    if (oldStyle == 0 || (changed & WS_VISIBLE))
        m_hWnd->setVisible((m_dwStyle & WS_VISIBLE) != 0);
    LRESULT ignored = 0;
    // The control hears only of other bits, as the enabled and visible states have been passed to
    // the widget above.
    if (m_pControl && (changed & ~(WS_VISIBLE | WS_DISABLED)))
        m_pControl->Handle(WM_USER + 0x3F0 /* style changed */, 0, 0, ignored);
}

void CWnd::SetRedraw(BOOL bRedraw) {
    SendMessage(WM_SETREDRAW, bRedraw ? TRUE : FALSE);
}

void CWnd::Invalidate(BOOL) {
    if (m_hWnd)
        m_hWnd->update();
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL) {
    if (m_hWnd == nullptr)
        return;
    if (lpRect == nullptr)
        m_hWnd->update();
    else
        m_hWnd->update(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                       lpRect->bottom - lpRect->top);
}

// Paints at once, even if no part was invalidated; Invalidate leaves the painting to the event
// loop.
void CWnd::UpdateWindow() {
    if (m_hWnd)
        m_hWnd->repaint();
}

void CWnd::BringWindowToTop() {
    if (m_hWnd)
        m_hWnd->raise();
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL) {
    if (m_hWnd == nullptr)
        return;
    if (m_hWnd->isWindow()) { // top-level: the rectangle includes the frame
        const QRect frame = m_hWnd->frameGeometry(), inner = m_hWnd->geometry();
        // Removes the decorations from the requested size: with a frame of 816 by 639 around 800
        // by 600, a width of 400 gives the widget 384. CreateEx, in contrast, takes its
        // rectangle's size as the inner size.
        const int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
        m_hWnd->move(x, y);
        m_hWnd->resize(std::max(0, nWidth - dw), std::max(0, nHeight - dh));
        return;
    }
    m_hWnd->setGeometry(x, y, std::max(0, nWidth), std::max(0, nHeight));
}

void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
    MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    if (m_hWnd == nullptr)
        return FALSE;
    CRect r;
    // The current rectangle supplies what SWP_NOMOVE and SWP_NOSIZE leave unchanged. For a child
    // it is converted to the parent's coordinates, because MoveWindow expects those.
    GetWindowRect(r);
    if (CWnd* p = GetParent(); p && !m_hWnd->isWindow())
        p->ScreenToClient(r);
    if (nFlags & SWP_NOMOVE) {
        x = r.left;
        y = r.top;
    }
    if (nFlags & SWP_NOSIZE) {
        cx = r.Width();
        cy = r.Height();
    }
    MoveWindow(x, y, cx, cy);
    // A null pWndInsertAfter raises the window to the top; another window given here does not
    // affect the order.
    if (!(nFlags & SWP_NOZORDER) && pWndInsertAfter == nullptr)
        m_hWnd->raise();
    if (nFlags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOW);
    if (nFlags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    return TRUE;
}

// The origin is (0, 0) and the non-client extent comes off the size, down to 0 at the least.
// Without a window the rectangle is empty.
void CWnd::GetClientRect(LPRECT lpRect) const {
    *lpRect = CRect();
    if (m_hWnd) {
        const CSize nc = NonClientExtent();
        *lpRect = CRect(0, 0, std::max(0, m_hWnd->width() - static_cast<int>(nc.cx)),
                        std::max(0, m_hWnd->height() - static_cast<int>(nc.cy)));
    }
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    *lpRect = CRect();
    if (m_hWnd == nullptr)
        return;
    if (m_hWnd->isWindow()) {
        // Left plus width gives the exclusive edge that RECT uses: left 10 and width 100 make 110,
        // where QRect::right() would say 109.
        const QRect f = m_hWnd->frameGeometry();
        *lpRect = CRect(f.left(), f.top(), f.left() + f.width(), f.top() + f.height());
        return;
    }
    const QPoint tl = m_hWnd->mapToGlobal(QPoint(0, 0));
    *lpRect = CRect(tl.x(), tl.y(), tl.x() + m_hWnd->width(), tl.y() + m_hWnd->height());
}

void CWnd::ScreenToClient(POINT* p) const {
    if (m_hWnd == nullptr)
        return;
    const QPoint q = m_hWnd->mapFromGlobal(QPoint(p->x, p->y));
    p->x = q.x();
    p->y = q.y();
}

// Converts the two corners separately; without a window both stay as they were.
void CWnd::ScreenToClient(LPRECT r) const {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *r = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::ClientToScreen(POINT* p) const {
    if (m_hWnd == nullptr)
        return;
    const QPoint q = m_hWnd->mapToGlobal(QPoint(p->x, p->y));
    p->x = q.x();
    p->y = q.y();
}

void CWnd::ClientToScreen(LPRECT r) const {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *r = CRect(a.x, a.y, b.x, b.y);
}

HWND CWnd::FocusTarget() const {
    return m_pControl ? m_pControl->Widget() : m_hWnd;
}

// Returns the window that had the focus before the call, which may be null.
CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (m_hWnd == nullptr)
        return old;
    QWidget* target = FocusTarget();
    if (target == nullptr)
        target = m_hWnd;
    target->setFocus(Qt::OtherFocusReason);
    // A window whose WM_SETFOCUS passed the focus on (a view to its page) is told to assistive
    // technology after the window that took the focus from it; the window that has the focus
    // is told again, so that a screen reader ends where the focus is.
    QWidget* now = QApplication::focusWidget();
    if (now != nullptr && now != target && target->isAncestorOf(now) && QAccessible::isActive()) {
        QAccessibleEvent focus(now, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    return old;
}

// The CFont is kept by pointer, not copied, so it must outlive its use here. A null font clears
// the pointer but leaves the widget's font as it is.
void CWnd::SetFont(CFont* pFont, BOOL) {
    m_pFont = pFont;
    if (m_hWnd && pFont && pFont->GetQFont())
        m_hWnd->setFont(*pFont->GetQFont());
}

CFont* CWnd::GetFont() const {
    return m_pFont;
}

void CWnd::SetDataExchangeRun(DataExchangeRun run) {
    g_dataExchangeRun = run;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    // A window that reads its controls while it is being destroyed (its WM_DESTROY handler saving
    // them) gets every field that converts and no message box.
    const BOOL atDestruction = bSaveAndValidate && m_current.message == WM_DESTROY;
    return g_dataExchangeRun ? g_dataExchangeRun(*this, bSaveAndValidate, atDestruction) : TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// Setting a timer whose ID is in use restarts it with the new period. Periods are clamped, so 1
// becomes 10 milliseconds. The third argument is ignored: ticks arrive as WM_TIMER.
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*) {
    if (m_hWnd == nullptr)
        return 0;
    const UINT period = std::clamp(nElapse, kTimerMinimum, kTimerMaximum);
    auto& timer = m_timers[nIDEvent];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                         [this, nIDEvent] { TimerTick(nIDEvent); });
    }
    timer->start(static_cast<int>(period));
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return FALSE;
    // Killing from inside the timer's own tick: the QTimer must outlive its signal.
    QTimer* t = it->second.release();
    // Stopped first, since deleteLater leaves the timer alive until the event loop runs again.
    t->stop();
    t->deleteLater();
    m_timers.erase(it);
    return TRUE;
}

void CWnd::TimerTick(UINT_PTR id) {
    if (CBlockingHold::IsActive()) {
        // A tick that falls due during a blocking call is delivered once, after it.
        QTimer* t = m_timers.count(id) ? m_timers[id].get() : nullptr;
        // Detach deletes the timers, so an empty guard also covers the case that this object is
        // gone; it is tested before any member is used.
        QPointer<QTimer> guard(t);
        CBlockingHold::Defer(t, [this, id, guard] {
            if (guard)
                SendMessage(WM_TIMER, id);
        });
        return;
    }
    SendMessage(WM_TIMER, id);
}

// The result reaches CreateEx, where -1 cancels the creation. Like the handlers below, it passes
// the original message on to the default handling.
int CWnd::OnCreate(LPCREATESTRUCT) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
