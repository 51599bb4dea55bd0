// The About box: its two links open the project's addresses, each opening of the box starts
// with unvisited links, and OK, Enter and Esc close it.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "LinkTestSupport.h"
#include "UiFixture.h"
#include "about/AboutDlg.h"
#include "res/ProjectLinks.h"
#include "res/resource.h"

namespace {

using AboutDlgTest = LinkTest;

// Both halves are needed: the first fails a link that draws no text in the expected colour, the
// second one that shows a mixture of the two.
bool ShowsOnly(QWidget* link, COLORREF shown, COLORREF absent) {
    return PixelsOf(link, shown) > 0 && PixelsOf(link, absent) == 0;
}

TEST_F(AboutDlgTest, BothLinksAreLinkControlsAndTheFocusStartsOnOk) {
    CAboutDlg dlg;
    const INT_PTR result = RunModal(dlg, [](CWnd* box) {
        for (int id : {IDC_LINK_WEB, IDC_LINK_MAIL}) {
            const CWnd* link = box->GetDlgItem(id);
            ASSERT_NE(link, nullptr);
            // IsKindOf would also accept a derived class, so the class name and the direct base
            // are compared as well.
            EXPECT_TRUE(link->IsKindOf(RUNTIME_CLASS(CStaticLink))) << id;
            EXPECT_STREQ(link->GetRuntimeClass()->m_lpszClassName, "CStaticLink");
            EXPECT_EQ(link->GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CStatic));
        }
        // Read before the command below closes the box, while the focus is still where the opening
        // put it.
        EXPECT_EQ(FocusedControlId(), IDOK);
        box->SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

// The template's fixed modal frame: a title and a close box, no sizing, no minimise or
// maximise; the box opens centred over the window it was opened from.
TEST_F(AboutDlgTest, TheBoxHasAFixedModalFrameCentredOverTheMainWindow) {
    CHostWindow main(600, 400);
    main.MoveWindow(20, 30, 600, 400);
    // The box is constructed without a parent, so the host window is shown and active before the
    // dialog runs.
    ShowAndActivate(&main);
    CAboutDlg dlg;
    RunModal(dlg, [&](CWnd* box) {
        QWidget* w = box->m_hWnd;
        EXPECT_EQ(w->parentWidget(), main.m_hWnd) << "the main window owns the box";
        const Qt::WindowFlags flags = w->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes leave Qt no size to change to in either direction.
        EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "no sizing";
        // Both are top-level windows, so their geometries share screen coordinates. Centres are
        // whole pixels and may round differently, hence the small tolerance on |dx| + |dy|: an
        // offset of (1, -1) passes, (2, 1) does not.
        const QPoint offset = w->geometry().center() - main.m_hWnd->geometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
        box->SendMessage(WM_COMMAND, IDOK);
    });
}

TEST_F(AboutDlgTest, TheIconControlShowsTheProgramIcon) {
    CAboutDlg dlg;
    RunModal(dlg, [](CWnd* box) {
        // The cast gives null for a widget that is not a QLabel, so the assertion below checks the
        // control's type as well as its presence.
        auto* icon = qobject_cast<QLabel*>(ControlWidget(box, IDC_STATIC)); // first in the box
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
        box->SendMessage(WM_COMMAND, IDOK);
    });
}

TEST_F(AboutDlgTest, FirstUseOfALinkOpensItsStringAndTurnsOnlyThatLinkPurple) {
    struct Case {
        // The targets are joined to "mailto:" by the compiler, so the address macro has to be a
        // string literal.
        int used, other;
        const char* target;
    } cases[] = {
        {IDC_LINK_MAIL, IDC_LINK_WEB, "mailto:" TARVEX_CONTACT},
        {IDC_LINK_WEB, IDC_LINK_MAIL, TARVEX_HOME_PAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // A recorder and a box of their own for each case keep the first link's opening and colour
        // out of the second case.
        ShellRecorder shell;
        CAboutDlg dlg;
        RunModal(dlg, [&](CWnd* box) {
            QWidget* used = ControlWidget(box, c.used);
            QWidget* other = ControlWidget(box, c.other);
            EXPECT_TRUE(
                ShowsOnly(used, CStaticLink::g_colorUnvisited, CStaticLink::g_colorVisited));
            ClickControl(box, c.used);
            // Comparing the whole list also fails when one click opens the target twice or opens
            // something else besides.
            EXPECT_EQ(shell.Files(), std::vector<std::string>{c.target});
            EXPECT_TRUE(
                ShowsOnly(used, CStaticLink::g_colorVisited, CStaticLink::g_colorUnvisited));
            // The unused link is checked after the click, since a colour change shared by both
            // links would show here.
            EXPECT_TRUE(
                ShowsOnly(other, CStaticLink::g_colorUnvisited, CStaticLink::g_colorVisited));
            box->SendMessage(WM_COMMAND, IDCANCEL);
        });
    }
    EXPECT_TRUE(m_beeps.Beeps().empty());
}

// What a screen reader has of the box: links it can press, which open as a click does, and
// an icon with a name.
TEST_F(AboutDlgTest, AScreenReaderPressesTheLinksAndNamesTheIcon) {
    struct Case {
        int used, other;
        const char* target;
    } cases[] = {
        {IDC_LINK_MAIL, IDC_LINK_WEB, "mailto:" TARVEX_CONTACT},
        {IDC_LINK_WEB, IDC_LINK_MAIL, TARVEX_HOME_PAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ShellRecorder shell;
        CAboutDlg dlg;
        RunModal(dlg, [&](CWnd* box) {
            QAccessibleInterface* link =
                QAccessible::queryAccessibleInterface(ControlWidget(box, c.used));
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->role(), QAccessible::Link);
            EXPECT_FALSE(link->text(QAccessible::Name).isEmpty());
            QAccessibleActionInterface* actions = link->actionInterface();
            ASSERT_NE(actions, nullptr);
            // doAction returns nothing, so the press action is looked up by name before it is
            // called; otherwise an unsupported action would show up only as a missing opening.
            EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
                << actions->actionNames().join(",").toStdString();
            actions->doAction(QAccessibleActionInterface::pressAction());
            // The press has to give the same single opening and the same colours as the mouse
            // click in the test before.
            EXPECT_EQ(shell.Files(), std::vector<std::string>{c.target});
            EXPECT_TRUE(ShowsOnly(ControlWidget(box, c.used), CStaticLink::g_colorVisited,
                                  CStaticLink::g_colorUnvisited))
                << "a press turns the link visited, as a click does";
            EXPECT_TRUE(ShowsOnly(ControlWidget(box, c.other), CStaticLink::g_colorUnvisited,
                                  CStaticLink::g_colorVisited));

            QAccessibleInterface* icon =
                QAccessible::queryAccessibleInterface(ControlWidget(box, IDC_STATIC));
            ASSERT_NE(icon, nullptr);
            // The role and name are what a screen reader announces; the image interface below
            // gives it the size of the picture.
            EXPECT_EQ(icon->role(), QAccessible::Graphic);
            EXPECT_EQ(icon->text(QAccessible::Name).toStdString(), "Tarvex icon");
            ASSERT_NE(icon->imageInterface(), nullptr);
            EXPECT_EQ(icon->imageInterface()->imageSize(), QSize(32, 32));
            // The other statics are text, with nothing to press.
            QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(box->m_hWnd);
            ASSERT_NE(dialog, nullptr);
            for (int i = 0; i < dialog->childCount(); ++i) {
                QAccessibleInterface* child = dialog->child(i);
                // The links and the icon have roles of their own, checked above, and are passed
                // over here.
                if (child->role() != QAccessible::StaticText)
                    continue;
                SCOPED_TRACE(child->text(QAccessible::Name).toStdString());
                // A text may have no action interface or one with an empty list; both mean there
                // is nothing to press.
                EXPECT_TRUE(child->actionInterface() == nullptr ||
                            child->actionInterface()->actionNames().isEmpty());
            }
            box->SendMessage(WM_COMMAND, IDCANCEL);
        });
    }
    EXPECT_TRUE(m_beeps.Beeps().empty());
}

TEST_F(AboutDlgTest, AReopenedBoxShowsBothLinksUnvisited) {
    for (int opening = 0; opening < 2; ++opening) { // as the About command: made, run, destroyed
        CAboutDlg dlg;
        RunModal(dlg, [&](CWnd* box) {
            // The colours are checked before the clicks, so the second opening sees what the first
            // one left behind. Visited state kept outside the dialog object would fail there.
            for (int id : {IDC_LINK_WEB, IDC_LINK_MAIL})
                EXPECT_TRUE(ShowsOnly(ControlWidget(box, id), CStaticLink::g_colorUnvisited,
                                      CStaticLink::g_colorVisited))
                    << "opening " << opening << ", link " << id;
            // Both links are used in the first opening, so that either one keeping its colour is
            // noticed in the second.
            ClickControl(box, IDC_LINK_MAIL);
            ClickControl(box, IDC_LINK_WEB);
            PressKey(Qt::Key_Escape);
        });
    }
    // Two openings with two clicks make four; a link that stopped working once visited would give
    // fewer.
    EXPECT_EQ(m_shell.Files().size(), 4u);
}

TEST_F(AboutDlgTest, OkEnterAndEscCloseTheBox) {
    struct Case {
        const char* name;
        // RunModal calls this with the open box. The key cases ignore the argument, because the
        // key press goes to the focus the box opened with.
        std::function<void(CWnd*)> close;
        INT_PTR result;
    } cases[] = {
        {"OK", [](CWnd* box) { ClickControl(box, IDOK); }, IDOK},
        {"Enter", [](CWnd*) { PressKey(Qt::Key_Return); }, IDOK},
        {"Esc", [](CWnd*) { PressKey(Qt::Key_Escape); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAboutDlg dlg;
        // The result tells the ways of closing apart: Enter has to count as OK, and Esc as Cancel.
        EXPECT_EQ(RunModal(dlg, c.close), c.result);
        // A null handle after the modal run shows that the window is gone, not just hidden, while
        // the dialog object still exists.
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
    // Enter must press OK and not a link, so nothing may have been opened in the three cases.
    EXPECT_TRUE(m_shell.Files().empty());
}

} // namespace
