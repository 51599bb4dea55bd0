// End-to-end figures of the UDP page on 127.0.0.1, beside socat's and ncat's in the same run
// and two bare sockets as the floor: echo rate with a window of datagrams in flight and round
// trips of 64 and 1400 bytes, with no view, the hex view and the text view; the rate the hex
// view allows; how late a timer tick comes during a flood; and the processor time and paints
// of the page under a fixed offered load. Prints "figure: <name> <value> <unit>" and
// "ratio: <name> <value>" lines.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EndToEnd.h"
#include "common/SendOptions.h"
#include "pages/udp/UdpPage.h"
#include "res/resource.h"

namespace {

using namespace e2e;

constexpr auto kEchoRun = std::chrono::seconds(5);
constexpr auto kFloodRun = std::chrono::seconds(5);
constexpr int kWindow = 32;     // datagrams in flight
constexpr int kLossWaitMs = 20; // an echo this late counts its window as lost
constexpr int kRoundTrips = 20000;
constexpr auto kRoundTripCap = std::chrono::seconds(5);
constexpr int kTickMs = 10;
constexpr auto kLoadRun = std::chrono::seconds(3);
constexpr std::size_t kLoadSize = 1400;

int UdpSocket(std::uint16_t port = 0) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin = Loopback(port);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
    int size = 1 << 21;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    return fd;
}

std::uint16_t FreePort() {
    Fd fd(UdpSocket());
    return LocalPort(fd.Get());
}

bool Readable(int fd, int timeoutMs) {
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, timeoutMs) > 0 && (pfd.revents & POLLIN) != 0;
}

// A client socket that has had one echo from the peer, so the peer is ready and, for peers
// that answer only their first sender, tied to this socket.
std::optional<int> ReadyClient(std::uint16_t port) {
    int fd = UdpSocket();
    sockaddr_in to = Loopback(port);
    char buf[65536];
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < end) {
        ::sendto(fd, "probe", 5, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (Readable(fd, 50)) {
            // Let late probe echoes arrive, then take them all.
            while (Readable(fd, 50))
                ::recv(fd, buf, sizeof buf, 0);
            return fd;
        }
    }
    ::close(fd);
    return std::nullopt;
}

struct EchoResult {
    double perSecond = 0;      // bytes echoed, in datagrams of the size sent
    double readsPerSecond = 0; // datagrams that came back: fewer when the peer joins them
    long long lost = 0;
};

// Keeps kWindow datagrams in flight for the run. Counting bytes, not reads, lets a peer that
// joins datagrams through a pipe be measured on the same scale.
EchoResult RunEcho(int fd, std::uint16_t port, std::size_t size) {
    sockaddr_in to = Loopback(port);
    std::vector<char> out(size, 'x');
    std::vector<char> in(65536);
    long long sentBytes = 0, receivedBytes = 0, lostBytes = 0, reads = 0;
    const long long windowBytes = static_cast<long long>(size) * kWindow;
    const auto start = Clock::now();
    while (Clock::now() - start < kEchoRun) {
        while (sentBytes - receivedBytes - lostBytes < windowBytes) {
            if (::sendto(fd, out.data(), size, 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to) < 0)
                break;
            sentBytes += static_cast<long long>(size);
        }
        if (!Readable(fd, kLossWaitMs)) {
            lostBytes = sentBytes - receivedBytes; // the window is given up; new datagrams go out
            continue;
        }
        while (Readable(fd, 0)) {
            ssize_t n = ::recv(fd, in.data(), in.size(), 0);
            if (n > 0) {
                receivedBytes += n;
                ++reads;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Stragglers still count as echoed.
    while (Readable(fd, 100)) {
        ssize_t n = ::recv(fd, in.data(), in.size(), 0);
        if (n > 0)
            receivedBytes += n;
    }
    EchoResult r;
    r.perSecond = static_cast<double>(receivedBytes) / static_cast<double>(size) / seconds;
    r.readsPerSecond = static_cast<double>(reads) / seconds;
    r.lost = std::max(0LL, (sentBytes - receivedBytes) / static_cast<long long>(size));
    return r;
}

struct RoundTrip {
    double medianUs = 0;
    double p99Us = 0;
    double p999Us = 0;
    double maxUs = 0;
};

RoundTrip RunRoundTrips(int fd, std::uint16_t port, std::size_t size) {
    sockaddr_in to = Loopback(port);
    std::vector<char> out(size, 'p');
    char in[65536];
    std::vector<double> times;
    const auto cap = Clock::now() + kRoundTripCap;
    for (int i = 0; i < kRoundTrips && Clock::now() < cap; ++i) {
        const auto t0 = Clock::now();
        ::sendto(fd, out.data(), size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (!Readable(fd, 200))
            continue; // lost: not a round trip
        ::recv(fd, in, sizeof in, 0);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return {Percentile(times, 0.5), Percentile(times, 0.99), Percentile(times, 0.999),
            Percentile(times, 1.0)};
}

// The page as the view makes it, bound to a port, echoing.
class PageUnderTest {
public:
    PageUnderTest(bool noView, bool hexView, const LogOptions* options = nullptr)
        : m_port(FreePort()) {
        m_host.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        CRect(0, 0, 800, 560), nullptr, 0);
        m_page.Create(IDD_UDP_PAGE, &m_host);
        m_page.ModifyStyle(WS_DISABLED, WS_VISIBLE);
        m_page.OnInitialUpdate();
        m_page.m_record.SetOptions(options);
        m_page.m_nUdpType = 0;
        m_page.m_nPort = m_port;
        m_page.m_bAutoAck = TRUE;
        m_page.m_bNoView = noView ? TRUE : FALSE;
        m_page.m_bHexView = hexView ? TRUE : FALSE;
        m_page.UpdateData(FALSE);
        m_page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CONNECT, BN_CLICKED), 0);
    }
    ~PageUnderTest() { m_page.DestroyWindow(); }
    PageUnderTest(const PageUnderTest&) = delete;
    PageUnderTest& operator=(const PageUnderTest&) = delete;

    bool Started() const { return m_page.m_nState == 1; }
    std::uint16_t Port() const { return m_port; }
    int Rx() const { return m_page.m_nRx; }
    QAbstractScrollArea* LogWidget() const {
        return static_cast<QAbstractScrollArea*>(m_page.GetDlgItem(IDC_LOG)->m_hWnd);
    }
    // The user reads the first lines: the caret near the start, the view moved up.
    void ScrollUp() {
        CWnd* log = m_page.GetDlgItem(IDC_LOG);
        log->SendMessage(EM_SETSEL, 10, 10);
        log->SendMessage(EM_LINESCROLL, 0, -50);
    }

private:
    std::uint16_t m_port;
    CWnd m_host;
    CUdpPage m_page;
};

// Two plain sockets: a thread echoes what the client sends.
class BareEcho {
public:
    BareEcho() : m_fd(UdpSocket()), m_thread([this] { Run(); }) {}
    ~BareEcho() {
        m_stop = true;
        m_thread.join();
    }
    BareEcho(const BareEcho&) = delete;
    BareEcho& operator=(const BareEcho&) = delete;
    std::uint16_t Port() const { return LocalPort(m_fd.Get()); }

private:
    void Run() {
        char buf[65536];
        while (!m_stop) {
            if (!Readable(m_fd.Get(), 50))
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(m_fd.Get(), buf, sizeof buf, 0,
                                   reinterpret_cast<sockaddr*>(&from), &len);
            if (n >= 0)
                ::sendto(m_fd.Get(), buf, static_cast<std::size_t>(n), 0,
                         reinterpret_cast<const sockaddr*>(&from), len);
        }
    }
    Fd m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One peer kind: how to make it and whether it needs the event loop.
struct Peer {
    std::string name;
    std::function<std::uint16_t(std::unique_ptr<PageUnderTest>&, std::unique_ptr<PeerProcess>&,
                                std::unique_ptr<BareEcho>&)>
        make;
    bool needsLoop;
};

// The page with no view ("page") and with each view of the log.
Peer PagePeer(const char* name, bool noView, bool hexView) {
    return {name,
            [noView, hexView](auto& page, auto&, auto&) {
                page = std::make_unique<PageUnderTest>(noView, hexView);
                return page->Started() ? page->Port() : std::uint16_t{0};
            },
            true};
}

std::vector<Peer> AllPeers() {
    return {
        PagePeer("page", true, true),
        PagePeer("page_hexview", false, true),
        PagePeer("page_textview", false, false),
        {"socat",
         [](auto&, auto& process, auto&) {
             const std::uint16_t port = FreePort();
             process = std::make_unique<PeerProcess>(std::vector<std::string>{
                 "socat", "-b65536", "UDP4-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1",
                 "PIPE"});
             return process->Running() ? port : std::uint16_t{0};
         },
         false},
        {"ncat",
         [](auto&, auto& process, auto&) {
             const std::uint16_t port = FreePort();
             process = std::make_unique<PeerProcess>(std::vector<std::string>{
                 "ncat", "-u", "-l", "127.0.0.1", std::to_string(port), "-e", "/bin/cat"});
             return process->Running() ? port : std::uint16_t{0};
         },
         false},
        {"bare",
         [](auto&, auto&, auto& bare) {
             bare = std::make_unique<BareEcho>();
             return bare->Port();
         },
         false},
    };
}

// Every peer, or those whose name TARVEX_BENCH_PEER holds, so that a profiler can watch one.
std::vector<Peer> Peers() {
    std::vector<Peer> peers = AllPeers();
    std::erase_if(peers, [](const Peer& p) { return !e2e::PeerWanted(p.name); });
    return peers;
}

// Makes the peer fresh (socat and ncat answer only their first sender), readies a client and
// runs the measurement with the event loop going when the page is the peer.
template <class Measure> bool WithPeer(const Peer& peer, Measure measure) {
    std::unique_ptr<PageUnderTest> page;
    std::unique_ptr<PeerProcess> process;
    std::unique_ptr<BareEcho> bare;
    const std::uint16_t port = peer.make(page, process, bare);
    if (port == 0)
        return false;
    bool ok = false;
    auto run = [&] {
        if (std::optional<int> fd = ReadyClient(port)) {
            measure(*fd, port);
            ::close(*fd);
            ok = true;
        }
    };
    if (peer.needsLoop)
        WithEventLoop(run);
    else
        run();
    return ok;
}

void EchoFigures() {
    for (std::size_t size : {std::size_t{64}, std::size_t{1400}}) {
        EchoResult socat, page;
        for (const Peer& peer : Peers()) {
            EchoResult r;
            if (!WithPeer(peer, [&](int fd, std::uint16_t port) { r = RunEcho(fd, port, size); })) {
                std::printf("# %s could not be started\n", peer.name.c_str());
                continue;
            }
            const std::string name = "udp_echo_" + peer.name + "_" + std::to_string(size);
            Figure(name, r.perSecond, "datagrams/s");
            Figure(name + "_returned", r.readsPerSecond, "datagrams/s");
            Figure(name + "_lost", static_cast<double>(r.lost), "datagrams");
            if (peer.name == "socat")
                socat = r;
            if (peer.name == "page")
                page = r;
            if (peer.name.rfind("page_", 0) == 0) // a view of the log against no view
                Ratio("udp_echo_" + peer.name + "_vs_noview_" + std::to_string(size), r.perSecond,
                      page.perSecond);
        }
        Ratio("udp_echo_page_vs_socat_" + std::to_string(size), page.perSecond, socat.perSecond);
        // socat and ncat pass datagrams through a pipe, which joins them: counted as intact
        // datagrams, their rate is lower.
        Ratio("udp_echo_page_vs_socat_returned_" + std::to_string(size), page.readsPerSecond,
              socat.readsPerSecond);
    }
}

void RoundTripFigures() {
    for (std::size_t size : {std::size_t{64}, std::size_t{1400}}) {
        const std::string bytes = std::to_string(size);
        std::map<std::string, RoundTrip> by;
        for (const Peer& peer : Peers()) {
            RoundTrip r;
            if (!WithPeer(peer,
                          [&](int fd, std::uint16_t port) { r = RunRoundTrips(fd, port, size); }))
                continue;
            Figure("udp_rtt_" + peer.name + "_" + bytes + "_median", r.medianUs, "us");
            Figure("udp_rtt_" + peer.name + "_" + bytes + "_p99", r.p99Us, "us");
            Figure("udp_rtt_" + peer.name + "_" + bytes + "_p99.9", r.p999Us, "us");
            Figure("udp_rtt_" + peer.name + "_" + bytes + "_max", r.maxUs, "us");
            by[peer.name] = r;
        }
        Ratio("udp_rtt_median_page_vs_socat_" + bytes, by["page"].medianUs, by["socat"].medianUs);
        // Below 1: the page with the log on answers its slowest hundredth (thousandth) faster
        // than socat.
        for (const char* view : {"hexview", "textview"}) {
            const RoundTrip& r = by[std::string("page_") + view];
            Ratio(std::string("udp_rtt_p99_page_") + view + "_vs_socat_" + bytes, r.p99Us,
                  by["socat"].p99Us);
            Ratio(std::string("udp_rtt_p99.9_page_") + view + "_vs_socat_" + bytes, r.p999Us,
                  by["socat"].p999Us);
            Ratio(std::string("udp_rtt_p99.9_page_") + view + "_vs_bare_" + bytes, r.p999Us,
                  by["bare"].p999Us);
        }
    }
}

// The echo through a started page, with its event loop going.
EchoResult PageEcho(const PageUnderTest& page, std::size_t size) {
    EchoResult r;
    WithEventLoop([&] {
        if (std::optional<int> fd = ReadyClient(page.Port())) {
            r = RunEcho(*fd, page.Port(), size);
            ::close(*fd);
        }
    });
    return r;
}

// The echo with the page's default view (hex on) beside the same echo with no view.
void HexViewFigure() {
    for (int size : {64, 1400}) {
        double rate[2] = {0, 0};
        for (int noView = 0; noView < 2; ++noView) {
            PageUnderTest page(noView == 1, true);
            if (!page.Started())
                return;
            const EchoResult r = PageEcho(page, size);
            rate[noView] = r.perSecond;
            const std::string name = std::string("udp_echo_page_") +
                                     (noView ? "noview_" : "hexview_") + std::to_string(size);
            Figure(name, r.perSecond, "datagrams/s");
            Figure(name + "_lost", static_cast<double>(r.lost), "datagrams");
        }
        Ratio("udp_echo_hexview_vs_noview_" + std::to_string(size), rate[0], rate[1]);
    }
}

// The echo with the log on, hex and text view, with the Log menu's timestamps, sent data and
// events all on beside all off, in the same run: off and on take turns kLogRuns times, and the
// figure of each is the median of its runs, so a change of the machine's load hits both alike.
constexpr int kLogRuns = 3;

void LogOptionsFigures() {
    const LogOptions allOn{true, true, true, TextEncoding::Utf8};
    for (int size : {64, 1400}) {
        for (const auto& [view, hex] : {std::pair{"hexview", true}, std::pair{"textview", false}}) {
            std::vector<double> rates[2];
            long long lost[2] = {0, 0};
            for (int run = 0; run < 2 * kLogRuns; ++run) {
                const int on = run % 2;
                PageUnderTest page(false, hex, on ? &allOn : nullptr);
                if (!page.Started())
                    return;
                const EchoResult r = PageEcho(page, size);
                rates[on].push_back(r.perSecond);
                lost[on] += r.lost;
            }
            double median[2] = {0, 0};
            for (int on = 0; on < 2; ++on) {
                median[on] = Percentile(rates[on], 0.5);
                const std::string name = std::string("udp_echo_page_") + view +
                                         (on ? "_options_" : "_options_off_") +
                                         std::to_string(size);
                Figure(name, median[on], "datagrams/s");
                Figure(name + "_lost", static_cast<double>(lost[on]), "datagrams");
            }
            Ratio(std::string("udp_echo_") + view + "_options_vs_off_" + std::to_string(size),
                  median[1], median[0]);
        }
    }
}

// Paints of the log's text and of its two scroll bars while measuring, and the longest time
// without a paint of the text. Counted on the page's thread, read from the client's.
class LogPaints : public QObject {
public:
    explicit LogPaints(QAbstractScrollArea* log)
        : m_widgets{log->viewport(), log->horizontalScrollBar(), log->verticalScrollBar()} {
        for (QWidget* w : m_widgets)
            w->installEventFilter(this);
    }
    ~LogPaints() override {
        for (QWidget* w : m_widgets)
            w->removeEventFilter(this);
    }
    LogPaints(const LogPaints&) = delete;
    LogPaints& operator=(const LogPaints&) = delete;

    void Start() {
        for (auto& c : m_counts)
            c = 0;
        m_gapMaxNs = 0;
        m_lastNs = Now();
        m_measuring = true;
    }
    void Stop() {
        m_measuring = false;
        NoteGap();
    }
    long long Text() const { return m_counts[0]; }
    long long Horizontal() const { return m_counts[1]; }
    long long Vertical() const { return m_counts[2]; }
    double GapMaxMs() const { return static_cast<double>(m_gapMaxNs) / 1e6; }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || !m_measuring)
            return false;
        for (std::size_t i = 0; i < m_widgets.size(); ++i) {
            if (o == m_widgets[i])
                ++m_counts[i];
        }
        if (o == m_widgets[0])
            NoteGap();
        return false;
    }

private:
    static long long Now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    }
    void NoteGap() {
        const long long now = Now();
        m_gapMaxNs = std::max(m_gapMaxNs.load(), now - m_lastNs.load());
        m_lastNs = now;
    }
    std::array<QWidget*, 3> m_widgets;
    std::array<std::atomic<long long>, 3> m_counts{};
    std::atomic<long long> m_lastNs{0}, m_gapMaxNs{0};
    std::atomic<bool> m_measuring{false};
};

// A sender as fast as it can go for the run, into the page with the hex view on; a timer of
// the event loop measures how late its ticks come, and the log's paints how often a frame
// comes.
void FloodFigure() {
    PageUnderTest page(false, true);
    if (!page.Started())
        return;
    std::vector<double> lateMs;
    long long sent = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    auto last = Clock::now();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        lateMs.push_back(
            std::max(0.0, std::chrono::duration<double, std::milli>(now - last).count() - kTickMs));
        last = now;
    });
    const int rxBefore = page.Rx();
    LogPaints paints(page.LogWidget());
    paints.Start();
    timer.start(kTickMs);
    WithEventLoop([&] {
        Fd fd(UdpSocket());
        sockaddr_in to = Loopback(page.Port());
        char out[64];
        std::memset(out, 'f', sizeof out);
        const auto end = Clock::now() + kFloodRun;
        while (Clock::now() < end) {
            for (int i = 0; i < 256; ++i)
                if (::sendto(fd.Get(), out, sizeof out, 0, reinterpret_cast<const sockaddr*>(&to),
                             sizeof to) > 0)
                    ++sent;
        }
    });
    timer.stop();
    paints.Stop();
    const double seconds = std::chrono::duration<double>(kFloodRun).count();
    Figure("udp_flood_sent", static_cast<double>(sent) / seconds, "datagrams/s");
    Figure("udp_flood_page_read", static_cast<double>(page.Rx() - rxBefore) / 64.0 / seconds,
           "datagrams/s");
    Figure("udp_flood_tick_late_p99", Percentile(lateMs, 0.99), "ms");
    Figure("udp_flood_tick_late_max", Percentile(lateMs, 1.0), "ms");
    Figure("udp_flood_ticks", static_cast<double>(lateMs.size()), "ticks");
    Figure("udp_flood_frame_gap_max", paints.GapMaxMs(), "ms");
    Figure("udp_flood_log_paints", static_cast<double>(paints.Text()) / seconds, "paints/s");
}

// --- Fixed offered load ---

// Processor seconds a thread of this process has used.
double ThreadCpuSeconds(pthread_t thread) {
    clockid_t clock;
    timespec ts{};
    if (::pthread_getcpuclockid(thread, &clock) != 0 || ::clock_gettime(clock, &ts) != 0)
        return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Processor seconds another process has used, from /proc.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = all.rfind(')'); // the name may hold spaces
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) // utime, stime
            ticks += std::atof(field.c_str());
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct LoadResult {
    double cpuPercent = 0;
    long long sent = 0;
    long long echoed = 0;
};

// Sends `rate` datagrams of kLoadSize bytes a second, a millisecond's worth at a time, for the
// run and reads the echoes; cpu() is the processor time of the peer, taken at both ends of the
// run, and ended() is called at its end, before the echoes still on their way are read.
template <class Cpu, class Ended>
LoadResult OfferLoad(int fd, std::uint16_t port, int rate, Cpu cpu, Ended ended) {
    sockaddr_in to = Loopback(port);
    std::vector<char> out(kLoadSize, 'L');
    std::vector<char> in(65536);
    LoadResult r;
    const double cpuBefore = cpu();
    const auto start = Clock::now();
    for (long long ms = 0; Clock::now() - start < kLoadRun; ++ms) {
        const long long due = (ms + 1) * rate / 1000;
        for (; r.sent < due; ++r.sent)
            ::sendto(fd, out.data(), out.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms + 1));
        while (Readable(fd, 0))
            r.echoed += ::recv(fd, in.data(), in.size(), 0) > 0;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpuPercent = 100.0 * (cpu() - cpuBefore) / seconds;
    ended();
    while (Readable(fd, 50))
        r.echoed += ::recv(fd, in.data(), in.size(), 0) > 0;
    return r;
}

void PrintLoad(const std::string& name, const LoadResult& r) {
    Figure(name + "_cpu", r.cpuPercent, "%");
    Figure(name + "_lost", static_cast<double>(r.sent - r.echoed), "datagrams");
}

// The page with AutoAck on under a fixed load: its thread's processor time, and how often the
// log and its scroll bars paint. "Scrolled up" puts the caret near the start again every 10 ms,
// since a trim takes the view back to the end.
double PageLoad(int rate, const char* view, bool noView, bool hexView, bool scrolledUp) {
    if (!e2e::PeerWanted(noView ? "page" : std::string("page_") + view))
        return 0;
    PageUnderTest page(noView, hexView);
    if (!page.Started())
        return 0;
    LogPaints paints(page.LogWidget());
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] { page.ScrollUp(); });
    if (scrolledUp)
        reader.start(10);
    const pthread_t pageThread = ::pthread_self();
    LoadResult r;
    WithEventLoop([&] {
        if (std::optional<int> fd = ReadyClient(page.Port())) {
            paints.Start();
            r = OfferLoad(
                *fd, page.Port(), rate, [&] { return ThreadCpuSeconds(pageThread); },
                [&] { paints.Stop(); });
            ::close(*fd);
        }
    });
    const std::string name = "udp_load_" + std::to_string(rate) + "_" + view +
                             (noView       ? ""
                              : scrolledUp ? "_scrolled_up"
                                           : "_at_end");
    PrintLoad(name, r);
    if (!noView) {
        const double seconds = std::chrono::duration<double>(kLoadRun).count();
        Figure(name + "_log_paints", static_cast<double>(paints.Text()) / seconds, "paints/s");
        Figure(name + "_hbar_paints", static_cast<double>(paints.Horizontal()) / seconds,
               "paints/s");
        Figure(name + "_vbar_paints", static_cast<double>(paints.Vertical()) / seconds, "paints/s");
        Figure(name + "_frame_gap_max", paints.GapMaxMs(), "ms");
    }
    return r.cpuPercent;
}

double SocatLoad(int rate) {
    if (!e2e::PeerWanted("socat"))
        return 0;
    const std::uint16_t port = FreePort();
    PeerProcess socat(
        {"socat", "-b65536", "UDP4-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1", "PIPE"});
    std::optional<int> fd = socat.Running() ? ReadyClient(port) : std::nullopt;
    if (!fd)
        return 0;
    const pid_t pid = socat.Pid();
    const LoadResult r = OfferLoad(
        *fd, port, rate, [pid] { return ProcessCpuSeconds(pid); }, [] {});
    ::close(*fd);
    PrintLoad("udp_load_" + std::to_string(rate) + "_socat", r);
    return r.cpuPercent;
}

void LoadFigures() {
    std::printf(
        "# load: %zu-byte datagrams at a fixed rate for %lld s, echoed\n", kLoadSize,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kLoadRun).count()));
    for (int rate : {1000, 10000}) {
        const std::string at = std::to_string(rate);
        const double noView = PageLoad(rate, "noview", true, true, false);
        for (const auto& [view, hex] : {std::pair{"hexview", true}, std::pair{"textview", false}}) {
            for (bool up : {false, true}) {
                const double cpu = PageLoad(rate, view, false, hex, up);
                Ratio("udp_load_" + at + "_" + view + (up ? "_scrolled_up" : "_at_end") +
                          "_cpu_vs_noview",
                      cpu, noView);
            }
        }
        Ratio("udp_load_" + at + "_noview_cpu_vs_socat", noView, SocatLoad(rate));
    }
}

// --- The dump view and the Send menu ---

// The dump view (hex lines with the text beside them) beside the hex view under the same fixed
// load, in the same run: what was lost and the longest time without a frame of the log.
void DumpFigures() {
    constexpr int kRate = 10000;
    LogOptions dump;
    dump.hexDump = true;
    double gap[2] = {0, 0};
    for (int on = 0; on < 2; ++on) {
        PageUnderTest page(false, true, on ? &dump : nullptr);
        if (!page.Started())
            return;
        LogPaints paints(page.LogWidget());
        const pthread_t pageThread = ::pthread_self();
        LoadResult r;
        WithEventLoop([&] {
            if (std::optional<int> fd = ReadyClient(page.Port())) {
                paints.Start();
                r = OfferLoad(
                    *fd, page.Port(), kRate, [&] { return ThreadCpuSeconds(pageThread); },
                    [&] { paints.Stop(); });
                ::close(*fd);
            }
        });
        const std::string name =
            "udp_load_" + std::to_string(kRate) + (on ? "_dumpview" : "_hexview") + "_at_end";
        PrintLoad(name, r);
        const double seconds = std::chrono::duration<double>(kLoadRun).count();
        Figure(name + "_log_paints", static_cast<double>(paints.Text()) / seconds, "paints/s");
        Figure(name + "_frame_gap_max", paints.GapMaxMs(), "ms");
        gap[on] = paints.GapMaxMs();
    }
    Ratio("udp_load_10000_dumpview_vs_hexview_frame_gap_max", gap[1], gap[0]);
}

// Auto's sends through the UDP page as fast as its ticks can go (each tick given at once, the
// next once the last datagram is out), with the Send menu's line end and escapes off and on in
// turns, kLogRuns times each: the median sends a second of each.
constexpr auto kAutoRun = std::chrono::seconds(1);

double AutoSendsPerSecond(const SendOptions& options, const char* text) {
    Fd sink(UdpSocket());
    CWnd host;
    host.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 560),
                  nullptr, 0);
    CUdpPage page;
    page.Create(IDD_UDP_PAGE, &host);
    page.ModifyStyle(WS_DISABLED, WS_VISIBLE);
    page.OnInitialUpdate();
    page.m_core.SetSendOptions(&options);
    page.m_nUdpType = 1;
    page.m_remoteIp = "127.0.0.1";
    page.m_nPort = LocalPort(sink.Get());
    page.m_bNoView = TRUE;
    page.m_sendData = text;
    page.m_nSendInterval = 100000; // only the ticks given here send
    page.UpdateData(FALSE);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CONNECT, BN_CLICKED), 0);
    page.m_bContinuous = TRUE; // as Auto ticked, without its timer
    long long ticks = 0;
    std::vector<char> in(65536);
    const auto start = Clock::now();
    while (Clock::now() - start < kAutoRun) {
        page.SendMessage(WM_TIMER, kUdpAutoSendTimer);
        ++ticks;
        while (page.m_pSocket->GetQueuedSendCount() > 0)
            QCoreApplication::processEvents();
        while (Readable(sink.Get(), 0))
            ::recv(sink.Get(), in.data(), in.size(), 0);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    page.DestroyWindow();
    return static_cast<double>(ticks) / seconds;
}

void AutoSendFigures() {
    SendOptions on;
    on.lineEnd = LineEnd::CrLf;
    on.escapes = true;
    std::vector<double> rates[2];
    for (int run = 0; run < 2 * kLogRuns; ++run) {
        const int withOptions = run % 2;
        rates[withOptions].push_back(withOptions ? AutoSendsPerSecond(on, R"(AT+GMR\x21)")
                                                 : AutoSendsPerSecond(SendOptions{}, "AT+GMR!"));
    }
    const double off = Percentile(rates[0], 0.5), with = Percentile(rates[1], 0.5);
    Figure("udp_auto_sends_options_off", off, "sends/s");
    Figure("udp_auto_sends_line_end_and_escapes", with, "sends/s");
    Ratio("udp_auto_sends_options_vs_off", with, off);
}

} // namespace

int main(int argc, char** argv) {
    std::printf(
        "# window %d datagrams, echo runs of %lld s\n", kWindow,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kEchoRun).count()));
    // An argument runs only the sections whose name holds it: echo, rtt, hexview, flood, load,
    // log, dump, auto.
    return e2e::Main(argc, argv, "tarvex-udp-bench",
                     {{"echo", EchoFigures},
                      {"rtt", RoundTripFigures},
                      {"hexview", HexViewFigure},
                      {"flood", FloodFigure},
                      {"load", LoadFigures},
                      {"log", LogOptionsFigures},
                      {"dump", DumpFigures},
                      {"auto", AutoSendFigures}});
}
