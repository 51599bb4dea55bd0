// The program with the keyboard alone, keys coming as the window system delivers them: the
// mode buttons of both pages reached with Tab and chosen with the arrows, the menu bar opened
// with F10, and a box that gets the focus back after a page switch as it was left.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "AppFixture.h"
#include "container/PropertyViewPage.h"
#include "res/resource.h"

namespace {

class KeyboardTest : public AppTest {
protected:
    CPropertyViewPage* Page(int index) { return View()->GetPage(index); }
    bool Checked(CWnd* page, int id) {
        return page->GetDlgItem(id)->SendMessage(BM_GETCHECK) == BST_CHECKED;
    }
    bool Enabled(CWnd* page, int id) { return page->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
};

struct ModeButtons {
    const char* name;
    int page;
    int mode0, mode1;
    // What the page shows in mode 1 once it has heard the choice.
    bool remoteHostInMode1;
};

// The mode buttons are one Tab stop, at the checked one; the arrows move between the two
// (never out to the boxes after them in the group) and choose as they move, as clicks do.
TEST_F(KeyboardTest, TheModeButtonsAreReachedWithTabAndChosenWithTheArrows) {
    const ModeButtons pages[] = {
        {"TCP", 0, IDC_CLIENT, IDC_SERVER, false},
        {"UDP", 1, IDC_BIND, IDC_SEND_DIRECT, true},
    };
    Start();
    for (const ModeButtons& p : pages) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(View()->SetActivePage(p.page));
        CPropertyViewPage* page = Page(p.page);
        page->GetDlgItem(IDC_LOG)->SetFocus();
        PressKeyOnDesktop(Qt::Key_Tab);
        ASSERT_EQ(FocusedControlId(), p.mode0) << "the checked button is the group's stop";

        const struct {
            Qt::Key key;
            int chosen;
        } moves[] = {{Qt::Key_Right, p.mode1},
                     {Qt::Key_Right, p.mode0},
                     {Qt::Key_Left, p.mode1},
                     {Qt::Key_Up, p.mode0},
                     {Qt::Key_Down, p.mode1}};
        for (const auto& m : moves) {
            PressKeyOnDesktop(m.key);
            EXPECT_EQ(FocusedControlId(), m.chosen);
            EXPECT_TRUE(Checked(page, m.chosen));
            EXPECT_FALSE(Checked(page, m.chosen == p.mode0 ? p.mode1 : p.mode0));
            EXPECT_EQ(Enabled(page, IDC_REMOTE_HOST),
                      m.chosen == p.mode1 ? p.remoteHostInMode1 : !p.remoteHostInMode1)
                << "the page heard the choice";
        }

        // Mode 1 is chosen now: Tab leaves the group for the next box that is enabled, and
        // comes back to the checked button from either side.
        PressKeyOnDesktop(Qt::Key_Tab);
        EXPECT_EQ(FocusedControlId(), p.remoteHostInMode1 ? IDC_REMOTE_HOST : IDC_PORT);
        PressKeyOnDesktop(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(FocusedControlId(), p.mode1);
        PressKeyOnDesktop(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(FocusedControlId(), IDC_LOG);
        PressKeyOnDesktop(Qt::Key_Tab);
        EXPECT_EQ(FocusedControlId(), p.mode1);
    }
}

// F10 opens the first menu of the menu bar with its first item chosen, as a menu's mnemonic
// opens it, from a box of the page, and types nothing there.
TEST_F(KeyboardTest, F10OpensTheFirstMenuOfTheMenuBar) {
    Start();
    CPropertyViewPage* tcp = Page(0);
    tcp->GetDlgItem(IDC_SEND_DATA)->SetFocus();
    PressKeyOnDesktop(Qt::Key_F10);
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QMenuBar* bar = static_cast<QMainWindow*>(Frame()->m_hWnd)->menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    EXPECT_EQ(QApplication::activePopupWidget(), bar->actions().first()->menu());
    EXPECT_EQ(bar->activeAction(), bar->actions().first());
    QMenu* menu = bar->actions().first()->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->activeAction(), menu->actions().first()) << "its first item chosen";
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(WindowText(tcp, IDC_SEND_DATA), "");
}

struct KeptCase {
    const char* name;
    int page;
    int id;
    const char* text;  // the box's text to begin with
    const char* typed; // then typed at its end
    int lefts;         // then the caret goes this many characters to the left
    int selectedLeft;  // and selects this many more to its left
    const char* after; // typed once the page was left and entered again
    const char* expected;
};

// A box the focus comes back to after Ctrl+Page Down and Ctrl+Page Up has its caret and its
// selection where they were.
TEST_F(KeyboardTest, ABoxKeepsItsCaretAndSelectionThroughAPageSwitch) {
    const KeptCase cases[] = {
        {"typing goes on at the end", 0, IDC_SEND_DATA, "", "abc", 0, 0, "def", "abcdef"},
        {"a selection is replaced", 0, IDC_SEND_DATA, "", "abcd", 1, 2, "X", "aXd"},
        {"the caret inside a number", 0, IDC_PORT, "2400", "", 3, 0, "5", "25400"},
        {"a whole number selected", 0, IDC_INTERVAL, "100", "", 0, 3, "250", "250"},
        {"the other page", 1, IDC_SEND_DATA, "", "abc", 1, 0, "X", "abXc"},
    };
    Start();
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(View()->SetActivePage(c.page));
        CPropertyViewPage* page = Page(c.page);
        page->SetDlgItemText(c.id, c.text);
        page->GetDlgItem(c.id)->SetFocus();
        PressKeyOnDesktop(Qt::Key_End);
        TypeOnDesktop(c.typed);
        for (int i = 0; i < c.lefts; ++i)
            PressKeyOnDesktop(Qt::Key_Left);
        for (int i = 0; i < c.selectedLeft; ++i)
            PressKeyOnDesktop(Qt::Key_Left, Qt::ShiftModifier);
        PressKeyOnDesktop(Qt::Key_PageDown, Qt::ControlModifier);
        ASSERT_EQ(View()->GetActiveIndex(), 1 - c.page);
        PressKeyOnDesktop(Qt::Key_PageUp, Qt::ControlModifier);
        ASSERT_EQ(View()->GetActiveIndex(), c.page);
        ASSERT_EQ(FocusedControlId(), c.id);
        TypeOnDesktop(c.after);
        EXPECT_EQ(WindowText(page, c.id).Str(), c.expected);
    }
}

} // namespace
