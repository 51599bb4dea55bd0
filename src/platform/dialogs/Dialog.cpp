/*
 * Builds dialogs from resource templates, runs them modally or modeless, and gives them the
 * keyboard behaviour of the Windows dialog manager. DoModal and Create both go through
 * CreateFromTemplate, which makes the window, sends WM_CREATE, makes the controls and then calls
 * OnInitDialog. Keys arrive through PreTranslateMessage and IsDialogMessage, which move the focus
 * by the controls' styles and their WM_GETDLGCODE answers, or click a button. OK, Cancel, Escape
 * and the frame's close button end up as WM_COMMAND, and EndDialog stores the result that DoModal
 * returns.
 */
#include "platform/dialogs/Dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "platform/controls/ControlMakers.h"
#include "platform/core/Resources.h"
#include "platform/desktop/ModalBox.h"
#include "platform/gdi/QtText.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {

// The top-level widget of a modal dialog: closing it by the window frame is Cancel.
class CDialogWidget : public QDialog {
public:
    CDialogWidget(QWidget* parent, CDialog* owner, Qt::WindowFlags flags)
        : QDialog(parent, flags), m_owner(owner) {}
    // The base reject() is not called, so the handler of IDCANCEL decides: a dialog whose OnCancel
    // does not call EndDialog stays open.
    void reject() override { m_owner->SendMessage(WM_COMMAND, IDCANCEL); }

private:
    CDialog* m_owner;
};

// Windows' average character width: the 52 letters, rounded.
CSize BaseUnitsOf(const QFont& font) {
    const QFontMetrics fm(font);
    // Halving after adding one rounds the mean to the nearest pixel: a width of 390 gives 390 / 26
    // = 15, then (15 + 1) / 2 = 8 for a mean of 7.5.
    const int w = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return CSize((w / 26 + 1) / 2, fm.height());
}

// The buttons of the frame that the template's styles ask for, and no others.
Qt::WindowFlags FrameFlags(DWORD style) {
    // CustomizeWindowHint turns off the toolkit's default title bar and buttons, so that just the
    // hints added below appear.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME; a plain non-zero test would give
    // a title bar to a dialog that has only a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

bool IsClass(const DlgItemTemplate& item, LPCTSTR name) {
    return item.windowClass != nullptr && strcasecmp(item.windowClass, name) == 0;
}

// Buttons and static texts say what they are; an edit box shows only what was typed into it.
bool ShowsOwnText(const DlgItemTemplate& item) {
    return IsClass(item, "BUTTON") || IsClass(item, "STATIC");
}

bool IsLabel(const DlgItemTemplate& item) {
    return IsClass(item, "STATIC") && (item.style & SS_TYPEMASK) != SS_ICON &&
           item.text != nullptr && *item.text != '\0';
}

// A text with a letter marked as its mnemonic ("&Group"; "&&" is a plain '&').
bool HasMnemonic(const QString& text) {
    // A pair "&&" is stepped over as one unit, so "R&&D" has no mnemonic while "R&&&D" has one,
    // the D. A single '&' at the very end marks nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] != '&')
            return true;
        if (text[i] == '&')
            ++i;
    }
    return false;
}

// A label's mnemonic goes to the control after it, as the dialog manager moves the focus from a
// static to the next control; the label then shows its letter underlined.
void GiveMnemonic(CWnd& label, const DlgItemTemplate& item, QWidget* control) {
    // The cast gives null for a static that is not shown by a QLabel; such a label gets no buddy.
    auto* text = qobject_cast<QLabel*>(label.m_hWnd);
    if (text == nullptr || (item.style & SS_NOPREFIX) || !HasMnemonic(ToQ(item.text)))
        return;
    text->setBuddy(control);
    label.SetWindowText(item.text); // shown again, now with its mnemonic
}

QString LabelText(const DlgItemTemplate& label) {
    return (label.style & SS_NOPREFIX) ? ToQ(label.text) : WithoutMnemonics(ToQ(label.text));
}

bool IsGroupBox(const DlgItemTemplate& item) {
    return IsClass(item, "BUTTON") && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
}

} // namespace

// Remembers the control of the dialog that had the focus last, so that the focus comes back to
// it when the dialog is given the focus again (after its page was hidden, for example), and
// hands the focus on when the dialog's own window receives it.
class CDialogFocus : public QObject {
public:
    CDialogFocus(CDialog* owner, QWidget* dialog) : m_owner(owner), m_dialog(dialog) {
        dialog->installEventFilter(this);
        // With this object as the connection's context, the connection ends when the object is
        // destroyed.
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { Remember(now); });
    }
    QWidget* Saved() const { return m_saved; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_dialog && event->type() == QEvent::FocusIn)
            m_owner->RestoreFocus();
        // The event is only watched; returning false lets the widget handle it as well.
        return false;
    }

private:
    void Remember(QWidget* now) {
        // A null widget (the application lost the focus) and the dialog's own window are ignored,
        // so the last real control stays remembered.
        if (m_dialog && now != nullptr && now != m_dialog && m_dialog->isAncestorOf(now))
            m_saved = now;
    }

    CDialog* m_owner;
    // Both pointers turn null when their widget is deleted, so neither can dangle if the window
    // goes before this object.
    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_saved;
};

// Computes a * b / c with a 64-bit product, rounding halves away from zero; a zero divisor gives
// -1. Example: 50 * 7 / 4 is (350 + 2) / 4 = 88, and -7 * 6 / 4 is -(42 + 2) / 4 = -11.
int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    const long long half = std::llabs(c) / 2;
    const long long r = (p >= 0) == (c > 0) ? (std::llabs(p) + half) / std::llabs(c)
                                            : -((std::llabs(p) + half) / std::llabs(c));
    return static_cast<int>(r);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Virtual calls made from here reach CDialog's versions, since the derived part is already
// destroyed. A derived class that needs its own handlers at destruction must destroy the window
// earlier.
CDialog::~CDialog() {
    if (m_hWnd != nullptr)
        DestroyWindow();
}

// Tries the remembered control first, if it can still be used, then the first tab stop, which
// names its own target, and last the window itself.
HWND CDialog::FocusTarget() const {
    QWidget* saved = m_pFocus ? m_pFocus->Saved() : nullptr;
    if (saved != nullptr && saved->isVisible() && saved->isEnabled())
        return saved;
    if (CWnd* first = GetNextDlgTabItem(nullptr))
        return first->FocusTarget();
    return CWnd::FocusTarget();
}

void CDialog::RestoreFocus() {
    QWidget* target = FocusTarget();
    // Runs when the dialog's own window has just received the focus, so there is nothing to do
    // when that window is the target.
    if (target != nullptr && target != m_hWnd)
        target->setFocus(Qt::OtherFocusReason);
}

// Nominal frame sizes, used just for the outer size reported in WM_CREATE: a captioned client area
// of 300 by 200 is reported as 310 by 225. The widget itself is sized to the client area.
CSize CDialog::FrameExtra(DWORD style) {
    if ((style & WS_CAPTION) == WS_CAPTION)
        return CSize(10, 25);
    if (style & (WS_BORDER | WS_DLGFRAME))
        return CSize(2, 2);
    return CSize(0, 0);
}

// Dialog units are quarters of the average character width and eighths of its height. With base
// units 7 by 16, a rectangle reaching to (50, 14) reaches to pixel (88, 28). m_baseUnits must be
// set first, which CreateFromTemplate does from the font.
void CDialog::MapDialogRect(LPRECT r) const {
    r->left = MulDiv(r->left, m_baseUnits.cx, 4);
    r->right = MulDiv(r->right, m_baseUnits.cx, 4);
    r->top = MulDiv(r->top, m_baseUnits.cy, 8);
    r->bottom = MulDiv(r->bottom, m_baseUnits.cy, 8);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    const DialogTemplate* t = FindDialogTemplate(LOWORD(nIDTemplate));
    return t != nullptr && CreateFromTemplate(*t, m_pParentWnd, false);
}

// The order matters: the font gives the base units, these give every rectangle, and the controls
// must exist before OnInitDialog fills them. Returns FALSE, with the window destroyed, only when
// WM_CREATE is refused.
BOOL CDialog::CreateFromTemplate(const DialogTemplate& t, CWnd* pParent, bool modal) {
    const QFont font = (t.style & DS_SETFONT) ? DialogFontFor(t.fontName, t.pointSize)
                                              : DialogFontFor("System", 10);
    m_font.SetQFont(font);
    m_baseUnits = BaseUnitsOf(font);
    CRect r(t.x, t.y, t.x + t.cx, t.y + t.cy);
    MapDialogRect(r);

    QWidget* parentWidget = pParent ? pParent->m_hWnd : nullptr;
    QWidget* w = nullptr;
    if (modal || !(t.style & WS_CHILD)) {
        // Without a parent of its own the dialog belongs to the active window, as the class
        // library makes the main window the owner: it opens centred over it.
        QWidget* owner = parentWidget ? parentWidget->window() : QApplication::activeWindow();
        auto* d = new CDialogWidget(owner, this, FrameFlags(t.style));
        d->setModal(modal);
        if (modal)
            MakeModalBox(d);
        w = d;
    } else {
        w = new QWidget(parentWidget);
        w->setAutoFillBackground(true);
    }
    // An explicit hide keeps a child page from appearing along with its parent, as child widgets
    // otherwise do.
    w->hide();
    w->setFont(font);
    AttachWidget(w, 0, t.style, t.exStyle, nullptr);
    // Made anew for each window, so a dialog run a second time starts with no remembered control.
    m_pFocus = std::make_unique<CDialogFocus>(this, w);
    // Only a child page takes its position from the template; a top-level dialog takes just the
    // size.
    if (t.style & WS_CHILD)
        w->setGeometry(r.left, r.top, r.Width(), r.Height());
    else if (t.style & WS_THICKFRAME)
        w->resize(r.Width(), r.Height());
    else
        w->setFixedSize(r.Width(), r.Height()); // a modal frame cannot be sized
    if (t.caption != nullptr)
        w->setWindowTitle(ToQ(t.caption));

    const CSize extra = FrameExtra(t.style);
    // The structure lists height before width and y before x.
    CREATESTRUCT cs{nullptr,
                    nullptr,
                    nullptr,
                    parentWidget,
                    r.Height() + extra.cy,
                    r.Width() + extra.cx,
                    r.top,
                    r.left,
                    static_cast<LONG>(t.style),
                    t.caption,
                    "#32770",
                    t.exStyle};
    // Sent before the controls are made, so a WM_CREATE handler cannot find them yet; an answer of
    // -1 cancels the creation.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    CreateControls(t);
    SendMessage(WM_SETFONT, 0, 0);
    // A dialog that starts hidden (a page of a tabbed view) takes no focus from the window
    // that has it; it passes the focus on when it is given it.
    if (OnInitDialog() && (modal || (t.style & WS_VISIBLE))) {
        // OnInitDialog returning FALSE means it has placed the focus itself, and it is left there.
        if (CWnd* first = GetNextDlgTabItem(nullptr))
            first->SetFocus();
    }
    ApplyStyle(0);
    return TRUE;
}

// Makes one CWnd for each template item, in template order. NameControls pairs m_controlObjects[i]
// with t.items[i], so the list must be empty on entry and no item may be skipped.
void CDialog::CreateControls(const DialogTemplate& t) {
    for (int i = 0; i < t.itemCount; ++i) {
        const DlgItemTemplate& item = t.items[i];
        const DWORD style = item.style | WS_CHILD;
        std::unique_ptr<CControlImpl> impl =
            CreateControlImpl(item.windowClass, style, item.exStyle, item.text, m_hWnd);
        // A window class without an implementation still gets a plain widget, which keeps its id,
        // its place and the index pairing.
        QWidget* w = impl ? impl->Widget() : new QWidget(m_hWnd);
        CRect r(item.x, item.y, item.x + item.cx, item.y + item.cy);
        MapDialogRect(r);
        w->setFont(*m_font.GetQFont());
        w->setGeometry(r.left, r.top, r.Width(), r.Height());
        if (IsGroupBox(item)) {
            // A group box only frames its neighbours: never in their way.
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            w->lower();
        }
        auto wnd = std::make_unique<CWnd>();
        wnd->AttachWidget(w, item.id, style, item.exStyle, std::move(impl));
        wnd->SetFont(&m_font, FALSE); // as WM_SETFONT from the dialog manager: GetFont answers
        wnd->RealiseStyle();
        m_controlObjects.push_back(std::move(wnd));
    }
    NameControls(t);
}

// Names a control for assistive tools: the template's own name wins, else the text of the label
// directly before it. Independently of that, the label's mnemonic is tied to the control, so
// "&Name:" before an edit box lets Alt+N reach the box.
void CDialog::NameControls(const DialogTemplate& t) {
    for (int i = 0; i < t.itemCount; ++i) {
        const DlgItemTemplate& item = t.items[i];
        QWidget* w = m_controlObjects[static_cast<std::size_t>(i)]->m_hWnd;
        if (item.accessibleName != nullptr)
            w->setAccessibleName(ToQ(item.accessibleName));
        else if (i > 0 && !ShowsOwnText(item) && IsLabel(t.items[i - 1]))
            w->setAccessibleName(LabelText(t.items[i - 1]));
        if (i > 0 && !ShowsOwnText(item) && IsLabel(t.items[i - 1]))
            GiveMnemonic(*m_controlObjects[static_cast<std::size_t>(i - 1)], t.items[i - 1], w);
    }
}

std::vector<CWnd*> CDialog::Controls() const {
    return GetChildWindows(); // made in template order
}

// Copies the fields to the controls. An override that does not call this leaves that undone unless
// it calls UpdateData(FALSE) itself.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When the exchange fails the dialog stays open, so the user can correct the entry.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

INT_PTR CDialog::DoModal() {
    const DialogTemplate* t = FindDialogTemplate(LOWORD(m_nIDTemplate));
    if (t == nullptr)
        return -1;
    // -1 stands for "not ended yet", so an EndDialog call made inside OnInitDialog can be told
    // apart below. The modal mark is set before creation so that such a call takes the modal path.
    m_nModalResult = -1;
    m_bInModal = true;
    if (!CreateFromTemplate(*t, m_pParentWnd, true)) {
        m_bInModal = false;
        return -1;
    }
    // A modal creation makes a CDialogWidget in every case, which is what allows the static cast.
    auto* dlg = static_cast<QDialog*>(m_hWnd);
    if (m_nModalResult == -1) // not ended during its initialisation
        dlg->exec();
    m_bInModal = false;
    // Copied before the window is destroyed, so handlers that run during destruction cannot change
    // what is returned.
    const int result = m_nModalResult;
    DestroyWindow();
    return result;
}

// Ending a modal dialog makes exec() return, after which DoModal destroys the window. A modeless
// dialog is only hidden; its window lives on until it is destroyed separately.
void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    if (m_hWnd == nullptr)
        return;
    if (m_bInModal) {
        if (auto* dlg = qobject_cast<QDialog*>(m_hWnd))
            dlg->done(nResult);
    } else {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    return IsDialogMessage(pMsg);
}

// Walks the controls in template order, wrapping at the ends, to the next tab stop. The walk ends
// on the starting control itself, so a lone tab stop is its own successor.
CWnd* CDialog::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
    const std::vector<CWnd*> all = Controls();
    const int n = static_cast<int>(all.size());
    if (n == 0)
        return nullptr;
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (all[static_cast<std::size_t>(i)] == pWndCtl)
            start = i;
    const int step = bPrevious ? -1 : 1;
    // A null or unknown control starts the walk just outside the list: forward looks at index 0
    // first, backward at n - 1.
    if (start < 0)
        start = bPrevious ? 0 : n - 1;
    for (int k = 1; k <= n; ++k) {
        // Adding n before the second remainder keeps the index non-negative: from 0 backward among
        // 5 controls, (-1 % 5 + 5) % 5 = 4.
        CWnd* c = all[static_cast<std::size_t>(((start + step * k) % n + n) % n)];
        if (IsTabStop(c))
            return c;
    }
    return nullptr;
}

// A group runs from a control with WS_GROUP up to, not including, the next one. With WS_GROUP on
// items 0 and 3, asking for item 2 gives items 0 to 2. Controls before any such mark form a group
// from the first control; a control not in the dialog gives an empty result.
std::vector<CWnd*> CDialog::GroupOf(CWnd* pWndCtl) const {
    const std::vector<CWnd*> all = Controls();
    auto pos = std::find(all.begin(), all.end(), pWndCtl);
    if (pos == all.end())
        return {};
    auto first = pos;
    while (first != all.begin() && !((*first)->GetStyle() & WS_GROUP))
        --first;
    auto last = pos + 1;
    while (last != all.end() && !((*last)->GetStyle() & WS_GROUP))
        ++last;
    return std::vector<CWnd*>(first, last);
}

bool CDialog::IsRadioButton(CWnd* c) {
    return (c->SendMessage(WM_GETDLGCODE) & DLGC_RADIOBUTTON) != 0;
}

// Tests the style bits rather than the widget's visibility, because CreateFromTemplate looks for
// the first tab stop while a modal dialog is still hidden.
bool CDialog::CanTakeFocus(const CWnd* c) {
    const DWORD s = c->GetStyle();
    return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// Tab treats the radio buttons of a group as one stop. WS_TABSTOP on one of them is enough to open
// the group, and the stop is then the checked button, else the first that can take the focus: with
// the mark on the first of three and the third checked, Tab lands on the third.
CWnd* CDialog::RadioGroupStop(CWnd* pRadio) const {
    std::vector<CWnd*> radios = GroupOf(pRadio);
    radios.erase(
        std::remove_if(radios.begin(), radios.end(), [](CWnd* c) { return !IsRadioButton(c); }),
        radios.end());
    const bool marked = std::any_of(radios.begin(), radios.end(),
                                    [](CWnd* c) { return (c->GetStyle() & WS_TABSTOP) != 0; });
    if (!marked)
        return nullptr;
    for (CWnd* c : radios)
        if (c->SendMessage(BM_GETCHECK) == BST_CHECKED)
            return c;
    for (CWnd* c : radios)
        if (CanTakeFocus(c))
            return c;
    return nullptr;
}

bool CDialog::IsTabStop(CWnd* c) const {
    if (!CanTakeFocus(c))
        return false;
    if (IsRadioButton(c))
        return RadioGroupStop(c) == c;
    return (c->GetStyle() & WS_TABSTOP) != 0;
}

// Looks at each other member of the group once, wrapping round, and returns the control itself
// when none of them can take the focus. Null means the control is not in this dialog.
CWnd* CDialog::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
    const std::vector<CWnd*> group = GroupOf(pWndCtl);
    const int n = static_cast<int>(group.size());
    if (n == 0)
        return nullptr;
    const int at = static_cast<int>(std::find(group.begin(), group.end(), pWndCtl) - group.begin());
    for (int k = 1; k < n; ++k) {
        CWnd* c = group[static_cast<std::size_t>(((at + (bPrevious ? -k : k)) % n + n) % n)];
        if (CanTakeFocus(c))
            return c;
    }
    return pWndCtl;
}

// Both ends of the range are included and ids without a control are passed over. An nIDCheck
// outside the range clears all the buttons.
void CDialog::CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck) {
    for (int id = nIDFirst; id <= nIDLast; ++id)
        if (CWnd* c = GetDlgItem(id))
            c->SendMessage(BM_SETCHECK, id == nIDCheck ? BST_CHECKED : BST_UNCHECKED);
}

bool CDialog::MoveInGroup(CWnd* focus, bool previous) {
    CWnd* next = GetNextDlgGroupItem(focus, previous);
    // From a radio button the arrows go round the radio buttons of its group, past any other
    // control the group holds.
    if (IsRadioButton(focus)) {
        // The bound stops the search when it would circle among other controls without meeting a
        // radio button or coming back to the start, as when the starting button has become
        // disabled.
        const std::size_t bound = GroupOf(focus).size();
        for (std::size_t k = 0; next != nullptr && next != focus && !IsRadioButton(next); ++k)
            next = k < bound ? GetNextDlgGroupItem(next, previous) : nullptr;
    }
    // With nowhere to go the key still counts as handled, so it does not reach the control.
    if (next == nullptr || next == focus)
        return true;
    next->SetFocus();
    // Moving onto an automatic radio button selects it, as a click would.
    if (next->SendMessage(WM_GETDLGCODE) & DLGC_RADIOBUTTON)
        next->SendMessage(BM_CLICK);
    return true;
}

// TRUE means the key was used up here and must not be delivered; FALSE lets it go on to the
// focused control. Each control's WM_GETDLGCODE answer says which keys it wants to keep.
BOOL CDialog::IsDialogMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN || m_hWnd == nullptr)
        return FALSE;
    CWnd* focus = FromHandle(pMsg->hwnd);
    if (focus != this && (focus == nullptr || focus->GetParent() != this))
        return FALSE; // the key belongs to a nested window with a dialog of its own
    const UINT code = focus == this ? 0 : static_cast<UINT>(focus->SendMessage(WM_GETDLGCODE));
    const bool shift = GetAsyncKeyState(VK_SHIFT) < 0;
    switch (pMsg->wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB)
            return FALSE;
        CWnd* next = GetNextDlgTabItem(focus == this ? nullptr : focus, shift);
        if (next != nullptr) {
            next->SetFocus();
            // Tabbing into a text field selects its whole text, so typing replaces it.
            if (next->SendMessage(WM_GETDLGCODE) & DLGC_HASSETSEL)
                next->SendMessage(EM_SETSEL, 0, -1);
        }
        return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (focus == this || (code & DLGC_WANTARROWS))
            return FALSE;
        return MoveInGroup(focus, pMsg->wParam == VK_LEFT || pMsg->wParam == VK_UP);
    case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS)
            return FALSE;
        // A focused push button takes Enter ahead of the dialog's default button.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            focus->SendMessage(BM_CLICK);
            return TRUE;
        }
        for (CWnd* c : Controls())
            if ((c->SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON) && c->IsWindowEnabled()) {
                c->SendMessage(BM_CLICK);
                return TRUE;
            }
        // Without an enabled default button, Enter acts as OK.
        SendMessage(WM_COMMAND, IDOK);
        return TRUE;
    }
    case VK_ESCAPE:
        // The same command as closing by the frame, so both ways reach one handler.
        SendMessage(WM_COMMAND, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
