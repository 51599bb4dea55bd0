// How long a click waits while the TCP page is busy with its peer: the delay from the click
// entering the window system's queue (Qt's platform-integration interface, as a desktop click
// does) to the check box's handler running, p50, p99 and max, under four loads on 127.0.0.1:
//  - flood: a client sends as fast as loopback carries, AutoAck off;
//  - flood_autoack: the same with AutoAck on, the client reading the echo as fast as it comes;
//  - auto_slow_reader: Auto every 10 ms with a 10000-character text to a client that reads
//    8 KiB every 50 ms;
//  - autoack_slow_reader: AutoAck on, a client that floods and reads the echo back at about
//    0.5 MB/s.
// The clicks come from a thread of their own, one every 100 ms, so they do not wait for the
// page's thread to send them. Prints "figure: click_delay_<load>_<p50|p99|max> <ms> ms" and
// "figure: click_delay_<load>_unhandled <n> clicks"; an argument runs only the loads whose
// name holds it.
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
    // Bytes the client reads every 50 ms; 0 reads nothing, -1 reads as fast as data comes.
    int readPer50ms;
};

constexpr Load kLoads[] = {
    {"flood", false, false, true, 0},
    {"flood_autoack", true, false, true, -1},
    {"auto_slow_reader", false, true, false, 8 * 1024},
    {"autoack_slow_reader", true, false, true, 25 * 1024},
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
    ~ClientPage() {
        m_page.KillTimer(kTcpAutoSendTimer);
        m_page.DestroyWindow();
    }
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
        if (load.readPer50ms < 0) {
            while (::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT) > 0) {
            }
        } else if (load.readPer50ms > 0 && Clock::now() >= nextRead) {
            ::recv(fd, sink.data(), static_cast<std::size_t>(load.readPer50ms), MSG_DONTWAIT);
            nextRead += std::chrono::milliseconds(50);
        }
        pollfd pfd{fd, static_cast<short>(load.clientFloods ? POLLOUT : 0), 0};
        ::poll(&pfd, 1, 1);
    }
}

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
    stop = true;
    peer.join();

    int unhandled = 0;
    const std::vector<double> delays = log.Delays(unhandled);
    const std::string name = std::string("click_delay_") + load.name;
    Figure(name + "_p50", Percentile(delays, 0.5), "ms");
    Figure(name + "_p99", Percentile(delays, 0.99), "ms");
    Figure(name + "_max", Percentile(delays, 1.0), "ms");
    std::printf("figure: %s_unhandled %d clicks\n", name.c_str(), unhandled);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    return e2e::Main(argc, argv, "tarvex-click-bench",
                     {{"flood", [] { MeasureLoad(kLoads[0]); }},
                      {"flood_autoack", [] { MeasureLoad(kLoads[1]); }},
                      {"auto_slow_reader", [] { MeasureLoad(kLoads[2]); }},
                      {"autoack_slow_reader", [] { MeasureLoad(kLoads[3]); }}});
}
