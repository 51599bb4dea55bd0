// The page base: caption, size, keys left to the view, activation and the modified flag.
#include <QWidget>

#include "UiFixture.h"
#include "container/PropertyView.h"
#include "container/PropertyViewPage.h"
#include "platform/core/Resources.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/window/PlatformApp.h"

namespace {

constexpr int IDD_PAGETEST = 9200;
constexpr int IDC_P_NUMBER = 9201;
constexpr int IDC_P_TEXT = 9202;
constexpr UINT IDS_P_CAPTION = 9203;

// Both fields are tab stops, and their order here is the Tab order: from the number to the text.
constexpr DlgItemTemplate kItems[] = {
    {IDC_P_NUMBER, "EDIT", "", 4, 4, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
     0},
    {IDC_P_TEXT, "EDIT", "", 50, 4, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
     0},
};
// As the program's pages: a child with a caption, created hidden and disabled.
constexpr DialogTemplate kTemplate = {IDD_PAGETEST, 0x48C00040,     0,        0,  0,      120,
                                      40,           "Page caption", "System", 10, kItems, 2};
constexpr StringResource kStrings[] = {{IDS_P_CAPTION, "Loaded caption"}};

// A page with one number and one text, whose exchange fails when the number field holds something
// else; the activation test relies on that.
class CTestPage : public CPropertyViewPage {
public:
    explicit CTestPage(UINT caption = 0) : CPropertyViewPage(IDD_PAGETEST, caption) {}
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_P_NUMBER, m_nNumber);
        DDX_Text(pDX, IDC_P_TEXT, m_text);
    }
    void OnUpdate(CView*, LPARAM, CObject*) override { ++m_nUpdates; }
    int m_nNumber = 5;
    CString m_text = "t";
    int m_nUpdates = 0;
};

// The modifiers GetAsyncKeyState reports, for a call made outside real input.
struct ScopedModifiers {
    // The key test calls PreTranslateMessage directly, with no key event behind it, so the
    // modifier state has to be set by hand. The destructor sets no modifiers rather than the
    // earlier ones.
    explicit ScopedModifiers(Qt::KeyboardModifiers m) { CPlatformApp::SetCurrentModifiers(m); }
    ~ScopedModifiers() { CPlatformApp::SetCurrentModifiers(Qt::NoModifier); }
};

// Keeps the values in the order the page passes them and does not call the base.
class CRecordingView : public CPropertyView {
public:
    void SetModified(BOOL b) override { m_calls.push_back(b); }
    std::vector<BOOL> m_calls;
};

class PropertyViewPageTest : public UiTest {
protected:
    void SetUp() override {
        static const DialogTemplate* const table[] = {&kTemplate};
        RegisterDialogTemplates(table, 1);
        RegisterStringResources(kStrings, 1);
    }
    void CreateShown(CTestPage& page) {
        ASSERT_TRUE(page.Create(IDD_PAGETEST, &m_top));
        // The first style is removed and the second added. A disabled or hidden page could not
        // give its fields the focus the key tests need.
        page.ModifyStyle(WS_DISABLED, WS_VISIBLE); // what the view does for the active page
        ShowAndActivate(&m_top);
    }
    // Parent of the created pages; as a fixture member it outlives them, since they are locals of
    // the test body.
    CHostWindow m_top;
};

TEST_F(PropertyViewPageTest, CreationDropsTheCaptionAndRecordsTheSize) {
    CTestPage page;
    CreateShown(page);
    EXPECT_EQ(page.GetStyle() & (WS_CAPTION | WS_SYSMENU), 0u);
    CString text;
    page.GetWindowText(text);
    EXPECT_EQ(text, "Page caption");
    // The window as created had the caption and border around the client area; the page's
    // size is what is left of it.
    EXPECT_EQ(page.m_sizePage, CSize(page.m_hWnd->width(), page.m_hWnd->height()));
    EXPECT_EQ(page.m_pView, nullptr);
}

TEST_F(PropertyViewPageTest, ACaptionStringReplacesTheTemplateCaption) {
    CTestPage page(IDS_P_CAPTION);
    CreateShown(page);
    CString text;
    page.GetWindowText(text);
    EXPECT_EQ(text, "Loaded caption");
    CTestPage missing(9999); // no such string: the template's caption stays
    ASSERT_TRUE(missing.Create(IDD_PAGETEST, &m_top));
    missing.GetWindowText(text);
    EXPECT_EQ(text, "Page caption");
}

TEST_F(PropertyViewPageTest, CtrlWithPageKeysIsLeftToTheViewAndTabStillMovesTheFocus) {
    CTestPage page;
    CreateShown(page);
    // FALSE means the page did not take the key and leaves it to the view. Tab is in twice because
    // Ctrl decides: FALSE with it, TRUE without.
    const struct {
        UINT vk;
        bool ctrl;
        BOOL handled;
    } cases[] = {{VK_TAB, true, FALSE},   {VK_PRIOR, true, FALSE}, {VK_NEXT, true, FALSE},
                 {VK_F4, true, FALSE},    {VK_F6, true, FALSE},    {VK_TAB, false, TRUE},
                 {VK_ESCAPE, false, TRUE}};
    page.GetDlgItem(IDC_P_NUMBER)->SetFocus();
    for (const auto& c : cases) {
        ScopedModifiers mods(c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        MSG msg{page.GetDlgItem(IDC_P_NUMBER)->m_hWnd, WM_KEYDOWN, c.vk, 1, 0, {0, 0}};
        EXPECT_EQ(page.PreTranslateMessage(&msg), c.handled) << c.vk << " ctrl " << c.ctrl;
    }
    // The plain Tab in the loop may have moved the focus, so it is put back before keys are
    // pressed.
    page.GetDlgItem(IDC_P_NUMBER)->SetFocus();
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(FocusedControlId(), IDC_P_TEXT);
    PressKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(FocusedControlId(), IDC_P_TEXT) << "Ctrl+Tab is not the page's";
}

// In an ordinary dialog these keys lead to OnOK and OnCancel, which close it; a page must stay
// open with its focus unmoved.
TEST_F(PropertyViewPageTest, EnterAndEscapeChangeNothing) {
    CTestPage page;
    CreateShown(page);
    page.GetDlgItem(IDC_P_TEXT)->SetFocus();
    PressKey(Qt::Key_Return);
    PressKey(Qt::Key_Escape);
    EXPECT_TRUE(page.m_hWnd->isVisible());
    EXPECT_EQ(FocusedControlId(), IDC_P_TEXT);
}

TEST_F(PropertyViewPageTest, ActivationExchangesDataExceptTheFirstTime) {
    CTestPage page;
    CreateShown(page);
    page.OnInitialUpdate();
    EXPECT_EQ(page.m_nUpdates, 1);
    EXPECT_EQ(WindowText(&page, IDC_P_NUMBER), "5");

    // Only the member changes here, so the control tells whether an exchange ran. The first
    // OnSetActive finds the flag set, clears it and leaves 5; the second writes 6.
    page.m_nNumber = 6;
    page.m_bFirstSetActive = TRUE;
    EXPECT_TRUE(page.OnSetActive());
    EXPECT_FALSE(page.m_bFirstSetActive);
    EXPECT_EQ(WindowText(&page, IDC_P_NUMBER), "5") << "the first activation leaves the controls";
    EXPECT_TRUE(page.OnSetActive());
    EXPECT_EQ(WindowText(&page, IDC_P_NUMBER), "6");

    // Leaving reads the controls into the members: 6 parses, the text set next does not, so
    // leaving and applying are then both refused. The two box texts match these two refusals.
    EXPECT_TRUE(page.OnKillActive());
    page.GetDlgItem(IDC_P_NUMBER)->SetWindowText("not a number");
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_FALSE(page.OnApply());
    EXPECT_EQ(m_boxes.Texts().size(), 2u);
}

TEST_F(PropertyViewPageTest, ModifiedGoesToTheViewWhenThereIsOne) {
    CTestPage page;
    // There is no view and no window yet, so the flag has to work on the page alone.
    page.SetModified(TRUE);
    EXPECT_TRUE(page.IsModified());
    CRecordingView view;
    page.m_pView = &view;
    page.SetModified(FALSE);
    EXPECT_FALSE(page.IsModified());
    // The earlier TRUE came before the view was attached and is not passed on later, hence one
    // entry.
    EXPECT_EQ(view.m_calls, std::vector<BOOL>{FALSE});
    EXPECT_EQ(page.GetView(), &view);
}

} // namespace
