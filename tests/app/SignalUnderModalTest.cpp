// A termination signal that arrives while a modal box runs ends the box as its close button
// would: the code that opened the box unwinds first, with every window it uses still there
// (none is destroyed under a running box), and only then does the main window close, saving the
// settings as at any exit. A box that the unwinding code opens next is ended the same way.
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "about/AboutDlg.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "platform/desktop/MessageBox.h"
#include "platform/docview/TerminationSignals.h"

namespace {

// What the code that opened the boxes saw when each returned.
struct Returned {
    std::string box;
    INT_PTR result;
    bool windowsThere; // the main window, the view and both pages
};

struct Case {
    const char* name;
    int signal;
    // Runs the boxes as the program's code does, recording what each returned and when.
    std::function<void(std::vector<Returned>&, const std::function<bool()>& windowsThere)> open;
    std::vector<std::pair<std::string, INT_PTR>> expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

void RunAbout(std::vector<Returned>& seen, const std::function<bool()>& windowsThere) {
    CAboutDlg dlg;
    const INT_PTR result = dlg.DoModal();
    seen.push_back({"About", result, windowsThere()});
}

void RunMessageBox(std::vector<Returned>& seen, const std::function<bool()>& windowsThere) {
    const int result = AfxMessageBox("connect wrong");
    seen.push_back({"connect wrong", result, windowsThere()});
}

const Case kCases[] = {
    {"SigtermUnderTheAboutBox", SIGTERM, RunAbout, {{"About", IDCANCEL}}},
    {"SigintUnderTheAboutBox", SIGINT, RunAbout, {{"About", IDCANCEL}}},
    {"SighupUnderTheAboutBox", SIGHUP, RunAbout, {{"About", IDCANCEL}}},
    {"SigtermUnderAMessageBox", SIGTERM, RunMessageBox, {{"connect wrong", IDOK}}},
    {"SighupUnderABoxThatOpensAnother",
     SIGHUP,
     [](std::vector<Returned>& seen, const std::function<bool()>& windowsThere) {
         RunAbout(seen, windowsThere);
         RunMessageBox(seen, windowsThere);
     },
     {{"About", IDCANCEL}, {"connect wrong", IDOK}}},
};

class SignalUnderModalTest : public AppTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SignalUnderModalTest, EndsTheBoxAsItsCloseButtonThenTheProgram) {
    const Case& c = GetParam();
    SetMessageBoxHandler({}); // real boxes, run modally
    Start();
    CTerminationSignals endOnSignals;
    const std::function<bool()> windowsThere = [this] {
        CMainFrame* frame = m_app->m_pMainWnd != nullptr ? Frame() : nullptr;
        CTarvexView* view = frame != nullptr ? View() : nullptr;
        return view != nullptr && frame->m_hWnd != nullptr && view->m_hWnd != nullptr &&
               view->m_pTcpPage->m_hWnd != nullptr && view->m_pUdpPage->m_hWnd != nullptr;
    };
    // The signal comes once the first box runs. A box still up long after it is closed here,
    // so that the test ends and fails instead of waiting for ever.
    bool raised = false, rescued = false;
    QDeadlineTimer rescue(QDeadlineTimer::Forever);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        if (!raised) {
            raised = true;
            rescue.setRemainingTime(3000);
            ::raise(c.signal);
        } else if (rescue.hasExpired()) {
            rescued = true;
            modal->close();
        }
    });
    watch.start(10);
    std::vector<Returned> seen;
    bool unwound = false;
    QTimer::singleShot(0, [&] {
        c.open(seen, windowsThere);
        unwound = true;
    });
    ASSERT_TRUE(PumpUntil([this] { return m_app->m_pMainWnd == nullptr; }, 5000))
        << "the program did not end";
    EXPECT_TRUE(raised);
    EXPECT_FALSE(rescued) << "the signal did not end the box";
    EXPECT_TRUE(unwound) << "the code that opened the box had not returned";
    ASSERT_EQ(seen.size(), c.expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].box);
        EXPECT_EQ(seen[i].box, c.expected[i].first);
        EXPECT_EQ(seen[i].result, c.expected[i].second) << "not ended as its close button";
        EXPECT_TRUE(seen[i].windowsThere) << "windows destroyed under the running box";
    }
    EXPECT_NE(ConfigFile().find("[UdpSettings]"), std::string::npos) << "the settings were lost";
    m_app->ExitInstance();
    m_app.reset();
}

INSTANTIATE_TEST_SUITE_P(Boxes, SignalUnderModalTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
