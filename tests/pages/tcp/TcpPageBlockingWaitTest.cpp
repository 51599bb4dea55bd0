// The TCP page and the user under load: input that comes through the window system is handled
// at once whatever the peer does, and a send is cut off only by a peer that takes nothing; TX
// counts what went onto the wire.
#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

#include "PacedPeer.h"
#include "TcpPageFixture.h"
#include "WindowSystemInput.h"
#include "platform/core/BlockingHold.h"
#include "platform/net/Resolver.h"
#include "platform/net/Socket.h"
#include "res/resource.h"

namespace {

// Ample for a click on a loaded machine, and far below the send bound (30 s) that a click held
// behind a waiting send would take with a peer that reads nothing.
constexpr int kHandledWithinMs = 3000;

void ExpectTheProgramsDispatcher() {
    if (std::getenv("QT_NO_GLIB") == nullptr) {
        ASSERT_TRUE(RunsOnGlibDispatcher()) << EventDispatcherName();
    }
}

struct StarvationCase {
    const char* name;
    bool autoSend;  // Auto at 100 ms with a 10000-character text
    bool autoAck;   // echo every block
    PeerPace pace;  // what the peer does
    int clickedBox; // the check box clicked under the load
};

class TcpLoadInputTest : public TcpPageTest,
                         public ::testing::WithParamInterface<StarvationCase> {};

// Nothing the peer does holds the window: a click that comes through the window system while
// sends back up or a flood is echoed is handled at once.
TEST_P(TcpLoadInputTest, AClickUnderLoadIsHandledAtOnce) {
    ExpectTheProgramsDispatcher();
    const StarvationCase& c = GetParam();
    OpenPage();
    LoopbackListener listener;
    SetBufferSizes(listener.Fd(), 65536, 65536);
    UniqueFd accepted = ConnectToPeer(listener);
    SetPageSendBuffer(65536);
    Click(IDC_NO_VIEW);
    if (c.autoAck)
        Click(IDC_AUTOACK);
    if (c.autoSend) {
        SetText(IDC_SEND_DATA, PatternBytes(10000));
        SetText(IDC_INTERVAL, "100");
        Click(IDC_AUTO);
    }
    PacedPeer peer(std::move(accepted), c.pace);
    const BOOL before = c.clickedBox == IDC_AUTO ? m_page->m_bContinuous : m_page->m_bHexView;
    auto current = [&] {
        return c.clickedBox == IDC_AUTO ? m_page->m_bContinuous : m_page->m_bHexView;
    };
    // The load is on: sends wait in the queue, or the flood is being read.
    ASSERT_TRUE(
        RunLoopUntil([&] { return QueuedOf(*m_page) > 0 || m_page->m_nRx > 1000000; }, 10000))
        << "no load";
    QueueClick(m_page->GetDlgItem(c.clickedBox)->m_hWnd);
    EXPECT_TRUE(RunLoopUntil([&] { return current() != before; }, kHandledWithinMs))
        << "the click was not handled";
    peer.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Peers, TcpLoadInputTest,
    ::testing::Values(StarvationCase{"AutoToAPeerThatNeverReads", true, false, {}, IDC_AUTO},
                      StarvationCase{"AutoAckToAFloodNeverRead", false, true, PeerPace{0, 50, true},
                                     IDC_HEX_VIEW},
                      StarvationCase{"AutoAckToAFloodReadSlowly", false, true,
                                     PeerPace{25000, 50, true}, IDC_HEX_VIEW},
                      // 4 KiB every 250 ms: about a serial bridge at 115200 baud.
                      StarvationCase{"AutoToAReaderOf16KiBPerSecond", true, false,
                                     PeerPace{4096, 250}, IDC_AUTO},
                      StarvationCase{"AutoAckToAFloodReadAt16KiBPerSecond", false, true,
                                     PeerPace{4096, 250, true}, IDC_HEX_VIEW}),
    [](const auto& info) { return std::string(info.param.name); });

// Sends that wait on a slow reader never fail, and TX is what reached the peer: the pieces of
// a send are never lost from the count, and every copy goes out whole.
TEST_F(TcpPageTest, AutoToASlowReaderCountsInTxExactlyWhatThePeerReceives) {
    // The reader's side announces room only once a 64 KB loopback segment or half its
    // buffer is free, which this reader takes up to about a second for: the bound is longer.
    CSocket::SetTimeoutsForTest({SocketTimeouts::kDefaultConnectMs, 3000});
    OpenPage();
    LoopbackListener listener;
    UniqueFd accepted = ConnectToPeer(listener);
    SetPageSendBuffer(64 * 1024);
    SetText(IDC_SEND_DATA, PatternBytes(10000));
    SetText(IDC_INTERVAL, "10");
    Click(IDC_AUTO);
    PacedPeer peer(std::move(accepted), PeerPace{8 * 1024, 50});
    // Long enough for the buffers to fill and the reader to set the pace for a while.
    ASSERT_TRUE(RunLoopUntil([&] { return peer.Received() >= 256 * 1024; }, 20000));
    Click(IDC_AUTO);
    ASSERT_EQ(m_page->m_bContinuous, 0);
    peer.Stop();
    // Every queued byte taken and reported, then read.
    EXPECT_TRUE(PumpUntil(
        [&] {
            peer.ReadWaitingNow();
            return QueuedOf(*m_page) == 0 &&
                   peer.Received() >= static_cast<std::uint64_t>(m_page->m_nTx);
        },
        10000));
    EXPECT_EQ(peer.Received(), static_cast<std::uint64_t>(m_page->m_nTx));
    EXPECT_EQ(m_page->m_nTx % 10000, 0) << "a send stopped part-way to a peer that reads";
}

// Clicks on Send faster than the peer reads queue behind each other: none fails, every byte of
// every text reaches the peer, and TX is what it got.
TEST_F(TcpPageTest, SendsClickedFasterThanAReaderTakesThemAllArriveWhole) {
    CSocket::SetTimeoutsForTest({SocketTimeouts::kDefaultConnectMs, 2000});
    OpenPage();
    LoopbackListener listener;
    SetBufferSizes(listener.Fd(), 16 * 1024, 16 * 1024);
    UniqueFd accepted = ConnectToPeer(listener);
    SetPageSendBuffer(64 * 1024);
    const std::string text = PatternBytes(60000);
    SetText(IDC_SEND_DATA, text);
    Click(IDC_NO_VIEW);
    PacedPeer peer(std::move(accepted), PeerPace{16 * 1024, 50});
    constexpr int kClicks = 8;
    for (int i = 0; i < kClicks; ++i)
        ClickControl(m_page.get(), IDC_SEND);
    EXPECT_GT(QueuedOf(*m_page), 0) << "the sends did not wait; the test proved nothing";
    EXPECT_TRUE(RunLoopUntil([&] { return QueuedOf(*m_page) == 0; }, 30000));
    peer.Stop();
    EXPECT_TRUE(PumpUntil([&] {
        peer.ReadWaitingNow();
        return peer.Received() >= static_cast<std::uint64_t>(kClicks) * text.size();
    }));
    EXPECT_EQ(peer.Received(), static_cast<std::uint64_t>(kClicks) * text.size());
    EXPECT_EQ(m_page->m_nTx, kClicks * static_cast<int>(text.size()));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The name lookup of Connect is a wait like the others: a click that comes during it is
// handled once Connect has returned, connected.
TEST_F(TcpPageTest, AClickDuringANameLookupIsHandledAfterConnectReturns) {
    ExpectTheProgramsDispatcher();
    auto answer = std::make_shared<std::promise<void>>();
    std::shared_future<void> answered = answer->get_future().share();
    SetResolverForTest([answered](const std::string&, std::uint32_t& ipv4) {
        answered.wait_for(std::chrono::seconds(5));
        ipv4 = htonl(INADDR_LOOPBACK);
        return true;
    });
    OpenPage();
    LoopbackListener listener;
    SetText(IDC_REMOTE_HOST, "slow.test");
    SetText(IDC_PORT, std::to_string(listener.Port()));
    QWidget* box = m_page->GetDlgItem(IDC_HEX_VIEW)->m_hWnd;
    int stateAtClick = -1;
    QObject::connect(static_cast<QAbstractButton*>(box), &QAbstractButton::clicked,
                     [&] { stateAtClick = m_page->m_nState; });
    QTimer::singleShot(30, box, [&] {
        QueueClick(box);
        QTimer::singleShot(50, box, [answer] { answer->set_value(); });
    });
    Click(IDC_CONNECT);
    EXPECT_EQ(m_page->m_nState, 1);
    EXPECT_EQ(stateAtClick, -1) << "the click was handled during the lookup";
    EXPECT_TRUE(RunLoopUntil([&] { return stateAtClick == 1; }, 5000));
    EXPECT_EQ(m_page->m_bHexView, 0);
}

} // namespace
