// Dialogs made from templates: placement in dialog units, the initial exchange, and the
// keyboard interface of a dialog.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <utility>
#include <vector>

#include "TestDialog.h"
#include "UiFixture.h"

// Routes a click on IDC_T_BUTTON to CTestDialog::OnGo and tests dialogs built from the IDD_TEST
// template. The DialogTest fixture creates a modeless dialog on an activated host window; the
// tests then press keys, click or send messages, and read back geometry, focus, check states and
// the dialog's counters. Expected positions and child order come from the template items in
// kTestItems. CModalTest covers the modal path, where DoModal returns only once the dialog has
// ended.
BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
ON_BN_CLICKED(IDC_T_BUTTON, &CTestDialog::OnGo)
END_MESSAGE_MAP()

namespace {

class DialogTest : public UiTest {
protected:
    void SetUp() override {
        RegisterTestDialog();
        ASSERT_TRUE(m_dlg.Create(IDD_TEST, &m_host));
        // Qt gives a widget the keyboard focus only while its window is active, and the tests of
        // Tab, arrows and Enter depend on that focus.
        ShowAndActivate(&m_host);
    }
    CHostWindow m_host;
    CTestDialog m_dlg;
};

TEST(MulDivTest, RoundsHalvesAwayFromZero) {
    // 10 * 7 / 4 = 17.5 becomes 18 and -6 / 4 = -1.5 becomes -2, while 9 / 8 = 1.125 goes down to
    // 1. A divisor of 0 gives -1.
    struct Case {
        int a, b, c, expected;
    } cases[] = {{10, 7, 4, 18}, {2, 7, 4, 4}, {1, 6, 4, 2},
                 {-1, 6, 4, -2}, {3, 3, 8, 1}, {5, 1, 0, -1}};
    for (const Case& k : cases)
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
}

TEST_F(DialogTest, ControlsArePlacedInDialogUnitsOfTheFont) {
    const CSize base = m_dlg.GetBaseUnits();
    // The expected rectangles below are computed from these same units, so units that are far too
    // small would go unnoticed without the two bounds.
    EXPECT_GT(base.cx, 3);
    EXPECT_GT(base.cy, 8);
    for (const DlgItemTemplate& item : kTestItems) {
        CRect expected(item.x, item.y, item.x + item.cx, item.y + item.cy);
        m_dlg.MapDialogRect(expected);
        const QRect g = ControlWidget(&m_dlg, item.id)->geometry();
        // Built from position plus size because QRect::right() is x + width - 1, whereas the right
        // and bottom of a CRect lie just outside the area.
        EXPECT_EQ(CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height()), expected) << item.id;
    }
    const QSize client = m_dlg.m_hWnd->size();
    // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
    // base height. With base units of 6 by 13 the client area would be 315 wide and 130 * 13 / 8 =
    // 211.25, so 211 high.
    EXPECT_EQ(client.width(), MulDiv(210, base.cx, 4));
    EXPECT_EQ(client.height(), MulDiv(130, base.cy, 8));
}

// The dialog font follows the desktop's font size; at the usual 9 points it is the Windows
// size of the face at 96 dpi, and the dialog's layout grows with its font.
TEST_F(DialogTest, TheDialogFontFollowsTheDesktopFontSize) {
    const QFont desktop = QApplication::font();
    // 10 points at 96 dpi are 13.33 pixels, scaled by the desktop size over 9: 13.33 at 9 points,
    // 20 at 13.5, 26.67 at 18 and 8.89 at 6. Rounding has to come last: 13 doubled would give 26
    // and not 27.
    const struct {
        double desktopPoints;
        int pixels; // of a 10-point dialog font
    } cases[] = {{9, 13}, {13.5, 20}, {18, 27}, {6, 9}};
    // Measured on the fixture's dialog, made before the font is changed. The 9-point row expects
    // the same units, so the desktop font has to start out equivalent to 9 points.
    const CSize usual = m_dlg.GetBaseUnits();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktopPoints);
        QFont f = desktop;
        f.setPointSizeF(c.desktopPoints);
        QApplication::setFont(f);
        CTestDialog dlg;
        ASSERT_TRUE(dlg.Create(IDD_TEST, &m_host));
        EXPECT_EQ(dlg.GetDlgItem(IDC_T_TEXT)->GetFont()->GetQFont()->pixelSize(), c.pixels);
        EXPECT_EQ(dlg.m_hWnd->font().pixelSize(), c.pixels);
        if (c.desktopPoints > 9) {
            EXPECT_GT(dlg.GetBaseUnits().cy, usual.cy);
        }
        if (c.desktopPoints == 9) {
            EXPECT_EQ(dlg.GetBaseUnits(), usual);
        }
    }
    // The application font is shared by the whole process; later tests would otherwise lay out
    // their dialogs at 6 points, the last row.
    QApplication::setFont(desktop);
}

TEST_F(DialogTest, TemplateStylesAndTextsAreHonoured) {
    EXPECT_FALSE(ControlWidget(&m_dlg, IDC_T_DISABLED)->isEnabled());
    EXPECT_TRUE(ControlWidget(&m_dlg, IDC_T_BUTTON)->isEnabled());
    EXPECT_TRUE(m_dlg.m_hWnd->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(ControlWidget(&m_dlg, IDC_T_LABEL))->text(), QString("A & B"));
    EXPECT_EQ(WindowText(&m_dlg, IDC_T_LABEL), "A && B"); // the window text keeps its marks
}

TEST_F(DialogTest, InitialisationWritesTheFieldsToTheControls) {
    // Nothing here calls UpdateData, so the values must have reached the controls while the dialog
    // was being created.
    EXPECT_EQ(WindowText(&m_dlg, IDC_T_NUMBER), "7");
    EXPECT_EQ(WindowText(&m_dlg, IDC_T_UNSIGNED), "8");
    EXPECT_EQ(WindowText(&m_dlg, IDC_T_TEXT), "hello");
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_T_RADIO_A)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_T_RADIO_B)->SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_T_CHECK)->SendMessage(BM_GETCHECK), BST_CHECKED);
}

TEST_F(DialogTest, TabFollowsTemplateOrderOverEnabledTabStops) {
    m_dlg.GetDlgItem(IDC_T_NUMBER)->SetFocus();
    // Seven Tabs go once round and end at the starting control. IDC_T_RADIO_B and IDC_T_DISABLED
    // get no turn.
    const int forward[] = {IDC_T_UNSIGNED, IDC_T_TEXT,    IDC_T_CHECK, IDC_T_BUTTON,
                           IDC_T_LOG,      IDC_T_RADIO_A, IDC_T_NUMBER};
    for (int id : forward) {
        PressKey(Qt::Key_Tab);
        EXPECT_EQ(FocusedControlId(), id);
    }
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with a modifier.
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedControlId(), IDC_T_RADIO_A);
}

// A group of radio buttons is one Tab stop, at its checked button, or at its first button that
// can take the focus while none is checked; keys come as the window system delivers them.
TEST_F(DialogTest, TabReachesTheCheckedRadioButtonOfAGroup) {
    const struct {
        const char* name;
        int radio;    // the field DDX_Radio writes: -1 checks no button
        int disabled; // a button of the group that is disabled, or 0
        int expectedStop;
    } cases[] = {
        {"the first checked", 0, 0, IDC_T_RADIO_A},
        {"the second checked", 1, 0, IDC_T_RADIO_B},
        {"none checked", -1, 0, IDC_T_RADIO_A},
        {"none checked, the first disabled", -1, IDC_T_RADIO_A, IDC_T_RADIO_B},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dlg.m_nRadio = c.radio;
        m_dlg.UpdateData(FALSE);
        for (int id : {IDC_T_RADIO_A, IDC_T_RADIO_B})
            m_dlg.GetDlgItem(id)->EnableWindow(id != c.disabled);
        m_dlg.GetDlgItem(IDC_T_LOG)->SetFocus();
        SystemKey(Qt::Key_Tab);
        EXPECT_EQ(FocusedControlId(), c.expectedStop);
        SystemKey(Qt::Key_Tab);
        EXPECT_EQ(FocusedControlId(), IDC_T_NUMBER) << "the other button is no stop";
        SystemKey(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(FocusedControlId(), c.expectedStop);
        SystemKey(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(FocusedControlId(), IDC_T_LOG);
    }
    for (int id : {IDC_T_RADIO_A, IDC_T_RADIO_B})
        m_dlg.GetDlgItem(id)->EnableWindow(TRUE);
}

// A box that loses the focus keeps its selection, with the caret at the same end of it, and
// has it again when the focus comes back: here as a page's does when the page is hidden and
// shown again and the dialog hands the focus back to its last control.
TEST_F(DialogTest, ABoxKeepsItsSelectionWhileTheFocusIsAwayAndWhenItComesBack) {
    CWnd* box = m_dlg.GetDlgItem(IDC_T_TEXT);
    box->SetFocus();
    SystemKey(Qt::Key_End);
    SystemKey(Qt::Key_Left);
    SystemKey(Qt::Key_Left);
    SystemKey(Qt::Key_Left, Qt::ShiftModifier);
    SystemKey(Qt::Key_Left, Qt::ShiftModifier); // "hello", "el" selected, the caret before it
    const auto selection = [box] {
        DWORD start = 99, end = 99;
        box->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
        return std::pair<DWORD, DWORD>(start, end);
    };
    ASSERT_EQ(selection(), std::make_pair(DWORD{1}, DWORD{3}));
    CTestDialog other; // the page shown in its place takes the focus
    ASSERT_TRUE(other.Create(IDD_TEST, &m_host));
    m_dlg.ShowWindow(SW_HIDE);
    other.SetFocus();
    ASSERT_TRUE(other.IsChild(CWnd::GetFocus()));
    EXPECT_EQ(selection(), std::make_pair(DWORD{1}, DWORD{3})) << "while the focus is away";
    other.ShowWindow(SW_HIDE);
    m_dlg.ShowWindow(SW_SHOW);
    m_dlg.SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), box);
    EXPECT_EQ(selection(), std::make_pair(DWORD{1}, DWORD{3}));
    SystemKey(Qt::Key_Left, Qt::ShiftModifier); // the caret is still at the selection's start
    EXPECT_EQ(selection(), std::make_pair(DWORD{0}, DWORD{3}));
    SystemType("X");
    EXPECT_EQ(WindowText(&m_dlg, IDC_T_TEXT), "Xlo");
}

TEST_F(DialogTest, RaisingAControlChangesNeitherTabOrderNorTheOrderOfChildren) {
    m_dlg.GetDlgItem(IDC_T_NUMBER)->BringWindowToTop(); // Qt now stacks it last
    std::vector<int> ids;
    // Raising a QWidget moves it to the end of its parent's child list, so an order taken from
    // that list would now have IDC_T_NUMBER last.
    for (CWnd* c : m_dlg.GetChildWindows())
        ids.push_back(c->GetDlgCtrlID());
    std::vector<int> expected;
    for (const DlgItemTemplate& item : kTestItems)
        expected.push_back(item.id);
    EXPECT_EQ(ids, expected);
    m_dlg.GetDlgItem(IDC_T_RADIO_B)->SetFocus();
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(FocusedControlId(), IDC_T_NUMBER);
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(FocusedControlId(), IDC_T_UNSIGNED);
}

TEST_F(DialogTest, ArrowsMoveWithinARadioGroupAndSelect) {
    m_dlg.GetDlgItem(IDC_T_RADIO_A)->SetFocus();
    PressKey(Qt::Key_Right);
    EXPECT_EQ(FocusedControlId(), IDC_T_RADIO_B);
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_T_RADIO_B)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_T_RADIO_A)->SendMessage(BM_GETCHECK), BST_UNCHECKED);
    PressKey(Qt::Key_Down); // wraps around inside the group
    EXPECT_EQ(FocusedControlId(), IDC_T_RADIO_A);
}

TEST_F(DialogTest, EnterIsOkEscapeIsCancelAndEnterOnAButtonClicksIt) {
    m_dlg.GetDlgItem(IDC_T_TEXT)->SetFocus();
    PressKey(Qt::Key_Return);
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(m_dlg.m_nOk, 1);
    EXPECT_EQ(m_dlg.m_nCancel, 1);
    m_dlg.GetDlgItem(IDC_T_BUTTON)->SetFocus();
    PressKey(Qt::Key_Return);
    EXPECT_EQ(m_dlg.m_nClicks, 1);
    // Still 1: with a button focused, Enter clicks that button and does not count as OK as well.
    EXPECT_EQ(m_dlg.m_nOk, 1);
}

TEST_F(DialogTest, ClicksReachTheMessageTableAndDisabledButtonsTakeNone) {
    ClickControl(&m_dlg, IDC_T_BUTTON);
    ClickControl(&m_dlg, IDC_T_DISABLED);
    EXPECT_EQ(m_dlg.m_nClicks, 1);
}

TEST_F(DialogTest, AutomaticRadioButtonClickUnchecksTheRestOfItsGroup) {
    ClickControl(&m_dlg, IDC_T_RADIO_B);
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_T_RADIO_A)->SendMessage(BM_GETCHECK), BST_UNCHECKED);
    ASSERT_TRUE(m_dlg.UpdateData(TRUE));
    // The field holds the place of the checked button in its group, counted from 0, so the second
    // button gives 1.
    EXPECT_EQ(m_dlg.m_nRadio, 1);
}

// A modal dialog that ends itself from its initialisation or by a command.
class CModalTest : public CDialog {
public:
    explicit CModalTest(int endWith) : CDialog(IDD_TEST), m_endWith(endWith) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (m_endWith >= 0)
            EndDialog(m_endWith);
        return TRUE;
    }
    // The result to end with during initialisation; a negative value leaves the dialog open until
    // a command ends it.
    int m_endWith;
};

TEST_F(DialogTest, ModalDialogReturnsWhatEndDialogWasGiven) {
    CModalTest ended(42);
    EXPECT_EQ(ended.DoModal(), 42);
    EXPECT_EQ(ended.m_hWnd, nullptr);

    CModalTest byKey(-1);
    // DoModal blocks, so the key has to come from inside its event loop: the timer is set
    // beforehand and fires once that loop runs. It then waits until Qt names the dialog as the
    // active modal widget.
    QTimer::singleShot(0, [] {
        PumpUntil([] { return QApplication::activeModalWidget() != nullptr; }, 2000);
        QWidget* modal = QApplication::activeModalWidget();
        modal->activateWindow();
        QApplication::setActiveWindow(modal);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : modal,
                        Qt::Key_Escape);
    });
    EXPECT_EQ(byKey.DoModal(), IDCANCEL);
}

} // namespace
