// The whole program while its sends wait for a slow peer, or one that takes nothing, or while
// Connect waits for a peer that never answers: what the user asks for through the window system
// then (closing the window, a new document) is done at once, long before any bound, and a close
// saves the settings as any close does.
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "AppFixture.h"
#include "LoopbackPeer.h"
#include "PacedPeer.h"
#include "WindowSystemInput.h"
#include "pages/tcp/TcpPage.h"
#include "platform/core/BlockingHold.h"
#include "platform/desktop/MessageBox.h"
#include "platform/docview/TerminationSignals.h"
#include "platform/net/Socket.h"
#include "res/resource.h"

namespace {

// Far longer than the program may take to act on a request.
constexpr int kActMs = 5000;

// The close box (queued by the window system, or delivered at once), SIGTERM, or Ctrl+N.
enum class Ask { QueuedClose, DeliveredClose, Signal, NewDocument };

// Asks the program to close as the user or the session does.
void AskToClose(Ask ask, QWidget* frame) {
    switch (ask) {
    case Ask::QueuedClose:
        QueueClose(frame);
        break;
    case Ask::DeliveredClose:
        CloseNow(frame);
        break;
    case Ask::Signal:
        ::kill(::getpid(), SIGTERM);
        break;
    case Ask::NewDocument:
        QueueKey(frame, Qt::Key_N, Qt::ControlModifier);
        break;
    }
}
// Auto at 100 ms with a 10000-character text; one Send of 60000; the echo of a flood.
enum class Load { Auto, Send, AutoAck };

struct WaitCase {
    const char* name;
    Ask ask;
    Load load;
    PeerPace pace; // what the peer does
};

class AppWaitTest : public AppTest, public ::testing::WithParamInterface<WaitCase> {
protected:
    void TearDown() override {
        CSocket::SetTimeoutsForTest({});
        AppTest::TearDown();
    }
};

std::string Pattern(std::size_t size) {
    std::string s(size, 'a');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('A' + i % 26);
    return s;
}

TEST_P(AppWaitTest, WhatTheUserAsksWhileSendsWaitIsDoneAtOnce) {
    if (std::getenv("QT_NO_GLIB") == nullptr) {
        ASSERT_TRUE(RunsOnGlibDispatcher()) << EventDispatcherName();
    }
    const WaitCase& c = GetParam();
    Start();
    // As the program's loop does: a termination signal closes the main window.
    CTerminationSignals endOnSignals;
    CTcpPage* tcp = View()->m_pTcpPage.get();
    LoopbackListener listener;
    SetBufferSizes(listener.Fd(), 4096, 4096);
    tcp->SetDlgItemText(IDC_PORT, std::to_string(listener.Port()).c_str());
    ClickControl(tcp, IDC_CONNECT);
    UniqueFd accepted = listener.Accept();
    ASSERT_TRUE(accepted.Valid());
    ASSERT_EQ(tcp->m_nState, 1);
    SetBufferSizes(static_cast<int>(tcp->m_pDataSocket->m_hSocket), 4096, 4096);
    tcp->SetDlgItemText(IDC_SEND_DATA, Pattern(c.load == Load::Auto ? 10000 : 60000).c_str());
    if (c.load == Load::AutoAck)
        ClickControl(tcp, IDC_AUTOACK);
    PacedPeer peer(std::move(accepted), c.pace);

    // The request comes through the window system while data waits for the peer; the send
    // itself is a click as well, or the timer of automatic sending, or the peer's flood.
    QWidget* frame = Frame()->m_hWnd;
    bool askedDuringAWait = false;
    QElapsedTimer sinceAsked;
    QTimer ask;
    ask.setInterval(5);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        // An echo waits once more was read than both ends' small buffers hold.
        const bool waiting = c.load == Load::AutoAck ? tcp->m_nRx > tcp->m_nTx + 65536
                                                     : tcp->m_pDataSocket->GetQueuedSendCount() > 0;
        if (!waiting)
            return;
        askedDuringAWait = true;
        sinceAsked.start();
        ask.stop();
        AskToClose(c.ask, frame);
    });
    ask.start();
    if (c.load != Load::AutoAck)
        QueueClick(tcp->GetDlgItem(c.load == Load::Auto ? IDC_AUTO : IDC_SEND)->m_hWnd);

    if (c.ask != Ask::NewDocument) {
        EXPECT_TRUE(RunLoopUntil([&] { return m_app->m_pMainWnd == nullptr; }, 30000))
            << "the program did not end";
        EXPECT_TRUE(askedDuringAWait);
        EXPECT_LT(sinceAsked.elapsed(), kActMs) << "the close waited for the peer";
        peer.Stop();
        if (m_app->m_pMainWnd != nullptr)
            return;
        m_app->ExitInstance();
        m_app.reset();
        const std::string config = ConfigFile();
        EXPECT_NE(config.find("m_nPort = " + std::to_string(listener.Port())), std::string::npos)
            << config;
        EXPECT_NE(config.find(c.load == Load::Auto ? "m_bContinuous = 1" : "m_bContinuous = 0"),
                  std::string::npos)
            << config;
        return;
    }
    EXPECT_TRUE(RunLoopUntil([&] { return askedDuringAWait && tcp->m_nState == 0; }, 30000))
        << "the new document did not come";
    EXPECT_LT(sinceAsked.elapsed(), kActMs) << "the new document waited for the peer";
    peer.Stop();
    CloseAndEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Asks, AppWaitTest,
    ::testing::Values(
        WaitCase{"QueuedCloseDuringALongSendToASlowReader", Ask::QueuedClose, Load::Send,
                 PeerPace{2000, 100}},
        WaitCase{"DeliveredCloseDuringALongSendToASlowReader", Ask::DeliveredClose, Load::Send,
                 PeerPace{2000, 100}},
        WaitCase{"CloseWhileAutoSendsToAPeerThatNeverReads", Ask::QueuedClose, Load::Auto, {}},
        WaitCase{"CloseWhileEchoingAFloodThePeerNeverReads", Ask::QueuedClose, Load::AutoAck,
                 PeerPace{0, 50, true}},
        WaitCase{"SigtermWhileEchoingAFloodReadSlowly", Ask::Signal, Load::AutoAck,
                 PeerPace{4096, 250, true}},
        WaitCase{"SigtermDuringALongSendToASlowReader", Ask::Signal, Load::Send,
                 PeerPace{4096, 250}},
        WaitCase{"NewDocumentDuringALongSendToASlowReader", Ask::NewDocument, Load::Send,
                 PeerPace{2000, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// The close box while Connect waits for a peer that never answers: the program ends at once,
// not at the connect's bound, with no box about the connect it gave up.
class AppConnectCloseTest : public AppTest, public ::testing::WithParamInterface<Ask> {};

TEST_P(AppConnectCloseTest, EndsTheProgramAtOnceAndSavesTheSettings) {
    Start();
    // As the program's loop does: a termination signal closes the main window.
    CTerminationSignals endOnSignals;
    CTcpPage* tcp = View()->m_pTcpPage.get();
    // A listener whose backlog is full and that never accepts: the connection is not answered.
    SilentLoopbackListener silent;
    tcp->SetDlgItemText(IDC_PORT, std::to_string(silent.Port()).c_str());
    std::vector<std::string> boxes;
    SetMessageBoxHandler([&](const CString& text, UINT) {
        boxes.push_back(text.Str());
        return 1;
    });

    QWidget* frame = Frame()->m_hWnd;
    QElapsedTimer sinceAsked;
    QTimer ask;
    ask.setInterval(5);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        if (!CBlockingHold::IsActive())
            return;
        ask.stop();
        sinceAsked.start();
        AskToClose(GetParam(), frame);
    });
    ask.start();
    QueueClick(tcp->GetDlgItem(IDC_CONNECT)->m_hWnd);
    EXPECT_TRUE(RunLoopUntil([&] { return m_app->m_pMainWnd == nullptr; }, 30000))
        << "the program did not end";
    EXPECT_TRUE(sinceAsked.isValid()) << "the close came after the connect";
    EXPECT_LT(sinceAsked.elapsed(), kActMs) << "the close waited for the connect";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    SetMessageBoxHandler({});
    if (m_app->m_pMainWnd != nullptr)
        return;
    m_app->ExitInstance();
    m_app.reset();
    EXPECT_NE(ConfigFile().find("m_nPort = " + std::to_string(silent.Port())), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Asks, AppConnectCloseTest,
                         ::testing::Values(Ask::QueuedClose, Ask::DeliveredClose, Ask::Signal),
                         [](const auto& info) {
                             switch (info.param) {
                             case Ask::QueuedClose:
                                 return std::string("QueuedClose");
                             case Ask::DeliveredClose:
                                 return std::string("DeliveredClose");
                             default:
                                 return std::string("Sigterm");
                             }
                         });

} // namespace
