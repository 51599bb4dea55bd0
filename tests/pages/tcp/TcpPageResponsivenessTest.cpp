// The TCP page and the window's responsiveness: input during a blocked Connect is handled
// after it returns, in order; a peer that floods the page cannot keep a click waiting, and
// nothing of the flood is lost.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "TcpPageFixture.h"
#include "WindowSystemInput.h"
#include "platform/core/BlockingHold.h"
#include "platform/desktop/MessageBox.h"
#include "platform/net/Socket.h"
#include "res/resource.h"

namespace {

// A click as the window system delivers it: through the event queue.
void PostClick(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    const QPointF global = target->mapToGlobal(at);
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

class TcpResponsivenessTest : public TcpPageTest {};

TEST_F(TcpResponsivenessTest, AClickDuringABlockedConnectIsHandledAfterItReturns) {
    CSocket::SetTimeoutsForTest({400, SocketTimeouts::kDefaultSendStallMs});
    // A listener whose backlog is full and that never accepts: the connection is not answered.
    SilentLoopbackListener silent;
    OpenPage();
    SetText(IDC_PORT, std::to_string(silent.Port()));

    // What the page shows when the failure is reported, i.e. when Connect has returned.
    std::string countersAtBox;
    bool closeConnectEnabledAtBox = true;
    std::vector<std::string> boxes;
    SetMessageBoxHandler([&](const CString& text, UINT) {
        boxes.push_back(text.Str());
        countersAtBox = Text(IDC_RXTX);
        closeConnectEnabledAtBox = Enabled(IDC_CLOSE_CONNECT);
        return IDOK;
    });
    QWidget* clear = m_page->GetDlgItem(IDC_CLEAR)->m_hWnd;
    bool clickPostedDuringHold = false;
    QTimer::singleShot(50, clear, [&] {
        clickPostedDuringHold = CBlockingHold::IsActive();
        PostClick(clear);
    });

    Click(IDC_CONNECT); // waits up to the bound
    EXPECT_TRUE(clickPostedDuringHold);
    EXPECT_EQ(boxes, std::vector<std::string>{"connect wrong"});
    EXPECT_EQ(countersAtBox, "RXTX") << "the click was handled during the wait";
    EXPECT_FALSE(closeConnectEnabledAtBox); // disabled during the attempt

    // After the call: the held click on Clear is handled.
    EXPECT_TRUE(PumpUntil([&] { return Text(IDC_RXTX) == "RX:0, TX:0"; }));
    EXPECT_EQ(m_page->m_nState, 0);
    SetMessageBoxHandler({});
}

TEST_F(TcpResponsivenessTest, DataThatArrivesWhileASendWaitsForThePeerIsReadAtOnce) {
    OpenPage();
    LoopbackListener listener;
    SetBufferSizes(listener.Fd(), 4096, 4096);
    UniqueFd peer = ConnectToPeer(listener);
    SetPageSendBuffer(4096);
    const std::string text = PatternBytes(30000);
    SetText(IDC_SEND_DATA, text);
    Click(IDC_HEX_VIEW); // text view

    // The click queues the text; the peer reads nothing yet, so most of it waits.
    ClickControl(m_page.get(), IDC_SEND);
    ASSERT_GT(QueuedOf(*m_page), 0) << "the send did not wait; the test proved nothing";
    SendWithoutPumping(peer.Get(), "hi");
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nRx == 2; }));
    EXPECT_GT(QueuedOf(*m_page), 0) << "the reception waited for the send";
    EXPECT_EQ(LogText(), "hi\r\n");
    EXPECT_LT(m_page->m_nTx, 30000);

    // The peer drains the connection: every byte arrives, in order, and is counted.
    std::string received;
    EXPECT_TRUE(PumpUntil([&] {
        received += ReadWaiting(peer.Get());
        return received.size() >= text.size() && m_page->m_nTx == 30000;
    }));
    EXPECT_TRUE(received == text);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The peer floods the page and reads nothing back: the echo waits in the engine, and a click
// is handled at once. Once the peer reads, every echoed byte arrives, in order.
TEST_F(TcpResponsivenessTest, AnEchoThePeerDoesNotReadNeverHoldsAClick) {
    OpenPage();
    LoopbackListener listener;
    SetBufferSizes(listener.Fd(), 4096, 4096);
    UniqueFd peer = ConnectToPeer(listener);
    SetPageSendBuffer(4096);
    Click(IDC_AUTOACK);
    Click(IDC_NO_VIEW);
    constexpr int kTotal = 3 * 204800 + 100;
    const std::string flood = PatternBytes(kTotal);
    ASSERT_TRUE(SendWithoutPumping(peer.Get(), flood));
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nRx == kTotal; }));
    ASSERT_LT(m_page->m_nTx, kTotal) << "the echo did not wait; the test proved nothing";

    QueueClick(m_page->GetDlgItem(IDC_HEX_VIEW)->m_hWnd);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_bHexView == 0; }, 5000));
    // Far below the send bound (30 s) a click held behind the echo would take.
    EXPECT_LT(timer.elapsed(), 2000) << "the click waited for the echo";

    std::string echoed;
    EXPECT_TRUE(PumpUntil([&] {
        echoed += ReadWaiting(peer.Get());
        return echoed.size() >= flood.size() && m_page->m_nTx == kTotal;
    }));
    EXPECT_TRUE(echoed == flood);
    EXPECT_EQ(Text(IDC_RXTX), "RX:" + std::to_string(kTotal) + ", TX:" + std::to_string(kTotal));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// A peer that sends as fast as loopback carries, from a thread of its own, for a bounded
// time and amount; it counts what it sent and ends with an orderly close.
class Flooder {
public:
    explicit Flooder(int fd) : m_fd(fd) {
        m_thread = std::thread([this] { Run(); });
    }
    ~Flooder() {
        Stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    void Stop() { m_stop = true; }
    bool Done() const { return m_done; }
    std::uint64_t Sent() const { return m_sent; }

private:
    void Run() {
        std::string block = PatternBytes(256 * 1024);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!m_stop && m_sent < (std::uint64_t{3} << 30) &&
               std::chrono::steady_clock::now() < end) {
            const ssize_t n = ::send(m_fd, block.data(), block.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            m_sent += static_cast<std::uint64_t>(n);
        }
        ::shutdown(m_fd, SHUT_WR);
        m_done = true;
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<std::uint64_t> m_sent{0};
    std::thread m_thread;
};

struct FloodCase {
    const char* name;
    bool hexView;
    bool noView;
};

class TcpFloodTest : public TcpPageTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(TcpFloodTest, AClickIsHandledPromptlyAndNothingIsLost) {
    const FloodCase& c = GetParam();
    OpenPage();
    LoopbackListener listener;
    UniqueFd peer = ConnectToPeer(listener);
    ASSERT_TRUE(peer.Valid());
    if (!c.hexView)
        Click(IDC_HEX_VIEW);
    if (c.noView)
        Click(IDC_NO_VIEW);
    ASSERT_EQ(m_page->m_bHexView != 0, c.hexView);
    ASSERT_EQ(m_page->m_bNoView != 0, c.noView);

    Flooder flood(peer.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_page->m_nRx > 8 * 204800; }, 20000));

    // A click while the flood goes on: the hex-view box reads the controls when it is handled.
    QElapsedTimer timer;
    timer.start();
    PostClick(m_page->GetDlgItem(IDC_HEX_VIEW)->m_hWnd);
    const bool handled = PumpUntil([&] { return (m_page->m_bHexView != 0) != c.hexView; }, 3000);
    const qint64 delay = timer.elapsed();
    EXPECT_TRUE(handled);
    EXPECT_LT(delay, 2000) << "the click waited behind the flood";
    EXPECT_FALSE(flood.Done()) << "the flood ended before the click; the test proved nothing";

    flood.Stop();
    ASSERT_TRUE(PumpUntil([&] { return flood.Done() && m_page->m_nState == 0; }, 30000));
    // Every byte counted, modulo the 32-bit counter.
    EXPECT_EQ(static_cast<std::uint32_t>(m_page->m_nRx), static_cast<std::uint32_t>(flood.Sent()));
}

INSTANTIATE_TEST_SUITE_P(Views, TcpFloodTest,
                         ::testing::Values(FloodCase{"NoView", true, true},
                                           FloodCase{"HexView", true, false},
                                           FloodCase{"TextView", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
