// The tabbed view: adding pages, switching by program, click and keys, refusals by either
// page, the layout in fit mode and the calls it passes on to its pages.
#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include "UiFixture.h"
#include "container/PropertyView.h"
#include "container/PropertyViewPage.h"
#include "platform/core/Resources.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/docview/Document.h"
#include "platform/gdi/SysColor.h"
#include "platform/window/DC.h"
#include "platform/window/PlatformApp.h"

namespace {

constexpr int IDD_VIEWTEST_SMALL = 9300;
constexpr int IDD_VIEWTEST_LARGE = 9301;
constexpr int IDC_V_NUMBER = 9302;
constexpr int IDC_V_TEXT = 9303;

// The number box comes first, so it is the page's first tab stop, and the focus checks below
// expect the focus there on a first visit.
constexpr DlgItemTemplate kItems[] = {
    {IDC_V_NUMBER, "EDIT", "", 4, 4, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
     0},
    {IDC_V_TEXT, "EDIT", "", 50, 4, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
     0},
};
// As the program's pages: a child with a caption, its own font, created hidden and disabled.
constexpr DialogTemplate kSmall = {IDD_VIEWTEST_SMALL, 0x48C00040, 0,      0, 0, 120, 40, "Small",
                                   "System",           10,         kItems, 2};
// The same two boxes on a page too big for a view of 200 by 150 but not for one of 900 by 700,
// which the scroll bar tests rely on.
constexpr DialogTemplate kLarge = {IDD_VIEWTEST_LARGE, 0x48C00040, 0,      0, 0, 300, 200, "Large",
                                   "System",           10,         kItems, 2};

// A page that counts the view's calls, holds a number field (a non-number refuses leaving)
// and can refuse to be entered.
class CCountingPage : public CPropertyViewPage {
public:
    explicit CCountingPage(UINT nIDTemplate = IDD_VIEWTEST_SMALL)
        : CPropertyViewPage(nIDTemplate, 0) {}
    // Ties the boxes to the members in both directions: 7 typed in the number box is in m_nNumber
    // once the page has been asked to leave, and 42 put in m_nNumber appears in the box when the
    // page is shown again.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_V_NUMBER, m_nNumber);
        DDX_Text(pDX, IDC_V_TEXT, m_text);
    }
    // Counts the call before deciding, so a refused entry is counted too. A refusal returns
    // without running the base class.
    BOOL OnSetActive() override {
        ++m_nSetActive;
        // Stored before the base call, so the list holds the flag as it was when the activation
        // began; after AddPage has shown the first page the flag is already FALSE.
        m_firstFlagsSeen.push_back(m_bFirstSetActive);
        return m_bRefuseEntry ? FALSE : CPropertyViewPage::OnSetActive();
    }
    // Adds no refusal of its own: the base class's answer is returned, and that is FALSE while the
    // number box holds a non-number.
    BOOL OnKillActive() override {
        ++m_nKillActive;
        return CPropertyViewPage::OnKillActive();
    }
    void OnInitialUpdate() override {
        m_order->push_back(this);
        CPropertyViewPage::OnInitialUpdate();
    }
    // Keeps the sender and hint of the latest call for comparison and does not call the base
    // class.
    void OnUpdate(CView* pSender, LPARAM lHint, CObject*) override {
        m_lastUpdate = {pSender, lHint};
        ++m_nUpdates;
    }
    // Makes the next leaving fail: the number box holds a non-number.
    void BreakNumber() { SetDlgItemText(IDC_V_NUMBER, "x"); }

    int m_nNumber = 5;
    CString m_text = "t";
    BOOL m_bRefuseEntry = FALSE;
    int m_nSetActive = 0;
    std::vector<BOOL> m_firstFlagsSeen;
    int m_nKillActive = 0;
    int m_nUpdates = 0;
    std::pair<CView*, LPARAM> m_lastUpdate{nullptr, 0};
    // Points at the page's own list by default, so OnInitialUpdate can record without any set-up.
    // A test that checks the order across pages points both at one shared list.
    std::vector<CPropertyViewPage*>* m_order = &m_ownOrder;

private:
    std::vector<CPropertyViewPage*> m_ownOrder;
};

class CTestDoc : public CDocument {};

class PropertyViewTest : public UiTest {
protected:
    // Both templates have to be registered before a page is added, because AddPage makes the
    // page's window from its template. The table is static and so outlives this call.
    void SetUp() override {
        static const DialogTemplate* const table[] = {&kSmall, &kLarge};
        RegisterDialogTemplates(table, 2);
    }
    // The view in the host, at the given client size, shown and active.
    void CreateView(int cx = 600, int cy = 400) {
        // A failed ASSERT in a helper leaves the helper alone, not the test that called it; the
        // test is still marked as failed.
        ASSERT_TRUE(m_view.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy),
                                    &m_top, 0xE900));
        // The host has to be shown and active, since the tests check visibility and keyboard
        // focus, and a child of a hidden window counts as not visible.
        ShowAndActivate(&m_top);
        PumpPending();
    }
    // The first page is added with the defaults, so its tab takes the template's caption "Small"
    // and no image; the second gives its own text and image 1. The first one added becomes the
    // active page.
    void AddTwo() {
        ASSERT_TRUE(m_view.AddPage(&m_first));
        ASSERT_TRUE(m_view.AddPage(&m_second, "Second tab", 1));
        PumpPending();
    }
    void Resize(int cx, int cy) {
        m_view.MoveWindow(0, 0, cx, cy);
        PumpPending();
    }
    // A click on tab i, as the user makes it.
    void ClickTab(int i) {
        CRect r;
        ASSERT_TRUE(m_view.m_wndTab.GetItemRect(i, r));
        const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // The control under the point is a child of the tab control, so the click is sent to that
        // child, with the point converted from the tab control's coordinates to the child's.
        QWidget* target = m_view.m_wndTab.m_hWnd->childAt(at);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                          target->mapFrom(m_view.m_wndTab.m_hWnd, at));
        PumpPending();
    }
    // Pages start hidden and disabled, so a shown page must have had both states changed.
    bool Shown(const CPropertyViewPage& p) const {
        return p.IsWindowVisible() && p.IsWindowEnabled();
    }
    // Not the plain opposite of Shown: a page left visible but disabled, as after half a switch,
    // is neither, and so fails whichever check is made.
    bool Hidden(const CPropertyViewPage& p) const {
        return !p.IsWindowVisible() && !p.IsWindowEnabled();
    }
    // Both agree after every completed or refused switch.
    void ExpectActive(int i) {
        EXPECT_EQ(m_view.GetActiveIndex(), i);
        EXPECT_EQ(m_view.m_wndTab.GetCurSel(), i);
        EXPECT_TRUE(Shown(i == 0 ? m_first : m_second));
        EXPECT_TRUE(Hidden(i == 0 ? m_second : m_first));
    }

    // Members are destroyed in reverse order: the view goes first, while the pages it refers to
    // and the host window it sits in still exist.
    CHostWindow m_top{700, 500, WS_OVERLAPPEDWINDOW};
    CCountingPage m_first;
    CCountingPage m_second;
    CPropertyView m_view;
};

TEST_F(PropertyViewTest, CreationMakesTheTabControlWithItsStyleIdAndFont) {
    EXPECT_EQ(m_view.GetActiveIndex(), -1) << "no windows yet";
    ASSERT_TRUE(m_view.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400),
                                &m_top, 0xE900));
    EXPECT_EQ(m_view.GetTotalSize(), CSize(1000, 1000)) << "until the first layout";
    EXPECT_TRUE(m_view.IsHorzBarShown() && m_view.IsVertBarShown()) << "1000 by 1000 does not fit";
    CRect client;
    // Read back rather than taken as 600 by 400, because both scroll bars are on at this point and
    // the tab control is laid out in what they leave free.
    m_view.GetClientRect(client);
    EXPECT_EQ(m_view.m_wndTab.m_hWnd->geometry(), QRect(0, 4, client.Width(), client.Height() - 4))
        << "the client area below the 4-pixel strip";
    ASSERT_NE(m_view.m_wndTab.m_hWnd, nullptr);
    EXPECT_EQ(m_view.m_wndTab.GetDlgCtrlID(), 29029);
    EXPECT_EQ(m_view.m_wndTab.GetStyle(), 0x50008020u);
    // With no focus of its own, the tab control does not take the keyboard away from the page when
    // a tab is clicked.
    EXPECT_EQ(m_view.m_wndTab.m_hWnd->focusPolicy(), Qt::NoFocus);
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    EXPECT_EQ(m_view.m_wndTab.m_hWnd->font().pixelSize(), 11) << "the GUI font, 8 points";
    // Showing the host brings on the first layout, which replaces the starting size of 1000 by
    // 1000 with the client size of 600 by 400.
    ShowAndActivate(&m_top);
    PumpPending();
    EXPECT_EQ(m_view.GetTotalSize(), CSize(600, 400))
        << "without pages the scroll size is the client size";
    EXPECT_EQ(m_view.GetActiveIndex(), -1) << "no pages yet";
}

TEST_F(PropertyViewTest, TheFirstPageIsShownWithoutRefreshAndLaterOnesHidden) {
    CreateView();
    ASSERT_TRUE(m_view.AddPage(&m_first));
    // One entry means that AddPage itself activated the page, once, with the first-time flag set.
    EXPECT_EQ(m_first.m_firstFlagsSeen, std::vector<BOOL>{TRUE})
        << "the first activation leaves the controls";
    EXPECT_FALSE(m_first.m_bFirstSetActive);
    EXPECT_EQ(FocusedControlId(), IDC_V_NUMBER) << "the shown page's first tab stop";
    ASSERT_TRUE(m_view.AddPage(&m_second, "Second tab", 1));
    // Adding a further page makes its window but does not activate it.
    EXPECT_EQ(m_second.m_nSetActive, 0);
    ExpectActive(0);
    EXPECT_EQ(m_first.m_pView, &m_view);
    EXPECT_EQ(m_first.GetParent(), &m_view.m_wndTab);

    // The expected -1 is the image of a tab added without one, and "Small" is the caption from the
    // page's template.
    const struct {
        int index;
        const char* text;
        int image;
    } tabs[] = {{0, "Small", -1}, {1, "Second tab", 1}};
    for (const auto& t : tabs) {
        char text[64] = {};
        // The mask asks for text, image and parameter together; the text is copied into the local
        // buffer, whose size is passed along with it.
        TCITEM item{TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM, 0, 0, text, sizeof text, 0, 0};
        ASSERT_TRUE(m_view.m_wndTab.GetItem(t.index, &item));
        EXPECT_STREQ(text, t.text);
        EXPECT_EQ(item.iImage, t.image);
        // The tab item carries the page's pointer as its parameter, so the tab control and GetPage
        // must agree on which page belongs to which tab.
        EXPECT_EQ(reinterpret_cast<CPropertyViewPage*>(item.lParam), m_view.GetPage(t.index));
    }
    EXPECT_EQ(m_view.GetPage(0), &m_first);
    EXPECT_EQ(m_view.GetPage(2), nullptr);
    EXPECT_EQ(m_view.GetPage(-1), nullptr);
}

TEST_F(PropertyViewTest, APageThatHasAWindowIsNotAddedAgain) {
    CreateView();
    AddTwo();
    // The refusal must come before a tab is inserted, or the count would be 3 and a tab would
    // stand there without a page of its own.
    EXPECT_FALSE(m_view.AddPage(&m_first));
    EXPECT_EQ(m_view.m_wndTab.GetItemCount(), 2);
    ExpectActive(0);
}

TEST_F(PropertyViewTest, SetActivePageSwitchesOrRefuses) {
    CreateView();
    AddTwo();
    // Two pages give the valid indexes 0 and 1, so -1 and 2 are the nearest values outside the
    // range.
    EXPECT_FALSE(m_view.SetActivePage(-1));
    EXPECT_FALSE(m_view.SetActivePage(2));
    EXPECT_TRUE(m_view.SetActivePage(0)) << "the active index";
    // Asking for the active page succeeds without consulting it: it was not asked to leave, and
    // its single activation is the one from AddPage.
    EXPECT_EQ(m_first.m_nKillActive, 0);
    EXPECT_EQ(m_first.m_nSetActive, 1);

    m_first.BreakNumber();
    EXPECT_FALSE(m_view.SetActivePage(1)) << "the page being left refuses";
    ExpectActive(0);
    EXPECT_EQ(m_boxes.Texts().size(), 1u) << "the data exchange tells the user";

    // The box is valid again, so the page being left agrees this time and the refusal comes from
    // the other page.
    m_first.SetDlgItemText(IDC_V_NUMBER, "7");
    m_second.m_bRefuseEntry = TRUE;
    EXPECT_FALSE(m_view.SetActivePage(1)) << "the page being entered refuses";
    ExpectActive(0);
    EXPECT_EQ(m_first.m_nNumber, 7) << "the left page's exchange ran and is not undone";

    m_second.m_bRefuseEntry = FALSE;
    // Set in the member alone, so "42" in the box can come only from the exchange that runs on
    // activation.
    m_second.m_nNumber = 42;
    EXPECT_TRUE(m_view.SetActivePage(1));
    ExpectActive(1);
    EXPECT_EQ(WindowText(&m_second, IDC_V_NUMBER), "42")
        << "a later activation refreshes the controls";
}

TEST_F(PropertyViewTest, ClickingATabAsksBothPages) {
    CreateView();
    AddTwo();
    ClickTab(1);
    ExpectActive(1);
    EXPECT_EQ(m_first.m_nKillActive, 1);

    m_second.BreakNumber();
    ClickTab(0);
    ExpectActive(1); // refused by the page being left: the selection does not move
    // Drops the message about the non-number, so that the check for no messages at the end covers
    // just the refusal by the page being entered.
    m_boxes.Clear();

    m_second.SetDlgItemText(IDC_V_NUMBER, "1");
    m_first.m_bRefuseEntry = TRUE;
    ClickTab(0);
    ExpectActive(1); // refused by the page being entered: the old tab comes back
    EXPECT_TRUE(m_boxes.Texts().empty()) << "a refusal is silent in the view";
}

TEST_F(PropertyViewTest, PageKeysSwitchAndWrapAround) {
    CreateView();
    AddTwo();
    // With two pages, a step back from 0 wraps round to 1, where a step forward also lands, so the
    // keys of both directions list the same moves. Shift with Tab arrives from Qt as Key_Backtab.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int from;
        int to;
    } cases[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 0, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 1, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 0, 1},
        {Qt::Key_PageDown, Qt::ControlModifier, 1, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1, 0},
        {Qt::Key_PageUp, Qt::ControlModifier, 0, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 1, 0},
    };
    for (const auto& c : cases) {
        // Each row starts where the row before it ended, so the rows depend on their order; this
        // stops the test if the chain breaks.
        ASSERT_EQ(m_view.GetActiveIndex(), c.from);
        CCountingPage& page = c.from == 0 ? m_first : m_second;
        page.GetDlgItem(IDC_V_NUMBER)->SetFocus();
        PressKey(c.key, c.mods);
        ExpectActive(c.to);
    }
}

// What the user types after switching pages by keyboard goes to a control of the page shown:
// the one that had the focus when the page was left, or the first tab stop on the first visit.
TEST_F(PropertyViewTest, TheFocusFollowsThePageAndComesBackToWhereItWas) {
    CreateView();
    AddTwo();
    // The second box, not the first tab stop, so that finding the focus here later shows that it
    // was remembered and not just set to the default.
    m_first.GetDlgItem(IDC_V_TEXT)->SetFocus();
    // An empty selection at position 1 only places the caret, so the typing inserts text and does
    // not replace any.
    m_first.GetDlgItem(IDC_V_TEXT)->SendMessage(EM_SETSEL, 1, 1);
    TypeOnDesktop("abc");
    PressKeyOnDesktop(Qt::Key_PageDown, Qt::ControlModifier);
    ExpectActive(1);
    EXPECT_EQ(CWnd::GetFocus(), m_second.GetDlgItem(IDC_V_NUMBER)) << "the first tab stop";
    TypeOnDesktop("9");
    PressKeyOnDesktop(Qt::Key_PageUp, Qt::ControlModifier);
    ExpectActive(0);
    EXPECT_EQ(CWnd::GetFocus(), m_first.GetDlgItem(IDC_V_TEXT)) << "where the focus was";
    TypeOnDesktop("def");
    // The two parts are looked for separately, one typed before the round trip and one after it;
    // where the second lands relative to the first is left open.
    const std::string text = WindowText(&m_first, IDC_V_TEXT).Str();
    EXPECT_NE(text.find("abc"), std::string::npos) << text;
    EXPECT_NE(text.find("def"), std::string::npos) << text;
    EXPECT_NE(WindowText(&m_second, IDC_V_NUMBER).Str().find('9'), std::string::npos);

    ClickTab(1); // the mouse does the same
    // For this page both rules give the same box: it is the first tab stop and also where the
    // focus was when the page was left.
    EXPECT_EQ(CWnd::GetFocus(), m_second.GetDlgItem(IDC_V_NUMBER));
}

// An assistive tool's Press on a tab is a click on it: both pages are asked, and a refusal
// keeps the page shown.
TEST_F(PropertyViewTest, PressingATabThroughAccessibilityIsAClick) {
    CreateView();
    AddTwo();
    auto* bar = m_view.m_wndTab.m_hWnd->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(tabs, nullptr);
    // At least 2 and not exactly 2, because QTabBar's accessible children include its scroll
    // buttons as well as the tabs.
    ASSERT_EQ(tabs->childCount() >= 2, true);
    // The ASSERTs need a function that returns nothing and leave just this lambda when they fail,
    // so the ExpectActive after each press still runs.
    auto press = [&](int i) {
        QAccessibleInterface* tab = tabs->child(i);
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(tab->role(), QAccessible::PageTab);
        tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        PumpPending();
    };
    press(1);
    ExpectActive(1);
    EXPECT_EQ(m_first.m_nKillActive, 1);
    // QTabBar keeps a current index of its own, which could run ahead of the view when a press is
    // refused, so it is checked besides ExpectActive.
    EXPECT_EQ(bar->currentIndex(), 1);

    m_second.BreakNumber();
    press(0);
    ExpectActive(1); // the page being left refuses
    EXPECT_EQ(bar->currentIndex(), 1);
    m_second.SetDlgItemText(IDC_V_NUMBER, "1");
    m_first.m_bRefuseEntry = TRUE;
    press(0);
    ExpectActive(1); // the page being entered refuses
    EXPECT_EQ(bar->currentIndex(), 1);
}

// A screen reader announces the control that has the focus once a page is shown.
TEST_F(PropertyViewTest, AfterASwitchTheAccessibleFocusIsAControlOfThePage) {
    CreateView();
    AddTwo();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_top.m_hWnd);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FocusedControlId(), IDC_V_NUMBER) << "adding a hidden page takes no focus";
    PressKeyOnDesktop(Qt::Key_Tab, Qt::ControlModifier);
    ExpectActive(1);
    // Asked from the top window down, the way a screen reader finds the focus, and then compared
    // with the widget of the expected control.
    QAccessibleInterface* focus = window->focusChild();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->object(), m_second.GetDlgItem(IDC_V_NUMBER)->m_hWnd);
    EXPECT_EQ(focus->role(), QAccessible::EditableText);
}

TEST_F(PropertyViewTest, ARefusedKeySwitchIsStillConsumed) {
    CreateView();
    AddTwo();
    m_first.GetDlgItem(IDC_V_NUMBER)->SetFocus();
    m_first.BreakNumber();
    // The focus starts on the other box, so finding it on the number box afterwards shows that the
    // refused exchange moved it there.
    m_first.GetDlgItem(IDC_V_TEXT)->SetFocus();
    PressKey(Qt::Key_Tab, Qt::ControlModifier);
    ExpectActive(0);
    // The data exchange put the focus on the bad box; the key did not move it on from there.
    EXPECT_EQ(FocusedControlId(), IDC_V_NUMBER);
}

TEST_F(PropertyViewTest, WithoutTabsThePageKeysAreNotConsumed) {
    CreateView();
    // The message is built by hand and given straight to the view, so the return value shows
    // whether it consumed the key. MSG has no field for Ctrl, which is why the modifier state is
    // set separately.
    MSG msg{m_view.m_hWnd, WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
    CPlatformApp::SetCurrentModifiers(Qt::ControlModifier);
    EXPECT_FALSE(m_view.PreTranslateMessage(&msg));
    AddTwo();
    EXPECT_TRUE(m_view.PreTranslateMessage(&msg));
    // Takes Ctrl away for the last check and also keeps the setting from reaching later tests.
    CPlatformApp::SetCurrentModifiers(Qt::NoModifier);
    EXPECT_FALSE(m_view.PreTranslateMessage(&msg)) << "Tab without Ctrl is the page's";
}

TEST_F(PropertyViewTest, FitModeGivesAViewSmallerThanThePageScrollBars) {
    CCountingPage large(IDD_VIEWTEST_LARGE);
    CreateView(900, 700);
    ASSERT_TRUE(m_view.AddPage(&large));
    PumpPending();
    // The room the page needs: its size plus 4 pixels each way, which AdjustRect with TRUE then
    // enlarges from a display area to the whole tab control, tabs included.
    CRect need(0, 0, large.m_sizePage.cx + 4, large.m_sizePage.cy + 4);
    m_view.m_wndTab.AdjustRect(TRUE, need);

    // One size that holds the page, one too small both ways and one too small in each single
    // direction. At 900 by 150 the vertical bar takes some width, but enough is left that no
    // horizontal bar follows.
    const struct {
        int cx, cy;
        bool horz, vert;
    } sizes[] = {{900, 700, false, false},
                 {200, 150, true, true},
                 {900, 150, false, true},
                 {200, 700, true, false}};
    for (const auto& s : sizes) {
        Resize(s.cx, s.cy);
        SCOPED_TRACE(testing::Message() << s.cx << "x" << s.cy);
        EXPECT_EQ(m_view.IsHorzBarShown(), s.horz);
        EXPECT_EQ(m_view.IsVertBarShown(), s.vert);
        // At least, not equal: in a view bigger than the page the scroll size may follow the
        // client area instead.
        EXPECT_GE(m_view.GetTotalSize().cx, need.Width());
        // The extra 4 pixels are the strip above the tab control, which scrolls with it.
        EXPECT_GE(m_view.GetTotalSize().cy, need.Height() + 4);
        CRect client;
        m_view.GetClientRect(client);
        CRect tab;
        m_view.m_wndTab.GetWindowRect(tab);
        EXPECT_GE(tab.Width(), client.Width()) << "the tab control covers the client area";
        // The whole page lies inside the tab control's display area.
        CRect display(0, 0, tab.Width(), tab.Height());
        // With FALSE the conversion goes the other way, from the tab control's rectangle to its
        // display area. The rectangle starts at 0,0, so the result is in the same coordinates as
        // the page's geometry, which is relative to its parent.
        m_view.m_wndTab.AdjustRect(FALSE, display);
        const QRect page = large.m_hWnd->geometry();
        EXPECT_GE(page.left(), display.left);
        EXPECT_GE(page.top(), display.top);
        EXPECT_LE(page.left() + page.width(), display.right);
        EXPECT_LE(page.top() + page.height(), display.bottom + 4);
    }
}

TEST_F(PropertyViewTest, ScrollingMovesTheTabControlAndResizingKeepsThePosition) {
    CCountingPage large(IDD_VIEWTEST_LARGE);
    CreateView(200, 150);
    ASSERT_TRUE(m_view.AddPage(&large));
    Resize(200, 150);
    // The position with nothing scrolled. Later positions are compared with it, since scrolling by
    // 30,20 moves the tab control left by 30 and up by 20.
    const QPoint before = m_view.m_wndTab.m_hWnd->pos();
    m_view.ScrollToPosition(CPoint(30, 20));
    EXPECT_EQ(m_view.GetScrollPosition(), CPoint(30, 20));
    EXPECT_EQ(m_view.m_wndTab.m_hWnd->pos(), before - QPoint(30, 20));
    // Still too small for the page in both directions, so the position 30,20 remains within the
    // scroll range and has no reason to change.
    Resize(210, 160);
    EXPECT_EQ(m_view.GetScrollPosition(), CPoint(30, 20)) << "a resize keeps the scroll position";
    EXPECT_EQ(m_view.m_wndTab.m_hWnd->pos(), before - QPoint(30, 20));
    m_view.SetActivePage(0); // the active page: nothing happens
    m_view.ScrollToPosition(CPoint(100000, 100000));
    CRect client;
    m_view.GetClientRect(client);
    // The furthest position is the scroll size less the client size; there the far corner of the
    // content meets the far corner of the client area.
    EXPECT_EQ(m_view.GetScrollPosition(), CPoint(m_view.GetTotalSize().cx - client.Width(),
                                                 m_view.GetTotalSize().cy - client.Height()))
        << "the position stays inside the range";
}

TEST_F(PropertyViewTest, ErasingPaintsOnlyTheStripAboveTheTabs) {
    CreateView(300, 200);
    AddTwo();
    QImage image(300, 200, QImage::Format_RGB32);
    const QColor sentinel(1, 2, 3);
    // Fills the image with a colour that marks untouched pixels, so any painting below the strip
    // would show.
    image.fill(sentinel);
    {
        // The block ends the painter before the image is read, as QImage should not be inspected
        // while a painter is still active on it.
        QPainter painter(&image);
        CDC dc(&painter);
        // The message carries a pointer to the CDC itself, and the answer TRUE says that the view
        // has dealt with the background.
        EXPECT_EQ(m_view.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc)), TRUE);
    }
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const QColor faceColor(GetRValue(face), GetGValue(face), GetBValue(face));
    // Rows 0 and 3 are the first and last of the 4-pixel strip; rows 4 and 199 below are the first
    // and last of the rest.
    for (int y : {0, 3})
        EXPECT_EQ(image.pixelColor(150, y), faceColor) << y;
    for (int y : {4, 100, 199})
        EXPECT_EQ(image.pixelColor(150, y), sentinel) << y;
}

TEST_F(PropertyViewTest, InitialUpdateAndUpdateReachEveryPageInTabOrder) {
    CreateView();
    std::vector<CPropertyViewPage*> order;
    // Both pages write to one list, so it shows the order between them. Each page appearing once
    // also shows that adding a page does not run its initial update.
    m_first.m_order = &order;
    m_second.m_order = &order;
    AddTwo();
    m_view.OnInitialUpdate();
    EXPECT_EQ(order, (std::vector<CPropertyViewPage*>{&m_first, &m_second}));
    EXPECT_EQ(m_first.m_nUpdates, 1) << "the base initial update calls OnUpdate";
    // Sender and hint have to arrive unchanged: the pages must see the view itself and the 7, not
    // values of their own.
    m_view.OnUpdate(&m_view, 7, nullptr);
    for (CCountingPage* p : {&m_first, &m_second}) {
        EXPECT_EQ(p->m_lastUpdate, std::make_pair(static_cast<CView*>(&m_view), LPARAM{7}));
    }
}

TEST_F(PropertyViewTest, ModifiedGoesToTheDocumentAndFocusToTheActivePage) {
    CTestDoc doc;
    doc.AddView(&m_view);
    CreateView();
    AddTwo();
    // The second page is hidden at this point, so a page need not be the active one for its change
    // to reach the document.
    m_second.SetModified(TRUE);
    EXPECT_TRUE(doc.IsModified());
    m_first.SetModified(FALSE);
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(m_view.SetActivePage(1));
    m_view.m_hWnd->setFocus();
    PumpPending();
    CWnd* focus = CWnd::GetFocus();
    // Either the page or a control inside it may end up with the focus; what matters is that the
    // view does not keep it.
    EXPECT_TRUE(focus == &m_second || m_second.IsChild(focus))
        << "the view hands the focus to its page";
    // The document is a local and is destroyed before the fixture's view, so the two are separated
    // while both still exist.
    doc.RemoveView(&m_view);
}

TEST_F(PropertyViewTest, NoActiveIndexOnceTheWindowsAreGone) {
    CreateView();
    AddTwo();
    // Page 1 is made active first, so that the -1 below cannot be mistaken for an index that had
    // merely stayed at 0.
    ASSERT_TRUE(m_view.SetActivePage(1));
    m_view.DestroyWindow();
    EXPECT_EQ(m_view.GetActiveIndex(), -1);
    EXPECT_EQ(m_first.m_hWnd, nullptr) << "the pages go with the tab control";
    EXPECT_EQ(m_view.GetPage(0), nullptr);
}

} // namespace
