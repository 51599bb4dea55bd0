// The list box control: its messages, the keys and clicks that select in it with the
// notifications they send the dialog, and what assistive technology sees of it. Input goes
// through the window system's queue.
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <utility>
#include <vector>

#include "Pump.h"
#include "UiFixture.h"
#include "WindowSystemInput.h"
#include "platform/controls/ListBox.h"
#include "platform/core/Resources.h"
#include "platform/dialogs/Dialog.h"
#include "platform/window/MessageMap.h"

namespace {

enum : int {
    IDD_LIST = 9200,
    IDC_L_LIST = 9201,
    IDC_L_QUIET = 9202,
    IDC_L_AFTER = 9203,
};

// The order matters: the static text stands right before the first list, which is announced by
// that text, and the tab stops run list, quiet list, button. Only IDC_L_LIST has LBS_NOTIFY.
constexpr DlgItemTemplate kItems[] = {
    {-1, "STATIC", "&Names:", 4, 4, 60, 8, SS_LEFT | WS_VISIBLE, 0},
    {IDC_L_LIST, "LISTBOX", "", 4, 14, 100, 60,
     LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0},
    {IDC_L_QUIET, "LISTBOX", "", 110, 14, 60, 60, WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0},
    {IDC_L_AFTER, "BUTTON", "After", 4, 80, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0},
};

constexpr DialogTemplate kTemplate = {
    IDD_LIST, WS_CHILD | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 180, 100, "List", "System", 10,
    kItems,   static_cast<int>(std::size(kItems))};

// Records each notification with the selection the dialog reads when it comes.
class CListDialog : public CDialog {
public:
    CListDialog() : CDialog(IDD_LIST) {}
    // Reads the selection while the notification is being handled, so the recorded pair shows
    // whether the new index was already in place by then.
    void OnSelChange() { m_heard.emplace_back(LBN_SELCHANGE, m_list.GetCurSel()); }
    void OnDblClk() { m_heard.emplace_back(LBN_DBLCLK, m_list.GetCurSel()); }
    // Records -100, an index no list reports, so a notification from the quiet list can't pass for
    // one from m_list and breaks the comparison with an empty record.
    void OnQuiet() { m_heard.emplace_back(LBN_SELCHANGE, -100); }
    // m_list is attached here, during creation, so the fixture can use List() as soon as Create
    // has succeeded.
    BOOL OnInitDialog() override {
        m_list.SubclassDlgItem(IDC_L_LIST, this);
        return CDialog::OnInitDialog();
    }
    CListBox m_list;
    std::vector<std::pair<UINT, int>> m_heard;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CListDialog, CDialog)
ON_LBN_SELCHANGE(IDC_L_LIST, &CListDialog::OnSelChange)
ON_LBN_DBLCLK(IDC_L_LIST, &CListDialog::OnDblClk)
ON_LBN_SELCHANGE(IDC_L_QUIET, &CListDialog::OnQuiet)
END_MESSAGE_MAP()

using Heard = std::vector<std::pair<UINT, int>>;

class ListBoxTest : public UiTest {
protected:
    // The template is registered first because Create finds it by its id alone. Every test starts
    // with five strings, alpha at 0 to epsilon at 4, and none selected.
    void SetUp() override {
        static const DialogTemplate* const table[] = {&kTemplate};
        RegisterDialogTemplates(table, 1);
        ASSERT_TRUE(m_dlg.Create(IDD_LIST, &m_host));
        ShowAndActivate(&m_host);
        for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon"})
            List().AddString(name);
    }
    CListBox& List() { return m_dlg.m_list; }
    // The cast is unchecked: it holds only while the window behind the control is a QListWidget.
    QListWidget* Widget() { return static_cast<QListWidget*>(List().m_hWnd); }
    std::vector<CString> Texts() {
        std::vector<CString> texts;
        for (int i = 0; i < List().GetCount(); ++i) {
            CString text;
            List().GetText(i, text);
            texts.push_back(text);
        }
        return texts;
    }
    // A click (or two) in the middle of an item, as the mouse gives it.
    void ClickItem(int index, int clicks = 1) {
        // visualItemRect answers in the viewport's coordinates, so the click has to go to the
        // viewport and not to the list widget around it.
        const QRect r = Widget()->visualItemRect(Widget()->item(index));
        QueueClickAt(Widget()->viewport(), r.center(), clicks);
        PumpPending();
    }
    void Key(int key) {
        QueueKey(Widget(), key);
        PumpPending();
    }

    // Declared before m_dlg and so destroyed after it: the dialog is created with this window as
    // its parent.
    CHostWindow m_host;
    CListDialog m_dlg;
};

TEST_F(ListBoxTest, ItemsAreAddedInsertedDeletedAndReadByIndex) {
    // The five strings become six, so -1 puts "last" at index 6 and makes seven; 9 lies past the
    // end. Deleting index 0 leaves six, whose last index is 5, so deleting 6 fails.
    EXPECT_EQ(List().InsertString(1, "管理员 ; = \"q\""), 1);
    EXPECT_EQ(List().InsertString(-1, "last"), 6) << "-1 adds at the end";
    EXPECT_EQ(List().InsertString(9, "far"), LB_ERR);
    EXPECT_EQ(List().DeleteString(0), 6) << "the count left";
    EXPECT_EQ(List().DeleteString(6), LB_ERR);
    EXPECT_EQ(Texts(), (std::vector<CString>{"管理员 ; = \"q\"", "beta", "gamma", "delta",
                                             "epsilon", "last"}));
    // In UTF-8 the three Chinese characters take 9 bytes and the rest 8, so the length is 17, not
    // the 11 characters seen.
    EXPECT_EQ(List().GetTextLen(0), static_cast<int>(std::string("管理员 ; = \"q\"").size()))
        << "bytes, as the program's strings count";
    // Filled beforehand, to show that a failed GetText empties the string instead of leaving it
    // alone.
    CString missing = "kept?";
    EXPECT_EQ(List().GetText(7, missing), LB_ERR);
    EXPECT_EQ(missing, "");

    // Index 2 is "gamma" by now; the insertion at 0 below moves it, and its number, to 3.
    EXPECT_EQ(List().SetItemData(2, 4242), 0);
    EXPECT_EQ(List().GetItemData(2), 4242);
    EXPECT_EQ(List().SetItemData(9, 1), LB_ERR);
    EXPECT_EQ(List().GetItemData(9), LB_ERR);
    List().InsertString(0, "first");
    EXPECT_EQ(List().GetItemData(3), 4242) << "the number goes with its item";

    List().ResetContent();
    EXPECT_EQ(List().GetCount(), 0);
    EXPECT_EQ(List().GetCurSel(), LB_ERR);
}

TEST_F(ListBoxTest, TheProgramsSelectionIsKeptButNotTold) {
    EXPECT_EQ(List().GetCurSel(), LB_ERR) << "none at first";
    EXPECT_EQ(List().SetCurSel(3), 3);
    EXPECT_EQ(List().GetCurSel(), 3);
    EXPECT_EQ(List().SetCurSel(7), LB_ERR);
    EXPECT_EQ(List().GetCurSel(), 3) << "an index out of range leaves it";
    List().DeleteString(0);
    EXPECT_EQ(List().GetCurSel(), 2) << "it follows its item";
    // -1 clears the selection yet returns LB_ERR, the same value as a refused index, so only
    // GetCurSel tells the two apart.
    EXPECT_EQ(List().SetCurSel(-1), LB_ERR);
    EXPECT_EQ(List().GetCurSel(), LB_ERR);
    EXPECT_EQ(m_dlg.m_heard, Heard{});
}

// Each key moves the selection and tells the dialog once, with the new selection already
// readable; keys that do not move it tell nothing. Tab stays the dialog's.
TEST_F(ListBoxTest, KeysMoveTheSelectionAndTellTheDialog) {
    List().SetFocus();
    List().SetCurSel(1);
    const struct {
        int key;
        int selected;
    } steps[] = {{Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 2},
                 {Qt::Key_End, 4},  {Qt::Key_Down, 4}, {Qt::Key_Home, 0}};
    Heard expected;
    // From index 1 the six keys give five notifications: the second Down finds the last item, 4,
    // already selected and adds nothing.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        const int before = List().GetCurSel();
        Key(step.key);
        EXPECT_EQ(List().GetCurSel(), step.selected);
        if (step.selected != before)
            expected.emplace_back(LBN_SELCHANGE, step.selected);
        // The whole record is compared after each key, so a doubled or stray notification fails at
        // the key that caused it.
        EXPECT_EQ(m_dlg.m_heard, expected);
    }
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedControlId(), IDC_L_QUIET);
    EXPECT_EQ(List().GetCurSel(), 0);
}

TEST_F(ListBoxTest, AClickSelectsAndADoubleClickTellsBoth) {
    ClickItem(2);
    EXPECT_EQ(List().GetCurSel(), 2);
    EXPECT_EQ(FocusedControlId(), IDC_L_LIST);
    EXPECT_EQ(m_dlg.m_heard, (Heard{{LBN_SELCHANGE, 2}}));
    m_dlg.m_heard.clear();
    // The first click of the pair moves the selection from 2 to 4 and tells it; the second adds
    // only the double click, as the selection stays.
    ClickItem(4, 2);
    EXPECT_EQ(m_dlg.m_heard, (Heard{{LBN_SELCHANGE, 4}, {LBN_DBLCLK, 4}}));
}

TEST_F(ListBoxTest, WithoutLbsNotifyNothingIsTold) {
    CListBox quiet;
    // The dialog does map this list's LBN_SELCHANGE to OnQuiet, so an empty record means that the
    // list sent nothing, though its selection moved.
    quiet.SubclassDlgItem(IDC_L_QUIET, &m_dlg);
    quiet.AddString("one");
    quiet.AddString("two");
    quiet.SetFocus();
    quiet.SetCurSel(0);
    QueueKey(quiet.m_hWnd, Qt::Key_Down);
    PumpPending();
    EXPECT_EQ(quiet.GetCurSel(), 1);
    EXPECT_EQ(m_dlg.m_heard, Heard{});
    // The window belongs to the dialog and outlives this local object, so it is detached before
    // the object goes.
    quiet.UnsubclassWindow();
}

// A screen reader finds a list named by its label, with one item a string, and the selected
// one marked.
TEST_F(ListBoxTest, AssistiveTechnologySeesAListOfItems) {
    List().SetCurSel(1);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Widget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // The name comes from the static text "&Names:", without the mnemonic's ampersand.
    EXPECT_EQ(list->text(QAccessible::Name), "Names:");
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 5);
    const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        // The list is read as a table of one column, a row for each string.
        QAccessibleInterface* item = table->cellAt(row, 0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), names[row]);
        EXPECT_EQ(item->state().selected, row == 1);
    }
}

} // namespace
