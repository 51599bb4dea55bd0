// The hyperlink control on a dialog of assorted statics: what it opens and in which order it
// tries, its colouring, the keyboard, the focus frame, the hand cursor and self-deletion.
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <memory>

#include "LinkTestSupport.h"
#include "about/StaticLink.h"
#include "platform/gdi/Cursor.h"

namespace {

// The dialog of links, shown and active, with every link control subclassed.
class CLinkBox : public CDialog {
public:
    // IDC_L_PLAIN is left out of the list on purpose: it stays an ordinary static, which the
    // cursor test hovers as its counterexample. The box owns the link objects, and they are
    // destroyed before its CDialog base.
    CLinkBox() {
        EXPECT_TRUE(Create(IDD_LINKS));
        for (int id : {IDC_L_TEXT_ONLY, IDC_L_CENTRED, IDC_L_NOPREFIX, IDC_L_EMPTY}) {
            m_links.push_back(std::make_unique<CStaticLink>());
            EXPECT_TRUE(m_links.back()->SubclassDlgItem(id, this));
        }
        ShowAndActivate(this);
    }
    // The cast is unchecked, so this is only for the four ids that the constructor subclassed.
    CStaticLink* Link(int id) { return static_cast<CStaticLink*>(GetDlgItem(id)); }
    QWidget* Widget(int id) { return ControlWidget(this, id); }

private:
    std::vector<std::unique_ptr<CStaticLink>> m_links;
};

// Reaches the class-wide cursor, to start a test from a process that never tried to load it.
class CLinkCursor : public CStaticLink {
public:
    // The cursor is static to the class and outlives every link and box. The tests that count
    // loads call this first, because they expect exactly one attempt whatever ran before them.
    static void Forget() {
        g_hCursorLink = nullptr;
        g_bCursorTried = FALSE;
    }
    static HCURSOR Shared() { return g_hCursorLink; }
};

// The mouse comes over the widget.
void Hover(QWidget* w) {
    // The event is sent straight to the widget and handled before sendEvent returns, so the cursor
    // can be checked at once. The real pointer does not move.
    const QPointF local = w->rect().center();
    QEnterEvent enter(local, local, w->mapToGlobal(local));
    QApplication::sendEvent(w, &enter);
}

// The attribute is needed because QWidget::cursor() falls back to the parent's cursor; it is set
// only when the widget has a cursor of its own.
bool ShowsHand(QWidget* w) {
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

// The pixels of the box that changed, within the area around the control; empty if none.
QRect ChangedNear(const QImage& before, const QImage& after, const QRect& area) {
    // Starts as a null rectangle, and joining grows it to the bounding box of all differences. The
    // four thin lines of a frame therefore come out as the frame's outer rectangle. The area must
    // lie within both images.
    QRect changed;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

// grab() renders the box with its children, so the picture is in the box's own coordinates, as
// geometry() of a control is, and other windows over it do not matter.
QImage Painted(CWnd* box) {
    return box->m_hWnd->grab().toImage();
}

using StaticLinkTest = LinkTest;

TEST_F(StaticLinkTest, NavigateTriesTheTargetThenTheStringThenTheWindowText) {
    struct Case {
        const char* name;
        int id;
        std::set<std::string> refused;
        // The exact sequence of attempts. Trying ends at the first success, so an accepted string
        // resource must not be followed by the window text.
        std::vector<std::string> tried;
        BOOL opened;
    } cases[] = {
        {"string resource", IDC_L_CENTRED, {}, {kCentredTarget}, TRUE},
        {"no string resource", IDC_L_TEXT_ONLY, {}, {kTextOnlyTarget}, TRUE},
        {"string refused", IDC_L_CENTRED, {kCentredTarget}, {kCentredTarget, kCentredText}, TRUE},
        {"all refused",
         IDC_L_CENTRED,
         {kCentredTarget, kCentredText},
         {kCentredTarget, kCentredText},
         FALSE},
        {"nothing to open", IDC_L_EMPTY, {}, {}, FALSE},
    };
    // Each case gets a new box, since a link that has opened once keeps its target and its visited
    // colour.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLinkBox box;
        ShellRecorder shell;
        BeepRecorder beeps;
        shell.refused = c.refused;
        // A link without text paints no letters, so the colour checks would have no pixels to
        // count.
        const bool hasText = !WindowText(&box, c.id).IsEmpty();

        EXPECT_EQ(box.Link(c.id)->Navigate(), c.opened);
        EXPECT_EQ(shell.Files(), c.tried);
        for (const std::string& verb : shell.Verbs())
            EXPECT_EQ(verb, "open");
        // A failed call gives one beep of type 0 however many targets were tried: "all refused"
        // makes two attempts and still expects a single beep.
        EXPECT_EQ(beeps.Beeps(), c.opened ? std::vector<UINT>{} : std::vector<UINT>{0});
        if (hasText) { // the colour shows: visited after success, unchanged after failure
            EXPECT_EQ(PixelsOf(box.Widget(c.id), CStaticLink::g_colorVisited) > 0, c.opened != 0);
            EXPECT_EQ(PixelsOf(box.Widget(c.id), CStaticLink::g_colorUnvisited) > 0, c.opened == 0);
        }
    }
}

TEST_F(StaticLinkTest, ATargetFoundOnceIsOpenedDirectlyAfterwards) {
    CLinkBox box;
    ClickControl(&box, IDC_L_CENTRED);
    ClickControl(&box, IDC_L_CENTRED);
    EXPECT_EQ(m_shell.Files(), (std::vector<std::string>{kCentredTarget, kCentredTarget}));
    // The first click stores the string that opened, and the second uses it.
    EXPECT_EQ(box.Link(IDC_L_CENTRED)->m_link, kCentredTarget);
}

TEST_F(StaticLinkTest, ALinkOpensWhenTheButtonGoesUpOverIt) {
    CLinkBox box;
    QWidget* w = box.Widget(IDC_L_TEXT_ONLY);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    EXPECT_TRUE(m_shell.Files().empty()) << "pressing opens nothing";
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    EXPECT_EQ(m_shell.Files(), std::vector<std::string>{kTextOnlyTarget});

    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    // The position is relative to the widget, so -5,-5 lies outside it. The count stays at the one
    // opening from the first half.
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
    EXPECT_EQ(m_shell.Files().size(), 1u) << "released elsewhere";
}

TEST_F(StaticLinkTest, OnlyPlainTextStaticsAreDrawnAsLinks) {
    CLinkBox box;
    struct Case {
        int id;
        bool coloured;
    } cases[] = {{IDC_L_TEXT_ONLY, true}, {IDC_L_CENTRED, true}, {IDC_L_NOPREFIX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QWidget* w = box.Widget(c.id);
        const int textWidth =
            QFontMetrics(w->font()).horizontalAdvance(w->property("text").toString());
        // Letters leave gaps, so an unbroken run this long can only be the underline. For a text
        // 100 pixels wide it must reach 75. The next check is the stricter one for the uncoloured
        // static: not one pixel may have the colour.
        EXPECT_EQ(HasLineOf(w, CStaticLink::g_colorUnvisited, textWidth * 3 / 4), c.coloured);
        EXPECT_EQ(PixelsOf(w, CStaticLink::g_colorUnvisited) > 0, c.coloured);
    }
    // Clicking the uncoloured one still opens it: only its colouring is left to the parent.
    ClickControl(&box, IDC_L_NOPREFIX);
    EXPECT_EQ(m_shell.Files(), std::vector<std::string>{"https://noprefix.invalid/"});
}

TEST_F(StaticLinkTest, SpaceOpensAFocusedLinkAndOtherCharactersDoNothing) {
    CLinkBox box;
    box.Link(IDC_L_CENTRED)->SetFocus();
    // Stops here on failure: without the focus on the link, the check that the other characters
    // open nothing would prove nothing.
    ASSERT_EQ(FocusedControlId(), IDC_L_CENTRED);
    for (int key : {Qt::Key_A, Qt::Key_1, Qt::Key_Period, Qt::Key_Backspace})
        PressKey(key);
    EXPECT_TRUE(m_shell.Files().empty());
    PressKey(Qt::Key_Space);
    EXPECT_EQ(m_shell.Files(), std::vector<std::string>{kCentredTarget});
    // Asking for characters only leaves Tab and the arrow keys to the dialog's own navigation.
    EXPECT_EQ(box.Link(IDC_L_CENTRED)->SendMessage(WM_GETDLGCODE),
              static_cast<LRESULT>(DLGC_WANTCHARS));
}

TEST_F(StaticLinkTest, TheFocusFrameSurroundsTheTextOrTheControlAndGoesWithTheFocus) {
    struct Case {
        int id;
        bool textOnly; // SS_LEFT frames its text; other types frame the whole control
    } cases[] = {{IDC_L_TEXT_ONLY, true}, {IDC_L_CENTRED, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CLinkBox box;
        QWidget* w = box.Widget(c.id);
        const QRect control = w->geometry();
        const QFontMetrics fm(w->font());
        const QRect text(control.topLeft(),
                         QSize(fm.horizontalAdvance(w->property("text").toString()), fm.height()));
        // The frame runs one pixel outside what it surrounds: a text of 100 by 16 at 10,20 gives a
        // frame of 102 by 18 at 9,19.
        const QRect expected = (c.textOnly ? text : control).adjusted(-1, -1, 1, 1);
        // Four pixels wider than both rectangles, so a frame drawn too large is seen as such
        // instead of being cut to the expected size. The rest of the dialog, such as the OK button
        // that takes the focus later, stays out of the comparison.
        const QRect around = control.united(expected).adjusted(-4, -4, 4, 4);

        const QImage before = Painted(&box);
        box.Link(c.id)->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return FocusedControlId() == c.id; }));
        EXPECT_EQ(ChangedNear(before, Painted(&box), around), expected);

        box.GetDlgItem(IDOK)->SetFocus();
        ASSERT_TRUE(PumpUntil([] { return FocusedControlId() == IDOK; }));
        EXPECT_EQ(ChangedNear(before, Painted(&box), around), QRect()) << "the frame is gone";
    }
}

TEST_F(StaticLinkTest, TheHandCursorIsLoadedOnceAndSharedByEveryLink) {
    CLinkCursor::Forget();
    std::vector<std::string> loads;
    SetLoadLibraryHandler([&loads](const CString& name) {
        loads.push_back(name.Str());
        return TRUE;
    });
    // The second box has new link objects, so the single load expected after six hovers shows that
    // the cursor belongs to the class and not to a link or a box.
    for (int round = 0; round < 2; ++round) { // two boxes, each hovered twice
        CLinkBox box;
        for (int id : {IDC_L_TEXT_ONLY, IDC_L_CENTRED, IDC_L_TEXT_ONLY}) {
            Hover(box.Widget(id));
            EXPECT_TRUE(ShowsHand(box.Widget(id))) << id;
            EXPECT_EQ(GetCursor(), CLinkCursor::Shared());
        }
        Hover(box.Widget(IDC_L_PLAIN));
        EXPECT_FALSE(ShowsHand(box.Widget(IDC_L_PLAIN))) << "a plain static lets the mouse through";
    }
    EXPECT_EQ(loads, std::vector<std::string>{"winhlp32.exe"});
    // The handler refers to the local list, so it must be gone before the test returns.
    SetLoadLibraryHandler({});
}

TEST_F(StaticLinkTest, WithoutTheHelpModuleTheCursorIsNotTriedAgain) {
    CLinkCursor::Forget();
    int loads = 0;
    SetLoadLibraryHandler([&loads](const CString&) {
        ++loads;
        return FALSE;
    });
    CLinkBox box;
    for (int id : {IDC_L_TEXT_ONLY, IDC_L_CENTRED}) {
        Hover(box.Widget(id));
        EXPECT_FALSE(ShowsHand(box.Widget(id))) << id;
        // This is the message Windows sends while the mouse moves over a client area. FALSE means
        // that the link did not set a cursor.
        EXPECT_EQ(box.Link(id)->SendMessage(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                  FALSE);
    }
    // Two hovers and two messages over two links make one attempt: the failure is remembered for
    // the class.
    EXPECT_EQ(loads, 1);
    SetLoadLibraryHandler({});
    CLinkCursor::Forget(); // leave the cursor loadable for whatever runs next
}

// Counts its deletions, to see which links delete themselves.
class CCountedLink : public CStaticLink {
public:
    // The count lives outside the object, because it is read after the link has deleted itself. It
    // must outlive every link that refers to it.
    CCountedLink(BOOL bDeleteOnDestroy, int& deleted)
        : CStaticLink(nullptr, bDeleteOnDestroy), m_deleted(deleted) {}
    ~CCountedLink() override { ++m_deleted; }

private:
    int& m_deleted;
};

TEST_F(StaticLinkTest, ALinkMadeToDeleteItselfGoesWithItsWindow) {
    int deleted = 0;
    // On the stack, so it must not delete itself. Declared after the counter, it is destroyed
    // before it.
    CCountedLink kept(FALSE, deleted);
    {
        CDialog dlg;
        ASSERT_TRUE(dlg.Create(IDD_LINKS));
        // No one keeps this pointer: the link belongs to its window from here on.
        ASSERT_TRUE((new CCountedLink(TRUE, deleted))->SubclassDlgItem(IDC_L_TEXT_ONLY, &dlg));
        ASSERT_TRUE(kept.SubclassDlgItem(IDC_L_CENTRED, &dlg));
        dlg.DestroyWindow();
        EXPECT_EQ(deleted, 1) << "only the self-deleting link is gone";
        EXPECT_EQ(kept.m_hWnd, nullptr);
    }
    // The dialog's destructor deletes nothing a second time, and the kept link is still alive
    // here.
    EXPECT_EQ(deleted, 1);
}

} // namespace
