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
    LoopbackListener silent(0);
    std::vector<UniqueFd> fillers;
    for (int i = 0; i < 4; ++i)
        fillers.push_back(ConnectLoopbackNonBlocking(silent.Port()));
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

TEST_F(TcpResponsivenessTest, DataThatArrivesDuringABlockedSendIsReadAfterIt) {
    CSocket::SetTimeoutsForTest({SocketTimeouts::kDefaultConnectMs, 3000});
    OpenPage();
    LoopbackListener listener;
    SetBufferSizes(listener.Fd(), 4096, 4096);
    UniqueFd peer = ConnectToPeer(listener);
    SetPageSendBuffer(4096);
    const std::string text = PatternBytes(30000);
    SetText(IDC_SEND_DATA, text);
    Click(IDC_HEX_VIEW); // text view

    // The peer sends while the page's send waits; later it drains the connection.
    bool blockedWhenDataCame = false;
    bool blockedLater = false;
    int rxLater = -1;
    std::string received;
    QTimer drainer;
    QObject::connect(&drainer, &QTimer::timeout, [&] { received += ReadWaiting(peer.Get()); });
    QTimer::singleShot(30, m_page->m_hWnd, [&] {
        blockedWhenDataCame = CBlockingHold::IsActive();
        SendWithoutPumping(peer.Get(), "hi");
    });
    QTimer::singleShot(150, m_page->m_hWnd, [&] {
        blockedLater = CBlockingHold::IsActive();
        rxLater = m_page->m_nRx;
        drainer.start(5);
    });
    Click(IDC_SEND);
    drainer.stop();
    EXPECT_TRUE(blockedWhenDataCame);
    EXPECT_TRUE(blockedLater) << "the send did not wait; the test proved nothing";
    EXPECT_EQ(rxLater, 0) << "a notification was handled during the send";
    EXPECT_EQ(m_page->m_nTx, 30000);
    EXPECT_TRUE(m_boxes.Texts().empty());
    // After the send: the held notification is delivered and the data read.
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nRx == 2; }));
    EXPECT_EQ(LogText(), "hi\r\n");
    received += ReadCount(peer.Get(), text.size() - received.size());
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text);
}

// Records RX when a posted click reaches the widget, before the widget handles it.
class ClickWatcher : public QObject {
public:
    ClickWatcher(QWidget* target, const int& rx) : m_rx(rx) { target->installEventFilter(this); }
    int RxAtClick() const { return m_rxAtClick; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && m_rxAtClick < 0)
            m_rxAtClick = m_rx;
        return false;
    }

private:
    const int& m_rx;
    int m_rxAtClick = -1;
};

// Each full block costs more than the receive budget here: its echo stalls until the send
// bound, since the peer never reads. The receive handling then ends after one block, and a
// click that came meanwhile is handled before the next one.
TEST_F(TcpResponsivenessTest, AReceiveHandlingEndsWhenItsTimeBudgetIsSpent) {
    CSocket::SetTimeoutsForTest({SocketTimeouts::kDefaultConnectMs, 3 * kTcpReceiveBudgetMs});
    OpenPage();
    LoopbackListener listener;
    SetBufferSizes(listener.Fd(), 4096, 4096);
    UniqueFd peer = ConnectToPeer(listener);
    SetPageSendBuffer(4096);
    Click(IDC_AUTOACK);
    Click(IDC_NO_VIEW);
    constexpr int kTotal = 3 * 204800 + 100;
    PutWaiting(peer.Get(), PatternBytes(kTotal));

    QWidget* hexView = m_page->GetDlgItem(IDC_HEX_VIEW)->m_hWnd;
    ClickWatcher watcher(hexView, m_page->m_nRx);
    // The click comes while the first block's echo waits.
    bool clickedDuringHandling = false;
    QTimer::singleShot(kTcpReceiveBudgetMs / 2, hexView, [&] {
        clickedDuringHandling = CBlockingHold::IsActive();
        PostClick(hexView);
    });
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nRx == kTotal && watcher.RxAtClick() >= 0; }));
    EXPECT_TRUE(clickedDuringHandling);
    const int rxAtClick = watcher.RxAtClick();
    EXPECT_TRUE(rxAtClick > 0 && rxAtClick < kTotal)
        << "the click came at RX " << rxAtClick << " of " << kTotal
        << ": it waited for the backlog";
    EXPECT_EQ(m_page->m_bHexView, 0);
    // Nothing lost: every block counted once; no echo went through whole.
    EXPECT_EQ(m_page->m_nRx, kTotal);
    EXPECT_EQ(Text(IDC_RXTX),
              "RX:" + std::to_string(kTotal) + ", TX:" + std::to_string(m_page->m_nTx));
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
