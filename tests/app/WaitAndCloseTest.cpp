// The whole program while a blocking send waits: what the user asks for through the window
// system then (closing the window, a new document) is carried out once the wait is over,
// never inside it, and a close saves the settings as any close does.
#include <cstdlib>
#include <string>

#include <QTimer>
#include <QWidget>

#include "AppFixture.h"
#include "LoopbackPeer.h"
#include "PacedPeer.h"
#include "WindowSystemInput.h"
#include "pages/tcp/TcpPage.h"
#include "platform/core/BlockingHold.h"
#include "platform/net/Socket.h"
#include "res/resource.h"

namespace {

constexpr int kSendBoundMs = 500;

enum class Ask { QueuedClose, DeliveredClose, NewDocument };

struct WaitCase {
    const char* name;
    Ask ask;
    bool autoSend; // Auto at 100 ms with a 10000-character text, else one Send of 60000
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

TEST_P(AppWaitTest, WhatTheUserAsksDuringAWaitIsDoneAfterIt) {
    if (std::getenv("QT_NO_GLIB") == nullptr) {
        ASSERT_TRUE(RunsOnGlibDispatcher()) << EventDispatcherName();
    }
    const WaitCase& c = GetParam();
    CSocket::SetTimeoutsForTest({SocketTimeouts::kDefaultConnectMs, kSendBoundMs});
    Start();
    CTcpPage* tcp = View()->m_pTcpPage.get();
    LoopbackListener listener;
    SetBufferSizes(listener.Fd(), 4096, 4096);
    tcp->SetDlgItemText(IDC_PORT, std::to_string(listener.Port()).c_str());
    ClickControl(tcp, IDC_CONNECT);
    UniqueFd accepted = listener.Accept();
    ASSERT_TRUE(accepted.Valid());
    ASSERT_EQ(tcp->m_nState, 1);
    SetBufferSizes(static_cast<int>(tcp->m_pDataSocket->m_hSocket), 4096, 4096);
    tcp->SetDlgItemText(IDC_SEND_DATA, Pattern(c.autoSend ? 10000 : 60000).c_str());
    PacedPeer peer(std::move(accepted), c.pace);

    // The request comes through the window system while a send waits; the send itself is a
    // click as well, or the timer of automatic sending.
    QWidget* frame = Frame()->m_hWnd;
    bool askedDuringAWait = false;
    QTimer ask;
    ask.setInterval(5);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        if (!CBlockingHold::IsActive())
            return;
        askedDuringAWait = true;
        ask.stop();
        switch (c.ask) {
        case Ask::QueuedClose:
            QueueClose(frame);
            break;
        case Ask::DeliveredClose:
            CloseNow(frame);
            break;
        case Ask::NewDocument:
            QueueKey(frame, Qt::Key_N, Qt::ControlModifier);
            break;
        }
    });
    ask.start();
    QueueClick(tcp->GetDlgItem(c.autoSend ? IDC_AUTO : IDC_SEND)->m_hWnd);

    if (c.ask != Ask::NewDocument) {
        EXPECT_TRUE(RunLoopUntil([&] { return m_app->m_pMainWnd == nullptr; }, 15000))
            << "the program did not end";
        EXPECT_TRUE(askedDuringAWait);
        peer.Stop();
        if (m_app->m_pMainWnd != nullptr)
            return;
        m_app->ExitInstance();
        m_app.reset();
        const std::string config = ConfigFile();
        EXPECT_NE(config.find("m_nPort = " + std::to_string(listener.Port())), std::string::npos)
            << config;
        EXPECT_NE(config.find(c.autoSend ? "m_bContinuous = 1" : "m_bContinuous = 0"),
                  std::string::npos)
            << config;
        return;
    }
    EXPECT_TRUE(RunLoopUntil([&] { return askedDuringAWait && tcp->m_nState == 0; }, 15000))
        << "the new document did not come";
    peer.Stop();
    CloseAndEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Asks, AppWaitTest,
    ::testing::Values(WaitCase{"QueuedCloseDuringALongSendToASlowReader", Ask::QueuedClose, false,
                               PeerPace{2000, 100}},
                      WaitCase{"DeliveredCloseDuringALongSendToASlowReader", Ask::DeliveredClose,
                               false, PeerPace{2000, 100}},
                      WaitCase{
                          "CloseWhileAutoSendsToAPeerThatNeverReads", Ask::QueuedClose, true, {}},
                      WaitCase{"NewDocumentDuringALongSendToASlowReader", Ask::NewDocument, false,
                               PeerPace{2000, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
