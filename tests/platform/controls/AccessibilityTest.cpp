// What assistive technology sees of a dialog's controls and what its actions do: roles and
// names as the controls show them, and actions with the effect of the matching click.
#include <QAccessible>
#include <QWidget>
#include <vector>

#include "UiFixture.h"
#include "platform/core/Resources.h"
#include "platform/dialogs/Dialog.h"
#include "platform/window/MessageMap.h"

namespace {

enum : int {
    IDD_A11Y = 9100,
    IDC_A_RADIO_A = 9101,
    IDC_A_RADIO_B = 9102,
    IDC_A_CHECK = 9103,
    IDC_A_PUSH = 9104,
    IDC_A_OFF = 9105,
    IDC_A_HOST = 9106,
    IDC_A_NAMED = 9107,
    IDC_A_UNLABELLED = 9108,
    IDC_A_PLAIN_RADIO = 9109,
};

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;

// The order of the rows is part of the tests. "&Host:" stands directly before the edit it names,
// and the "Next" button stands directly before IDC_A_UNLABELLED so that no label precedes that
// edit. WS_GROUP on the check box ends the group of the two radio buttons, and the plain radio
// button starts a group of its own, so a click on it cannot uncheck Client or Server.
constexpr DlgItemTemplate kItems[] = {
    {IDC_A_RADIO_A, "BUTTON", "&Client", 4, 4, 40, 10,
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0},
    {IDC_A_RADIO_B, "BUTTON", "&Server", 50, 4, 40, 10, BS_AUTORADIOBUTTON | WS_VISIBLE, 0},
    {IDC_A_CHECK, "BUTTON", "He&x", 4, 18, 40, 10,
     BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0},
    {IDC_A_PUSH, "BUTTON", "&Go", 50, 18, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0},
    {IDC_A_OFF, "BUTTON", "Off", 96, 18, 40, 14,
     BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 0},
    {-1, "STATIC", "&Host:", 4, 36, 30, 8, SS_LEFT | WS_GROUP | WS_VISIBLE, 0},
    {IDC_A_HOST, "EDIT", "", 40, 34, 60, 12, kEdit, 0},
    {IDC_A_NAMED, "EDIT", "", 40, 50, 60, 12, kEdit, 0, "Own name"},
    {IDC_A_PUSH + 100, "BUTTON", "Next", 4, 66, 30, 14, BS_PUSHBUTTON | WS_VISIBLE, 0},
    {IDC_A_UNLABELLED, "EDIT", "", 40, 66, 60, 12, kEdit, 0},
    {IDC_A_PLAIN_RADIO, "BUTTON", "Plain", 4, 84, 40, 10,
     BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0},
};

constexpr DialogTemplate kTemplate = {
    IDD_A11Y, WS_CHILD | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 160, 100, "A11y", "System", 10,
    kItems,   static_cast<int>(std::size(kItems))};

// Records the id of each click handled, in order, rather than a count: a click notified twice, or
// one that also notified for another button, shows up as an extra entry.
class CClickDialog : public CDialog {
public:
    CClickDialog() : CDialog(IDD_A11Y) {}
    void OnRadioA() { m_clicks.push_back(IDC_A_RADIO_A); }
    void OnRadioB() { m_clicks.push_back(IDC_A_RADIO_B); }
    void OnCheck() { m_clicks.push_back(IDC_A_CHECK); }
    void OnPush() { m_clicks.push_back(IDC_A_PUSH); }
    void OnPlain() { m_clicks.push_back(IDC_A_PLAIN_RADIO); }
    std::vector<int> m_clicks;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClickDialog, CDialog)
ON_BN_CLICKED(IDC_A_RADIO_A, &CClickDialog::OnRadioA)
ON_BN_CLICKED(IDC_A_RADIO_B, &CClickDialog::OnRadioB)
ON_BN_CLICKED(IDC_A_CHECK, &CClickDialog::OnCheck)
ON_BN_CLICKED(IDC_A_PUSH, &CClickDialog::OnPush)
ON_BN_CLICKED(IDC_A_PLAIN_RADIO, &CClickDialog::OnPlain)
END_MESSAGE_MAP()

class AccessibilityTest : public UiTest {
protected:
    // The template is registered before Create looks it up by id, and the host is shown only once
    // the dialog is in it. A failed ASSERT here makes the test body be skipped, so the tests can
    // rely on the dialog being there.
    void SetUp() override {
        static const DialogTemplate* const table[] = {&kTemplate};
        RegisterDialogTemplates(table, 1);
        ASSERT_TRUE(m_dlg.Create(IDD_A11Y, &m_host));
        ShowAndActivate(&m_host);
    }
    // Gives null when the control has no widget. The interface belongs to Qt's accessibility
    // cache, so the tests never delete it.
    QAccessibleInterface* Of(int id) {
        QWidget* w = ControlWidget(&m_dlg, id);
        return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }
    int Check(int id) { return static_cast<int>(m_dlg.GetDlgItem(id)->SendMessage(BM_GETCHECK)); }

    CHostWindow m_host;
    CClickDialog m_dlg;
};

TEST_F(AccessibilityTest, ButtonsHaveTheRoleAndNameOfTheControl) {
    // Names are expected without the mnemonic mark: "He&x" in the template is read out as "Hex".
    // The plain radio button has the same role as the automatic ones, although its style differs.
    const struct {
        int id;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        {IDC_A_RADIO_A, QAccessible::RadioButton, "Client"},
        {IDC_A_RADIO_B, QAccessible::RadioButton, "Server"},
        {IDC_A_PLAIN_RADIO, QAccessible::RadioButton, "Plain"},
        {IDC_A_CHECK, QAccessible::CheckBox, "Hex"},
        {IDC_A_PUSH, QAccessible::Button, "Go"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* a = Of(c.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->text(QAccessible::Name), QString(c.name));
    }
    // The check is set by message, not by a click, to show that the accessible state follows the
    // control however it was changed.
    m_dlg.GetDlgItem(IDC_A_CHECK)->SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_TRUE(Of(IDC_A_CHECK)->state().checkable);
    EXPECT_TRUE(Of(IDC_A_CHECK)->state().checked);
}

// Each action of a button is a click: the control's own state change, the group's
// unchecking and BN_CLICKED to the dialog, exactly as the mouse gives them.
TEST_F(AccessibilityTest, EveryButtonActionIsAClick) {
    // The rows run in sequence on one dialog, so each expects the state left by the rows before it
    // and they cannot be reordered freely. With Client checked at the start, toggling Server gives
    // 0, 1; toggling Client gives 1, 0 again; the check box goes to 1 by toggle and back to 0 by
    // press; the last two rows leave all three as they were.
    const struct {
        int id;
        QString action;
        std::vector<int> clicks;
        int radioA, radioB, check;
    } cases[] = {
        {IDC_A_RADIO_B, QAccessibleActionInterface::toggleAction(), {IDC_A_RADIO_B}, 0, 1, 0},
        {IDC_A_RADIO_A, QAccessibleActionInterface::toggleAction(), {IDC_A_RADIO_A}, 1, 0, 0},
        {IDC_A_CHECK, QAccessibleActionInterface::toggleAction(), {IDC_A_CHECK}, 1, 0, 1},
        {IDC_A_CHECK, QAccessibleActionInterface::pressAction(), {IDC_A_CHECK}, 1, 0, 0},
        {IDC_A_PUSH, QAccessibleActionInterface::pressAction(), {IDC_A_PUSH}, 1, 0, 0},
        {IDC_A_PLAIN_RADIO,
         QAccessibleActionInterface::toggleAction(),
         {IDC_A_PLAIN_RADIO},
         1,
         0,
         0},
    };
    // Gives the first row a checked button to uncheck; without it, radioA being 0 after the click
    // on Server would prove nothing.
    m_dlg.GetDlgItem(IDC_A_RADIO_A)->SendMessage(BM_SETCHECK, BST_CHECKED);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.action.toStdString());
        m_dlg.m_clicks.clear();
        QAccessibleActionInterface* actions = Of(c.id)->actionInterface();
        ASSERT_NE(actions, nullptr);
        // The action has to be offered by name as well as work, since a client picks from this
        // list.
        ASSERT_TRUE(actions->actionNames().contains(c.action));
        actions->doAction(c.action);
        // Lets whatever the action left in the event queue be handled before the clicks and states
        // are compared.
        PumpPending();
        EXPECT_EQ(m_dlg.m_clicks, c.clicks);
        EXPECT_EQ(Check(IDC_A_RADIO_A), c.radioA);
        EXPECT_EQ(Check(IDC_A_RADIO_B), c.radioB);
        EXPECT_EQ(Check(IDC_A_CHECK), c.check);
    }
    // BS_RADIOBUTTON, unlike BS_AUTORADIOBUTTON, does not check itself: the click is notified, but
    // the state stays 0 until the program sets it.
    EXPECT_EQ(Check(IDC_A_PLAIN_RADIO), 0) << "a plain radio button is set by the program";

    m_dlg.m_clicks.clear();
    QAccessibleActionInterface* off = Of(IDC_A_OFF)->actionInterface();
    // A disabled button does not list the press action. The test then asks for it all the same, as
    // a client may call it without reading the list.
    EXPECT_FALSE(off->actionNames().contains(QAccessibleActionInterface::pressAction()));
    off->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(m_dlg.m_clicks.empty()) << "a disabled button does nothing";
}

TEST_F(AccessibilityTest, AnEditIsNamedAfterTheLabelJustBeforeItUnlessItHasANameOfItsOwn) {
    // The name comes from the control's own name first, then from a label directly before it in
    // the template. IDC_A_NAMED follows another edit and still has its name, given by the last
    // field of its row.
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {IDC_A_HOST, "Host:"},     // the label's text without its mnemonic mark
        {IDC_A_NAMED, "Own name"}, // a name of its own
        {IDC_A_UNLABELLED, ""},    // a button comes just before it: no label
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Of(c.id)->role(), QAccessible::EditableText);
        EXPECT_EQ(Of(c.id)->text(QAccessible::Name), QString(c.name));
    }
}

// A screen reader asks the window which control has the focus.
TEST_F(AccessibilityTest, TheFocusedControlIsTheWindowsAccessibleFocus) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_host.m_hWnd);
    ASSERT_NE(window, nullptr);
    // Focus starts on the check box and moves by a real Tab key, so the window has to report a
    // change made by the user. IDC_A_PUSH is the next tab stop in template order.
    m_dlg.GetDlgItem(IDC_A_CHECK)->SetFocus();
    PressKeyOnDesktop(Qt::Key_Tab);
    ASSERT_EQ(FocusedControlId(), IDC_A_PUSH);
    QAccessibleInterface* focus = window->focusChild();
    ASSERT_NE(focus, nullptr);
    // Comparing the object, not just the role or name, shows that the window leads to the very
    // control that has the focus.
    EXPECT_EQ(focus->object(), ControlWidget(&m_dlg, IDC_A_PUSH));
    EXPECT_TRUE(focus->state().focused);
}

} // namespace
