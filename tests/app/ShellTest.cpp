// The program as a user starts, uses and ends it: first start, the stored active page and
// window placement, the settings file written at exit, the shell's keys.
#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWindow>
#include <climits>
#include <sstream>

#include "AppFixture.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "platform/desktop/FileDialog.h"
#include "platform/docview/Document.h"
#include "platform/docview/PrintInfo.h"
#include "res/resource.h"

namespace {

// The line feeds are dropped. Empty text gives no lines, and a last line without a line feed still
// counts.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The key names of the file, in order, with their section headers.
std::vector<std::string> Keys(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : Lines(text))
        out.push_back(line.substr(0, line.find(" =")));
    return out;
}

CString Caption(CWnd* w) {
    CString s;
    w->GetWindowText(s);
    return s;
}

TEST_F(AppTest, FirstStartWithNoProfileAndNoSettingsFile) {
    Start();
    // The desktop puts its decorations at 0,0 and the window inside them.
    EXPECT_EQ(Frame()->m_hWnd->frameGeometry().topLeft(), QPoint(0, 0));
    // QWidget::size() leaves out the decorations, while frameGeometry() above includes them.
    EXPECT_EQ(Frame()->m_hWnd->size(), QSize(758, 564));
    EXPECT_EQ(Caption(Frame()), "Kalvo 1,0,0,7 - tarvex");
    EXPECT_EQ(View()->GetActiveIndex(), 0) << "the TCP tab";
    EXPECT_FALSE(Frame()->m_wndToolBar.IsWindowVisible());
    EXPECT_FALSE(Frame()->m_wndStatusBar.IsWindowVisible());
    EXPECT_EQ(Frame()->m_wndToolBar.GetItemID(1), 57664u);
    EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(0), "Ready");
    const struct {
        CPropertyViewPage* page;
        int state;
    } pages[] = {{View()->m_pTcpPage.get(), View()->m_pTcpPage->m_nState},
                 {View()->m_pUdpPage.get(), View()->m_pUdpPage->m_nState}};
    for (const auto& p : pages) {
        EXPECT_EQ(p.state, 0);
        EXPECT_EQ(WindowText(p.page, IDC_PORT), "2400");
        EXPECT_EQ(WindowText(p.page, IDC_REMOTE_HOST), "127.0.0.1");
        EXPECT_EQ(WindowText(p.page, IDC_SEND_DATA), "");
        EXPECT_EQ(WindowText(p.page, IDC_INTERVAL), "100");
    }
    CString tab;
    char text[64] = {};
    // The caller supplies the buffer and its size, and GetItem fills in the text of the second
    // tab.
    TCITEM item{TCIF_TEXT, 0, 0, text, sizeof text, 0, 0};
    ASSERT_TRUE(View()->m_wndTab.GetItem(1, &item));
    EXPECT_STREQ(text, "UDP - 测试");
}

TEST_F(AppTest, TheFileAfterAFirstRunHoldsEveryKeyInOrder) {
    Start();
    CloseAndEnd();
    const std::string file = ConfigFile();
    // Both page sections hold these ten keys after their own type key, so the whole file has 26
    // entries with its three headers.
    const std::vector<std::string> page = {
        "m_nPort",    "m_bHexView", "m_bAutoClear", "m_bContinuous", "m_nSendInterval",
        "m_bAutoAck", "m_bHexSend", "m_bNoView",    "m_remoteIp",    "m_sendData"};
    std::vector<std::string> expected = {"[GeneralSettings]", "n_activeIndex",
                                         "[TcpClientSettings]", "m_TcpType"};
    expected.insert(expected.end(), page.begin(), page.end());
    expected.push_back("[UdpSettings]");
    expected.push_back("m_nUdpType");
    expected.insert(expected.end(), page.begin(), page.end());
    EXPECT_EQ(Keys(file), expected) << file;
    const std::vector<std::string> lines = Lines(file);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "n_activeIndex = 0");
    EXPECT_EQ(lines[3], "m_TcpType = 0");
    EXPECT_EQ(lines[4], "m_nPort = 2400");
}

TEST_F(AppTest, TheStoredIndexChoosesTheActivePage) {
    const struct {
        const char* stored;
        int active;
    } cases[] = {{"1", 1}, {"2", 0}, {"-1", 0}, {"0", 0}};
    // There are two pages, so 2 and -1 are out of range and fall back to the first. The index
    // written at the end is the one in use, not the one that was read: a stored 2 comes back as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteConfig(std::string("[GeneralSettings]\nn_activeIndex = ") + c.stored + "\n");
        Start();
        EXPECT_EQ(View()->GetActiveIndex(), c.active);
        EXPECT_EQ(View()->m_wndTab.GetCurSel(), c.active);
        // Ending without a close still destroys the windows, which write the settings; only
        // the placement waits for a close.
        m_app.reset();
        // Position 0 means that the file begins with this section.
        EXPECT_EQ(ConfigFile().find(
                      "[GeneralSettings]\nn_activeIndex = " + std::to_string(c.active) + "\n"),
                  0u)
            << ConfigFile();
        // The number is the fallback of ReadProfile, so the entry does not exist. SetUp cleared
        // the profile, and no case here closes the window.
        EXPECT_EQ(ReadProfile("Bottom"), -12345) << "no placement is stored";
    }
}

TEST_F(AppTest, TheActivePageAtExitIsWrittenForTheNextStart) {
    Start();
    ASSERT_TRUE(View()->SetActivePage(1));
    CloseAndEnd();
    EXPECT_EQ(Lines(ConfigFile()).at(1), "n_activeIndex = 1");
    // The second run reads the file that the first one left in the working directory of the test.
    Start();
    EXPECT_EQ(View()->GetActiveIndex(), 1);
}

TEST_F(AppTest, APageSettingReachesTheFileOnlyAtANormalExit) {
    Start();
    // The first run only creates the file that the later check compares with.
    CloseAndEnd();
    const std::string before = ConfigFile();
    Start();
    TypeIntoControl(View()->m_pTcpPage.get(), IDC_PORT, "8123");
    ClickControl(View()->m_pTcpPage.get(), IDC_HEX_VIEW); // a click reads the controls
    PumpPending();
    EXPECT_EQ(ConfigFile(), before) << "nothing is written while the program runs";
    CloseAndEnd();
    // The header and the type key are part of the search, because the UDP section has an m_nPort
    // key too.
    EXPECT_NE(ConfigFile().find("[TcpClientSettings]\nm_TcpType = 0\nm_nPort = 8123\n"),
              std::string::npos)
        << ConfigFile();
}

// The stored rectangle starts at the outer frame, with the size of the window's own area.
TEST_F(AppTest, ThePlacementIsStoredAtCloseAndRestoredAtStart) {
    Start();
    // move() places the outer frame and resize() sets the area inside it. The stored right edge is
    // therefore 40 + 600 = 640 and the bottom edge 50 + 420 = 470.
    Frame()->m_hWnd->move(40, 50);
    Frame()->m_hWnd->resize(600, 420);
    PumpPending();
    CloseAndEnd();
    const struct {
        const char* entry;
        int value;
    } stored[] = {{"Show", 1}, {"Left", 40}, {"Top", 50}, {"Right", 640}, {"Bottom", 470}};
    for (const auto& s : stored)
        EXPECT_EQ(ReadProfile(s.entry), s.value) << s.entry;
    WriteProfile("Show", 0); // never applied: start-up always shows the window
    Start();
    EXPECT_EQ(Frame()->m_hWnd->frameGeometry().topLeft(), QPoint(40, 50));
    EXPECT_EQ(Frame()->m_hWnd->size(), QSize(600, 420));
    EXPECT_TRUE(Frame()->IsWindowVisible());
}

TEST_F(AppTest, ClosingMaximisedStoresTheNormalRectangle) {
    Start();
    Frame()->m_hWnd->move(30, 20);
    Frame()->m_hWnd->resize(500, 400);
    PumpPending();
    Frame()->ShowWindow(SW_SHOWMAXIMIZED);
    // The window must really be maximised before it is closed, or the test would only repeat the
    // ordinary case.
    ASSERT_TRUE(PumpUntil([this] { return Frame()->m_hWnd->isMaximized(); }, 2000));
    CloseAndEnd();
    EXPECT_EQ(ReadProfile("Left"), 30);
    EXPECT_EQ(ReadProfile("Top"), 20);
    // 30 + 500, and below it 20 + 400: the edges from before maximising, not those of the whole
    // screen.
    EXPECT_EQ(ReadProfile("Right"), 530);
    EXPECT_EQ(ReadProfile("Bottom"), 420);
    Start();
    // That the window was maximised is not kept for the next start.
    EXPECT_FALSE(Frame()->m_hWnd->isMaximized());
    EXPECT_EQ(Frame()->m_hWnd->frameGeometry().topLeft(), QPoint(30, 20));
    EXPECT_EQ(Frame()->m_hWnd->size(), QSize(500, 400));
}

// Damaged or extreme profiles: the window opens as on a first start, is shown, and the next
// close stores a sane placement again. The offscreen desktop is one screen of 800 by 800.
TEST_F(AppTest, AStoredRectangleWithoutASaneSizeIsTakenAsNone) {
    // The first three have a negative width or height. The ones near the limits of int need a
    // wider type for the subtraction: wrapped to 32 bits, INT_MIN - INT_MAX comes out as 1, and
    // -2000000000 - 2000000000 as 294967296, both of which look positive. The last two are 4990
    // wide and 890 tall on a screen of 800 by 800.
    const struct {
        int left, top, right, bottom;
    } damaged[] = {
        {100, 100, 50, 400},
        {100, 100, 400, 0},
        {0, 300, 500, 200},
        {INT_MIN, 0, INT_MAX, 100}, // the width overflows an int
        {-2000000000, -2000000000, 2000000000, 2000000000},
        {2000000000, 2000000000, -2000000000, -2000000000},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {0, 0, 1, 100},      // a sliver that no one can take hold of
        {10, 10, 5000, 400}, // wider than every screen
        {10, 10, 600, 900},  // taller than every screen
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(testing::Message()
                     << d.left << "," << d.top << "," << d.right << "," << d.bottom);
        // All four are written in each round, since closing the window in the round before
        // replaced them.
        WriteProfile("Left", d.left);
        WriteProfile("Top", d.top);
        WriteProfile("Right", d.right);
        WriteProfile("Bottom", d.bottom);
        Start();
        EXPECT_EQ(Frame()->m_hWnd->frameGeometry().topLeft(), QPoint(0, 0));
        EXPECT_EQ(Frame()->m_hWnd->size(), QSize(758, 564));
        EXPECT_TRUE(Frame()->IsWindowVisible());
        CloseAndEnd();
        // The close overwrites the damaged values with the rectangle of the first start, so the
        // next start finds a usable one.
        EXPECT_EQ(ReadProfile("Left"), 0);
        EXPECT_EQ(ReadProfile("Top"), 0);
        EXPECT_EQ(ReadProfile("Right"), 758);
        EXPECT_EQ(ReadProfile("Bottom"), 564);
    }
}

// A window moved back onto the screen lies there frame and all: an edge given as kFlush is the
// frame's far edge on the screen's.
TEST_F(AppTest, AStoredPlacementWithItsTitleBarOffTheScreenIsMovedOntoIt) {
    constexpr int kFlush = INT_MIN;
    const struct {
        int left, top, right, bottom;
        int frameLeft, frameTop; // where the frame opens
    } cases[] = {
        {5000, 5000, 5600, 5400, kFlush, kFlush}, // far beyond the right and bottom edges
        {-3000, 100, -2400, 500, 0, 100},         // far left
        {100, -200, 700, 200, 100, 0},            // title bar above the screen
        {750, 100, 1350, 500, kFlush, 100},       // only 50 pixels of it on the screen
        {100, 780, 700, 1180, 100, kFlush},       // title bar below the bottom edge
        {690, 100, 1290, 500, 690, 100},          // 110 pixels on the screen: left alone
        {-500, 100, 100, 500, -500, 100},         // 100 pixels on the screen: left alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
        WriteProfile("Left", c.left);
        WriteProfile("Top", c.top);
        WriteProfile("Right", c.right);
        WriteProfile("Bottom", c.bottom);
        Start();
        const QRect frame = Frame()->m_hWnd->frameGeometry();
        const QRect screen = Frame()->m_hWnd->screen()->availableGeometry();
        if (c.frameLeft == kFlush)
            EXPECT_EQ(frame.right(), screen.right());
        else
            EXPECT_EQ(frame.left(), c.frameLeft);
        if (c.frameTop == kFlush)
            EXPECT_EQ(frame.bottom(), screen.bottom());
        else
            EXPECT_EQ(frame.top(), c.frameTop);
        EXPECT_EQ(Frame()->m_hWnd->size(), QSize(600, 400)) << "the size is kept";
        m_app.reset();
    }
}

TEST_F(AppTest, PrintingMakesOneEmptyPage) {
    Start();
    int dialogs = 0;
    const std::string pdf = m_work.File("page.pdf");
    // Takes the place of the print dialog: it sends the output to a PDF file and returns TRUE, as
    // if the user had accepted.
    SetPrintDialogHandler([&](CPrintInfo& info) {
        ++dialogs;
        info.GetPrinter()->setOutputFormat(QPrinter::PdfFormat);
        info.GetPrinter()->setOutputFileName(QString::fromStdString(pdf));
        return TRUE;
    });
    // The focus is in an edit box, so Ctrl+P has to reach the frame's command from inside a
    // control.
    View()->m_pTcpPage->GetDlgItem(IDC_SEND_DATA)->SetFocus();
    PressKey(Qt::Key_P, Qt::ControlModifier);
    // The handler refers to locals of this test and must not stay installed after it.
    SetPrintDialogHandler({});
    EXPECT_EQ(dialogs, 1) << "Ctrl+P goes through the print dialog";
    const std::string printed = ReadWholeFile(pdf);
    // rfind with position 0 looks only at the start of the file, where a PDF has its signature.
    EXPECT_EQ(printed.rfind("%PDF", 0), 0u);
    // The page tree of a PDF gives its number of pages as /Count.
    EXPECT_NE(printed.find("/Count 1"), std::string::npos) << "one page";
}

TEST_F(AppTest, EditingKeysWithoutAHandlerStayWithTheEditBox) {
    Start();
    CWnd* edit = View()->m_pTcpPage->GetDlgItem(IDC_SEND_DATA);
    TypeIntoControl(View()->m_pTcpPage.get(), IDC_SEND_DATA, "abc");
    edit->SendMessage(EM_SETSEL, 0, -1);
    PressKey(Qt::Key_C, Qt::ControlModifier);
    // Puts the caret at the end and drops the selection. Otherwise the paste would replace "abc"
    // with itself, and the text would look the same as if nothing had been pasted.
    edit->SendMessage(EM_SETSEL, 3, 3);
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(WindowText(View()->m_pTcpPage.get(), IDC_SEND_DATA), "abcabc");
}

TEST_F(AppTest, TypingGoesOnInTheSendBoxAfterAPageSwitchThereAndBack) {
    Start();
    CTcpPage* tcp = View()->m_pTcpPage.get();
    tcp->GetDlgItem(IDC_SEND_DATA)->SetFocus();
    TypeOnDesktop("abc");
    PressKeyOnDesktop(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(View()->GetActiveIndex(), 1);
    EXPECT_TRUE(View()->m_pUdpPage->IsChild(CWnd::GetFocus())) << "a control of the UDP page";
    PressKeyOnDesktop(Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(View()->GetActiveIndex(), 0);
    TypeOnDesktop("def");
    EXPECT_EQ(WindowText(tcp, IDC_SEND_DATA).Str(), "abcdef") << "the caret stayed at the end";
}

// What a screen reader or voice control gets of the pages, and what its actions do.
TEST_F(AppTest, ThePagesControlsAreNamedAndTheirActionsAreClicks) {
    Start();
    const struct {
        int id;
        QAccessible::Role role;
        const char* name;
    } controls[] = {
        {IDC_REMOTE_HOST, QAccessible::EditableText, "Remote Host"},
        {IDC_PORT, QAccessible::EditableText, "Port"},
        {IDC_SEND_DATA, QAccessible::EditableText, "Send Data"},
        {IDC_INTERVAL, QAccessible::EditableText, "Interval (ms)"},
        {IDC_LOG, QAccessible::EditableText, "Received Data"},
        {IDC_NO_VIEW, QAccessible::CheckBox, "No View"},
        {IDC_HEX_SEND, QAccessible::CheckBox, "Hex send"},
        {IDC_HEX_VIEW, QAccessible::CheckBox, "Hex view"},
        {IDC_CONNECT, QAccessible::Button, "Connect"},
    };
    for (CPropertyViewPage* page : {static_cast<CPropertyViewPage*>(View()->m_pTcpPage.get()),
                                    static_cast<CPropertyViewPage*>(View()->m_pUdpPage.get())})
        for (const auto& c : controls) {
            if (c.id == IDC_CONNECT && page == View()->m_pUdpPage.get())
                continue; // "Start" there
            SCOPED_TRACE(c.name);
            QAccessibleInterface* a =
                QAccessible::queryAccessibleInterface(ControlWidget(page, c.id));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->role(), c.role);
            EXPECT_EQ(a->text(QAccessible::Name).toStdString(), c.name);
        }
    // The two Hex boxes are told apart by name only: both still show "Hex".
    for (int id : {IDC_HEX_SEND, IDC_HEX_VIEW})
        EXPECT_EQ(WindowText(View()->m_pTcpPage.get(), id), "Hex");

    CTcpPage* tcp = View()->m_pTcpPage.get();
    QAccessibleInterface* server =
        QAccessible::queryAccessibleInterface(ControlWidget(tcp, IDC_SERVER));
    ASSERT_EQ(server->role(), QAccessible::RadioButton);
    server->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    PumpPending();
    EXPECT_EQ(tcp->GetDlgItem(IDC_CLIENT)->SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(tcp->GetDlgItem(IDC_SERVER)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(WindowText(tcp, IDC_CONNECT), "Listen") << "the page heard the click";
}

// The tool bar and the status bar stay hidden: a right click on the menu bar, right of its
// one menu, offers no menu that could show them.
TEST_F(AppTest, NoContextMenuOfTheFrameShowsItsBars) {
    Start();
    auto* main = static_cast<QMainWindow*>(Frame()->m_hWnd);
    QWindow* window = main->windowHandle();
    ASSERT_NE(window, nullptr);
    const QRect bar = main->menuBar()->geometry();
    // Sent to the window and not to the menu bar, so Qt finds the widget under the point as it
    // does for real input. The geometry of the bar is relative to the main window, and the point
    // lies 20 pixels from its right end.
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier,
                      QPoint(bar.right() - 20, bar.center().y()));
    PumpPending();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // After a failed check an open menu would hold on to the input, so it is closed before the
    // test goes on.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_FALSE(Frame()->m_wndToolBar.IsWindowVisible());
    EXPECT_FALSE(Frame()->m_wndStatusBar.IsWindowVisible());
}

TEST_F(AppTest, NewAndOpenGiveTheViewANewInitialUpdate) {
    Start();
    CDocument* doc = View()->GetDocument();
    // Changes the title first, so that the caption expected after Ctrl+N shows that the document
    // was really started anew.
    doc->SetTitle("something else");
    PressKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Caption(Frame()), "Kalvo 1,0,0,7 - tarvex");
    // The document object is used again, so pointers to it stay valid after New.
    EXPECT_EQ(View()->GetDocument(), doc) << "the same document in the same frame";

    const std::string opened = m_work.File("some.tarvex");
    // The file is empty but must exist before it is opened.
    WriteWholeFile(opened, "");
    // Stands for the file dialog: it checks that a file is to be opened, not saved, and fills in
    // the path.
    SetFileDialogHandler([&](CString& name, BOOL open) {
        EXPECT_TRUE(open);
        name = opened.c_str();
        return TRUE;
    });
    PressKey(Qt::Key_O, Qt::ControlModifier);
    SetFileDialogHandler({});
    // The caption takes the name of the file without its directory.
    EXPECT_EQ(Caption(Frame()), "some.tarvex - tarvex");
    EXPECT_EQ(View()->m_pTcpPage->m_nState, 0);
}

} // namespace
