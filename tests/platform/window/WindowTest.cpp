// The window layer: message tables, reflection, creation and destruction, key
// pre-translation.
#include <QApplication>
#include <QWidget>
#include <cstring>
#include <vector>

#include "TestDialog.h"
#include "UiFixture.h"
#include "platform/controls/Static.h"
#include "platform/window/WindowPlacement.h"

namespace {

// One log for the handlers of all classes here, so that the order of calls across objects can be
// compared. It outlives each test and must be cleared before use.
std::vector<std::string> g_calls;

class CBaseDlg : public CDialog {
public:
    CBaseDlg() : CDialog(IDD_TEST) {}
    void OnBaseGo() { g_calls.push_back("base go"); }
    void OnBaseCheck() { g_calls.push_back("base check"); }
    void OnParentMaxText() { g_calls.push_back("parent maxtext"); }
    DECLARE_MESSAGE_MAP()
};

// Has an entry for the button but none for the check box, so one click shows the override and the
// other the fall-through to the base table.
class CDerivedDlg : public CBaseDlg {
public:
    void OnDerivedGo() { g_calls.push_back("derived go"); }
    BOOL PreTranslateMessage(MSG* pMsg) override {
        // The modifiers' own key-downs are left out, so Ctrl+Tab is recorded as one key. A
        // negative GetAsyncKeyState means the key is down, as its top bit is the sign bit.
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam != VK_CONTROL && pMsg->wParam != VK_SHIFT)
            m_keys.push_back({static_cast<UINT>(pMsg->wParam), GetAsyncKeyState(VK_CONTROL) < 0});
        // Recording does not consume the key; the base class still decides what becomes of it.
        return CBaseDlg::PreTranslateMessage(pMsg);
    }
    struct Key {
        UINT vk;
        bool ctrl;
    };
    std::vector<Key> m_keys;
    DECLARE_MESSAGE_MAP()
};

// Its table takes EN_MAXTEXT by reflection, that is, in the control itself before the parent's
// entry for the same notification is tried.
class CReflectingEdit : public CEdit {
public:
    void OnMaxText() { g_calls.push_back("child maxtext"); }
    DECLARE_MESSAGE_MAP()
};

// The tables tie control ids to handlers. The handlers are not virtual, so a derived one takes
// over through its table entry and not by overriding.
BEGIN_MESSAGE_MAP(CBaseDlg, CDialog)
ON_BN_CLICKED(IDC_T_BUTTON, &CBaseDlg::OnBaseGo)
ON_BN_CLICKED(IDC_T_CHECK, &CBaseDlg::OnBaseCheck)
ON_EN_MAXTEXT(IDC_T_LOG, &CBaseDlg::OnParentMaxText)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDerivedDlg, CBaseDlg)
ON_BN_CLICKED(IDC_T_BUTTON, &CDerivedDlg::OnDerivedGo)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CReflectingEdit, CEdit)
ON_CONTROL_REFLECT(EN_MAXTEXT, &CReflectingEdit::OnMaxText)
END_MESSAGE_MAP()

class WindowTest : public UiTest {
protected:
    // The template is registered before the dialog is created from it. A failed ASSERT here keeps
    // the test body from running on a dialog that does not exist.
    void SetUp() override {
        g_calls.clear();
        RegisterTestDialog();
        ASSERT_TRUE(m_dlg.Create(IDD_TEST, &m_host));
        ShowAndActivate(&m_host);
    }
    // Limits the log to 4 characters and then inserts 6, which makes the edit send EN_MAXTEXT. The
    // control is looked up on every call, so an object attached in between is the one found.
    void Overflow() {
        CWnd* log = m_dlg.GetDlgItem(IDC_T_LOG);
        log->SendMessage(EM_LIMITTEXT, 4);
        log->SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("123456"));
    }
    // Declared before the dialog, which is its child, so that the dialog object is destroyed
    // first.
    CHostWindow m_host;
    CDerivedDlg m_dlg;
};

// The base table also has an entry for the button, but "base go" must be absent: the search ends
// at the first match.
TEST_F(WindowTest, DerivedTableIsAskedBeforeItsBase) {
    ClickControl(&m_dlg, IDC_T_BUTTON);
    ClickControl(&m_dlg, IDC_T_CHECK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"derived go", "base check"}));
}

TEST_F(WindowTest, ANotificationGoesToTheParentWhenTheControlDoesNotTakeIt) {
    Overflow();
    EXPECT_EQ(g_calls, std::vector<std::string>{"parent maxtext"});
}

TEST_F(WindowTest, AReflectedNotificationIsTakenByTheControlAlone) {
    CReflectingEdit edit;
    // Attaches the C++ object to the control that already exists, after which GetDlgItem returns
    // this object.
    ASSERT_TRUE(edit.SubclassDlgItem(IDC_T_LOG, &m_dlg));
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_T_LOG), &edit);
    Overflow();
    EXPECT_EQ(g_calls, std::vector<std::string>{"child maxtext"});
    // The object is local and goes before the dialog does, so it must let go of the control first.
    edit.UnsubclassWindow();
}

TEST_F(WindowTest, KeysArePreTranslatedOnceWithTheModifiersOfTheirInput) {
    // Keys go to the focused control, so it needs the focus before they are pressed.
    m_dlg.GetDlgItem(IDC_T_TEXT)->SetFocus();
    PressKey(Qt::Key_Tab, Qt::ControlModifier);
    PressKey(Qt::Key_PageDown);
    // Exactly two entries: a key translated twice, or a recorded Ctrl, would add a third.
    ASSERT_EQ(m_dlg.m_keys.size(), 2u);
    EXPECT_EQ(m_dlg.m_keys[0].vk, VK_TAB);
    EXPECT_TRUE(m_dlg.m_keys[0].ctrl);
    EXPECT_EQ(m_dlg.m_keys[1].vk, VK_NEXT);
    EXPECT_FALSE(m_dlg.m_keys[1].ctrl);
    EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) < 0); // outside any input: up
}

// Windows that record their creation and destruction.
class CRecorder : public CWnd {
public:
    explicit CRecorder(std::string name, bool refuse = false)
        : m_name(std::move(name)), m_refuse(refuse) {}
    // Keeps the style as the creation message carried it. Returning -1 makes the creation fail; 0
    // lets it go on.
    int OnCreate(LPCREATESTRUCT cs) {
        m_createStyle = static_cast<DWORD>(cs->style);
        g_calls.push_back("create " + m_name);
        return m_refuse ? -1 : 0;
    }
    void OnDestroy() { g_calls.push_back("destroy " + m_name); }
    // Does not delete the object, because the recorders live on the stack.
    void PostNcDestroy() override { g_calls.push_back("gone " + m_name); }
    DWORD m_createStyle = 0;
    std::string m_name;
    bool m_refuse;
    DECLARE_MESSAGE_MAP()
};

// OnCreate and OnDestroy are reached through these entries; PostNcDestroy is virtual and needs
// none.
BEGIN_MESSAGE_MAP(CRecorder, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(WindowLifeTest, CreateCanRefuseAndDestroyTellsParentsFirst) {
    CRecorder refused("refused", true);
    EXPECT_FALSE(refused.CreateEx(0, nullptr, "x", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(refused.m_hWnd, nullptr);

    // The refused window has logged its creation too; without this the list compared below would
    // start with it.
    g_calls.clear();
    CRecorder parent("parent"), child("child");
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 50, 50),
                                nullptr, 0));
    ASSERT_TRUE(child.Create(nullptr, "c", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(1, 1, 20, 20),
                             &parent, 5));
    // The border bit must already be in the record that OnCreate receives, not added later.
    EXPECT_EQ(child.m_createStyle & WS_BORDER, static_cast<DWORD>(WS_BORDER));
    EXPECT_EQ(parent.GetDlgItem(5), &child);
    EXPECT_EQ(child.GetParent(), &parent);
    // Destroying the parent takes the child along. The destroy messages run from parent to child
    // and the final calls from child to parent, so the parent's object hears last that its window
    // is gone.
    parent.DestroyWindow();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create parent", "create child", "destroy parent",
                                                 "destroy child", "gone child", "gone parent"}));
    // The child's object loses its handle although DestroyWindow was called on the parent.
    EXPECT_EQ(child.m_hWnd, nullptr);
}

TEST(WindowLifeTest, StyleBitsShowHideAndEnable) {
    CWnd w;
    ASSERT_TRUE(
        w.CreateEx(0, "STATIC", "s", WS_OVERLAPPED | WS_DISABLED, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_FALSE(w.IsWindowEnabled());
    EXPECT_FALSE(w.IsWindowVisible());
    // The first argument holds the bits to remove, the second those to add. WS_DISABLED is an
    // inverse flag, so taking it away enables the window.
    w.ModifyStyle(WS_DISABLED, WS_VISIBLE);
    EXPECT_TRUE(w.IsWindowEnabled());
    EXPECT_TRUE(w.IsWindowVisible());
    EXPECT_EQ(w.GetStyle() & (WS_VISIBLE | WS_DISABLED), static_cast<DWORD>(WS_VISIBLE));
    w.ShowWindow(SW_HIDE);
    EXPECT_FALSE(w.IsWindowVisible());
}

// A plain window with controls made by their class names, and no dialog: the windows reach the
// controls' maker and the dialogs' data exchange through what those set in the window layer.
class CFieldHost : public CWnd {
public:
    static constexpr UINT kEditId = 7;
    static constexpr UINT kCheckId = 8;
    // One function serves both directions: UpdateData(FALSE) copies the members to the controls,
    // UpdateData(TRUE) copies the controls back.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, kEditId, m_text);
        DDX_Check(pDX, kCheckId, m_bCheck);
    }
    // The starting values differ from the empty edit and the unchecked box, so the first exchange
    // has a visible effect.
    CString m_text = "typed";
    int m_bCheck = BST_CHECKED;
};

TEST(WindowLifeTest, ControlsMadeByClassNameExchangeDataWithAPlainWindow) {
    CFieldHost host;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, "host", WS_OVERLAPPED, CRect(0, 0, 200, 100), nullptr, 0));
    // Plain CWnd objects: the class name given to Create is what picks the kind of control.
    CWnd edit, check;
    ASSERT_TRUE(edit.Create("EDIT", "", WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 100, 20), &host,
                            CFieldHost::kEditId));
    ASSERT_TRUE(check.Create("BUTTON", "c", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 30, 100, 50),
                             &host, CFieldHost::kCheckId));
    EXPECT_NE(edit.GetControlImpl(), nullptr);
    EXPECT_NE(check.GetControlImpl(), nullptr);

    ASSERT_TRUE(host.UpdateData(FALSE));
    CString shown;
    edit.GetWindowText(shown);
    EXPECT_STREQ(shown, "typed");
    EXPECT_EQ(check.SendMessage(BM_GETCHECK), BST_CHECKED);

    // Both controls now differ from the members, so the second exchange must bring over two
    // changes.
    edit.SetWindowText("changed");
    check.SendMessage(BM_SETCHECK, BST_UNCHECKED);
    ASSERT_TRUE(host.UpdateData(TRUE));
    EXPECT_STREQ(host.m_text, "changed");
    EXPECT_EQ(host.m_bCheck, BST_UNCHECKED);
    host.DestroyWindow();
}

// The offscreen desktop draws a frame of a few pixels around every top-level window, so the
// frame's corner and the window's own area differ as they do under a window manager.
TEST(WindowLifeTest, ATopLevelRectangleStartsAtItsOuterFrame) {
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "top", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           CRect(100, 120, 500, 420), nullptr, 0));
    // The frame arrives some time after the window is shown. Until the two rectangles differ, the
    // checks below could not tell the frame's corner from the window's own.
    ASSERT_TRUE(PumpUntil([&] { return w.m_hWnd->frameGeometry() != w.m_hWnd->geometry(); }, 2000))
        << "the desktop gives no frame";
    EXPECT_EQ(w.m_hWnd->frameGeometry().topLeft(), QPoint(100, 120)) << "the title bar is inside";
    // The corner given is the frame's, but the size is that of the area inside it: 500 - 100 = 400
    // by 420 - 120 = 300.
    EXPECT_EQ(w.m_hWnd->size(), QSize(400, 300));
    CRect outer;
    w.GetWindowRect(outer);
    EXPECT_EQ(outer.TopLeft(), CPoint(100, 120));

    WINDOWPLACEMENT wp{};
    // The caller states the structure's size before the call, as the Windows interface asks.
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(&w, &wp));
    EXPECT_EQ(CRect(wp.rcNormalPosition), CRect(100, 120, 500, 420));
    // Moves and resizes at once: the new rectangle is 300 by 200, with its corner at (30, 40).
    wp.rcNormalPosition = CRect(30, 40, 330, 240);
    ASSERT_TRUE(SetWindowPlacement(&w, &wp));
    // The move too can take effect late, so the record is read back after the frame has reached
    // its new place.
    ASSERT_TRUE(
        PumpUntil([&] { return w.m_hWnd->frameGeometry().topLeft() == QPoint(30, 40); }, 2000));
    ASSERT_TRUE(GetWindowPlacement(&w, &wp));
    EXPECT_EQ(CRect(wp.rcNormalPosition), CRect(30, 40, 330, 240)) << "the record round-trips";
}

TEST(RuntimeClassTest, KindOfFollowsTheBaseChain) {
    CEdit edit;
    EXPECT_TRUE(edit.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(edit.IsKindOf(RUNTIME_CLASS(CEdit)));
    // CButton shares the CWnd base but is not on CEdit's own chain.
    EXPECT_FALSE(edit.IsKindOf(RUNTIME_CLASS(CButton)));
    EXPECT_STREQ(edit.GetRuntimeClass()->m_lpszClassName, "CEdit");
    // The class record answers questions about the type, but creates no CEdit.
    EXPECT_EQ(RUNTIME_CLASS(CEdit)->CreateObject(), nullptr);
}

TEST(StringTest, FormatAndBuffer) {
    CString s;
    s.Format("RX:%d, TX:%d", 12, -3);
    EXPECT_EQ(s, "RX:12, TX:-3");
    // Gives direct access with room for 20 characters. ReleaseBuffer must follow the write: it
    // finds the new terminator, so the length drops from the 12 of the formatted text to 2.
    char* p = s.GetBuffer(20);
    std::strcpy(p, "ab");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_TRUE(CString().IsEmpty());
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
}

} // namespace
