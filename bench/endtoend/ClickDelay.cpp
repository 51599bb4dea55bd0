// How long a click waits while the TCP page is busy with its peer: the delay from the click
// entering the window system's queue (Qt's platform-integration interface, as a desktop click
// does) to the check box's handler running, p50, p99 and max, under these loads on 127.0.0.1:
//  - flood: a client sends as fast as loopback carries, AutoAck off;
//  - flood_autoack: the same with AutoAck on, the client reading the echo as fast as it comes;
//  - auto_slow_reader: Auto every 10 ms with a 10000-character text to a client that reads
//    8 KiB every 50 ms;
//  - autoack_slow_reader: AutoAck on, a client that floods and reads the echo back at about
//    0.5 MB/s;
//  - auto_16k_reader, autoack_16k_reader: the same two against a client that reads 4 KiB
//    every 250 ms (16 KiB/s, about a serial bridge at 115200 baud);
//  - auto_no_reader, autoack_no_reader: the same against a client that reads nothing.
// The clicks come from a thread of their own, one every 100 ms, so they do not wait for the
// page's thread to send them. Then, still under the load, the window's close box: the time from
// the close entering the queue to the page gone with its socket.
// Prints "figure: click_delay_<load>_<p50|p99|max> <ms> ms",
// "figure: click_delay_<load>_unhandled <n> clicks" and "figure: click_close_<load>_ms";
// an argument runs only the loads whose name holds it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <qpa/qwindowsysteminterface.h>
#include <string>
#include <thread>
#include <vector>

#include "EndToEnd.h"
#include "pages/tcp/TcpPage.h"
#include "platform/net/Socket.h"
#include "res/resource.h"

namespace {

using namespace e2e;

constexpr auto kLoadRun = std::chrono::seconds(6);
constexpr auto kClickEvery = std::chrono::milliseconds(100);
// The clicks start once the load has filled the buffers.
constexpr auto kSettle = std::chrono::milliseconds(800);
constexpr std::size_t kBlock = 256 * 1024;

struct Load {
    const char* name;
    bool autoAck;
    bool autoSend;
    bool clientFloods;
    // Bytes the client reads every readEveryMs; 0 reads nothing, -1 reads as fast as data
    // comes.
    int readBytes;
    int readEveryMs;
};

constexpr Load kLoads[] = {
    {"flood", false, false, true, 0, 50},
    {"flood_autoack", true, false, true, -1, 50},
    {"auto_slow_reader", false, true, false, 8 * 1024, 50},
    {"autoack_slow_reader", true, false, true, 25 * 1024, 50},
    {"auto_16k_reader", false, true, false, 4 * 1024, 250},
    {"autoack_16k_reader", true, false, true, 4 * 1024, 250},
    {"auto_no_reader", false, true, false, 0, 250},
    {"autoack_no_reader", true, false, true, 0, 250},
};

// The page as the view makes it, connected as a client to a listener of this program.
class ClientPage {
public:
    explicit ClientPage(const Load& load) {
        m_host.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        CRect(0, 0, 800, 560), nullptr, 0);
        m_page.Create(IDD_TCP_PAGE, &m_host);
        m_page.ModifyStyle(WS_DISABLED, WS_VISIBLE);
        m_page.OnInitialUpdate();
        sockaddr_in sin = Loopback(0);
        ::bind(m_listener.Get(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
        ::listen(m_listener.Get(), 1);
        m_page.m_TcpType = 0;
        m_page.m_remoteIp = "127.0.0.1";
        m_page.m_nPort = LocalPort(m_listener.Get());
        m_page.m_bAutoAck = load.autoAck ? TRUE : FALSE;
        m_page.m_bNoView = TRUE;
        m_page.m_sendData = CString(std::string(10000, 'a').c_str());
        m_page.m_nSendInterval = 10;
        m_page.UpdateData(FALSE);
        m_page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CONNECT, BN_CLICKED), 0);
        m_peer = std::make_unique<Fd>(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (load.autoSend) {
            m_page.m_bContinuous = TRUE;
            m_page.UpdateData(FALSE);
            m_page.SetTimer(kTcpAutoSendTimer, 10, nullptr);
        }
    }
    ~ClientPage() { Destroy(); }
    // The page and its socket go, as when the program closes.
    void Destroy() {
        if (m_page.m_hWnd == nullptr)
            return;
        m_page.KillTimer(kTcpAutoSendTimer);
        m_page.DestroyWindow();
    }
    QWidget* Host() const { return m_host.m_hWnd; }
    ClientPage(const ClientPage&) = delete;
    ClientPage& operator=(const ClientPage&) = delete;

    bool Connected() const { return m_page.m_nState == 1 && m_peer && m_peer->Valid(); }
    int PeerFd() const { return m_peer->Get(); }
    QAbstractButton* Box() const {
        return qobject_cast<QAbstractButton*>(m_page.GetDlgItem(IDC_HEX_VIEW)->m_hWnd);
    }

private:
    Fd m_listener{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    CWnd m_host;
    CTcpPage m_page;
    std::unique_ptr<Fd> m_peer;
};

// The client's side of the load, on a thread of its own, until told to stop.
void RunPeer(int fd, const Load& load, const std::atomic<bool>& stop) {
    std::vector<char> block(kBlock, 'f');
    std::vector<char> sink(kBlock);
    auto nextRead = Clock::now();
    const auto end = Clock::now() + kLoadRun + std::chrono::seconds(5);
    while (!stop && Clock::now() < end) {
        if (load.clientFloods)
            ::send(fd, block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (load.readBytes < 0) {
            while (::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT) > 0) {
            }
        } else if (load.readBytes > 0 && Clock::now() >= nextRead) {
            ::recv(fd, sink.data(), static_cast<std::size_t>(load.readBytes), MSG_DONTWAIT);
            nextRead += std::chrono::milliseconds(load.readEveryMs);
        }
        pollfd pfd{fd, static_cast<short>(load.clientFloods ? POLLOUT : 0), 0};
        ::poll(&pfd, 1, 1);
    }
}

// Takes the host window's close: the benchmark ends the page itself.
class CloseCatcher : public QObject {
public:
    explicit CloseCatcher(QWidget* window) { window->installEventFilter(this); }
    bool Closed() const { return m_closed; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return false;
        m_closed = true;
        event->ignore();
        return true;
    }

private:
    std::atomic<bool> m_closed{false};
};

// Clicks that entered the queue and the moments their handler ran.
class ClickLog {
public:
    void Queued() {
        std::lock_guard lock(m_mutex);
        m_queued.push_back(Clock::now());
    }
    void Handled() {
        std::lock_guard lock(m_mutex);
        m_handled.push_back(Clock::now());
    }
    bool AllHandled() {
        std::lock_guard lock(m_mutex);
        return m_handled.size() >= m_queued.size();
    }
    // The delay of each click whose handler ran, in milliseconds; clicks are handled in order.
    std::vector<double> Delays(int& unhandled) {
        std::lock_guard lock(m_mutex);
        std::vector<double> delays;
        for (std::size_t i = 0; i < m_queued.size() && i < m_handled.size(); ++i)
            delays.push_back(
                std::chrono::duration<double, std::milli>(m_handled[i] - m_queued[i]).count());
        unhandled = static_cast<int>(m_queued.size() - delays.size());
        return delays;
    }

private:
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_queued;
    std::vector<Clock::time_point> m_handled;
};

void MeasureLoad(const Load& load) {
    ClientPage page(load);
    if (!page.Connected())
        return;
    QAbstractButton* box = page.Box();
    QWindow* window = box->window()->windowHandle();
    const QPointF local = box->mapTo(box->window(), box->rect().center());
    const QPointF global = window->mapToGlobal(local.toPoint());
    ClickLog log;
    QObject::connect(box, &QAbstractButton::clicked, [&log] { log.Handled(); });

    std::atomic<bool> stop{false};
    std::thread peer([&] { RunPeer(page.PeerFd(), load, stop); });
    WithEventLoop([&] {
        std::this_thread::sleep_for(kSettle);
        const auto end = Clock::now() + kLoadRun;
        while (Clock::now() < end) {
            log.Queued();
            QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::LeftButton,
                                                     Qt::LeftButton, QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton,
                                                     Qt::LeftButton, QEvent::MouseButtonRelease);
            std::this_thread::sleep_for(kClickEvery);
        }
        // The last clicks are given the send bound and a second to come through.
        const auto last =
            Clock::now() + std::chrono::milliseconds(SocketTimeouts::kDefaultSendStallMs + 1000);
        while (!log.AllHandled() && Clock::now() < last)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // The close box under the same load: from the close entering the queue to the page and
    // its socket gone.
    CloseCatcher closer(page.Host());
    const auto closeAsked = Clock::now();
    WithEventLoop([&] {
        QWindowSystemInterface::handleCloseEvent(window);
        const auto last = Clock::now() + std::chrono::seconds(60);
        while (!closer.Closed() && Clock::now() < last)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    page.Destroy();
    const double closeMs =
        std::chrono::duration<double, std::milli>(Clock::now() - closeAsked).count();
    stop = true;
    peer.join();

    int unhandled = 0;
    const std::vector<double> delays = log.Delays(unhandled);
    const std::string name = std::string("click_delay_") + load.name;
    Figure(name + "_p50", Percentile(delays, 0.5), "ms");
    Figure(name + "_p99", Percentile(delays, 0.99), "ms");
    Figure(name + "_max", Percentile(delays, 1.0), "ms");
    std::printf("figure: %s_unhandled %d clicks\n", name.c_str(), unhandled);
    Figure(std::string("click_close_") + load.name + "_ms", closeMs, "ms");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    return e2e::Main(argc, argv, "tarvex-click-bench",
                     {{"flood", [] { MeasureLoad(kLoads[0]); }},
                      {"flood_autoack", [] { MeasureLoad(kLoads[1]); }},
                      {"auto_slow_reader", [] { MeasureLoad(kLoads[2]); }},
                      {"autoack_slow_reader", [] { MeasureLoad(kLoads[3]); }},
                      {"auto_16k_reader", [] { MeasureLoad(kLoads[4]); }},
                      {"autoack_16k_reader", [] { MeasureLoad(kLoads[5]); }},
                      {"auto_no_reader", [] { MeasureLoad(kLoads[6]); }},
                      {"autoack_no_reader", [] { MeasureLoad(kLoads[7]); }}});
}
