// End-to-end figures of the TCP page on 127.0.0.1: the page runs in this process on the
// offscreen platform, as the view makes it, and the same client measures it, socat's echo
// (`socat TCP-LISTEN:PORT,reuseaddr PIPE`, when installed) and two bare sockets in one run:
//  - echo: AutoAck and no-view on, server mode; a client sends 1 GB and reads the echo at the
//    same time (every byte checked);
//  - window: the same echo with 128 KiB kept in flight by one thread, with no view, the hex
//    view and the text view;
//  - round trips: 64 bytes there and back, 20000 times; median and p99; with no view, the hex
//    view and the text view;
//  - ingest: a client floods the page for 5 s with no-view, hex view and text view; how late a
//    10 ms timer tick comes meanwhile; the memory the process holds as the flood goes on;
//  - log: the echo with the log on (hex and text view) with the Log menu's timestamps, sent
//    data and events all on beside all off; a no-view ingest of 1 GiB with the capture of
//    received bytes to a file on a memory file system beside the same ingest without it;
//  - timelabel: the time label against the delay of a peer that answers after 2 ms by its own
//    clock, while another page shows a flood in its hex view.
// Prints "figure: <name> <value> <unit>" and "ratio: <name> <value>" lines. An argument runs only
// the sections whose name holds it: echo, window, rtt, ingest, log, timelabel.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "EndToEnd.h"
#include "pages/tcp/TcpPage.h"
#include "res/resource.h"

namespace {

using namespace e2e;

constexpr std::uint64_t kEchoBytes = std::uint64_t{1} << 30;
constexpr std::size_t kWindowBytes = 128 * 1024;
constexpr auto kWindowRun = std::chrono::seconds(5);
constexpr auto kEchoCap = std::chrono::seconds(60);
constexpr int kRoundTrips = 20000;
constexpr auto kRoundTripCap = std::chrono::seconds(10);
constexpr auto kFloodRun = std::chrono::seconds(5);
// The capture's ingest is counted in bytes, so the file it leaves on the memory file system
// stays small.
constexpr std::uint64_t kCaptureIngestBytes = std::uint64_t{1} << 30;
constexpr const char* kMemoryFileSystem = "/dev/shm";
// Runs of each figure of the Log menu's options, off and on taking turns.
constexpr int kLogRuns = 3;
// The Log menu's options that add to every line.
const LogOptions kAllOptionsOn{true, true, true, TextEncoding::Utf8};
constexpr int kTickMs = 10;
constexpr std::size_t kChunk = kStreamChunk;

std::uint16_t FreePort() {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sin = Loopback(0);
    ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
    socklen_t len = sizeof sin;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&sin), &len);
    return ntohs(sin.sin_port);
}

// A connection to 127.0.0.1:port, tried until the peer listens (at most 3 s).
std::optional<int> Connect(std::uint16_t port) {
    sockaddr_storage to{};
    reinterpret_cast<sockaddr_in&>(to) = Loopback(port);
    return ConnectTcp(to, sizeof(sockaddr_in));
}

// Resident memory of this process, in kB.
double ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6);
    }
    return 0;
}

bool Installed(const char* program) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        if (::access((std::string(dir) + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// socat's echo of one connection on a port of its own.
class SocatEcho {
public:
    SocatEcho()
        : m_port(FreePort()),
          m_process({"socat", "TCP-LISTEN:" + std::to_string(m_port) + ",reuseaddr", "PIPE"}) {}
    std::uint16_t Port() const { return m_port; }
    bool Running() const { return m_process.Running(); }

private:
    std::uint16_t m_port;
    PeerProcess m_process;
};

// Two bare sockets: a thread of this process echoes one connection with blocking calls.
class BareEcho {
public:
    BareEcho() : m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        int on = 1;
        ::setsockopt(m_listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in sin = Loopback(0);
        ::bind(m_listener.Get(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
        ::listen(m_listener.Get(), 1);
        socklen_t len = sizeof sin;
        ::getsockname(m_listener.Get(), reinterpret_cast<sockaddr*>(&sin), &len);
        m_port = ntohs(sin.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~BareEcho() {
        ::shutdown(m_listener.Get(), SHUT_RDWR);
        m_thread.join();
    }
    BareEcho(const BareEcho&) = delete;
    BareEcho& operator=(const BareEcho&) = delete;
    std::uint16_t Port() const { return m_port; }

private:
    void Run() {
        Fd fd(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd.Valid())
            return;
        std::vector<char> buf(kTcpReceiveBlock);
        for (;;) {
            const ssize_t n = ::recv(fd.Get(), buf.data(), buf.size(), 0);
            if (n <= 0)
                return;
            for (ssize_t done = 0; done < n;) {
                const ssize_t m = ::send(fd.Get(), buf.data() + done,
                                         static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
                if (m <= 0)
                    return;
                done += m;
            }
        }
    }

    Fd m_listener;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

// A bare reader of one connection: the ceiling of ingest.
class BareSink {
public:
    BareSink() : m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in sin = Loopback(0);
        ::bind(m_listener.Get(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
        ::listen(m_listener.Get(), 1);
        socklen_t len = sizeof sin;
        ::getsockname(m_listener.Get(), reinterpret_cast<sockaddr*>(&sin), &len);
        m_port = ntohs(sin.sin_port);
        m_thread = std::thread([this] {
            Fd fd(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            std::vector<char> buf(kTcpReceiveBlock);
            while (fd.Valid()) {
                const ssize_t n = ::recv(fd.Get(), buf.data(), buf.size(), 0);
                if (n <= 0)
                    break;
                m_received += static_cast<std::uint64_t>(n);
            }
            m_done = true;
        });
    }
    ~BareSink() {
        ::shutdown(m_listener.Get(), SHUT_RDWR);
        m_thread.join();
    }
    std::uint16_t Port() const { return m_port; }
    bool Done() const { return m_done; }
    std::uint64_t Received() const { return m_received; }

private:
    Fd m_listener;
    std::uint16_t m_port = 0;
    std::atomic<std::uint64_t> m_received{0};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The page as the view makes it, in server mode, listening on a port of its own.
class PageUnderTest {
public:
    PageUnderTest(bool autoAck, bool noView, bool hexView, const LogOptions* options = nullptr)
        : m_port(FreePort()) {
        m_host.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        CRect(0, 0, 800, 560), nullptr, 0);
        m_page.Create(IDD_TCP_PAGE, &m_host);
        m_page.ModifyStyle(WS_DISABLED, WS_VISIBLE);
        m_page.OnInitialUpdate();
        m_page.m_record.SetOptions(options);
        m_page.m_TcpType = 1;
        m_page.m_nPort = m_port;
        m_page.m_bAutoAck = autoAck ? TRUE : FALSE;
        m_page.m_bNoView = noView ? TRUE : FALSE;
        m_page.m_bHexView = hexView ? TRUE : FALSE;
        m_page.UpdateData(FALSE);
        m_page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CONNECT, BN_CLICKED), 0); // Listen
    }
    ~PageUnderTest() { m_page.DestroyWindow(); }
    PageUnderTest(const PageUnderTest&) = delete;
    PageUnderTest& operator=(const PageUnderTest&) = delete;

    bool Listening() const { return m_page.m_nState == 2; }
    std::uint16_t Port() const { return m_port; }
    const CTcpPage& Page() const { return m_page; }
    CTcpPage& Page() { return m_page; }
    CLogRecord& Record() { return m_page.m_record; }

private:
    std::uint16_t m_port;
    CWnd m_host;
    CTcpPage m_page;
};

// --- Echo ---

// Runs a measurement on a connection to whatever listens on port; the measurement's empty
// result when it cannot be reached.
template <class Measure> auto Through(std::uint16_t port, Measure measure) {
    decltype(measure(0)) r{};
    if (std::optional<int> fd = Connect(port)) {
        r = measure(*fd);
        ::close(*fd);
    }
    return r;
}

// The same through the page, whose event loop runs here meanwhile.
template <class Measure> auto ThroughPage(const PageUnderTest& p, Measure measure) {
    decltype(measure(0)) r{};
    WithEventLoop([&] { r = Through(p.Port(), measure); });
    return r;
}

struct EchoResult {
    double mbPerSecond = 0;
    std::uint64_t wrongBytes = 0;
    bool complete = false;
};

// Sends kEchoBytes from one thread and reads the echo on this one, checking every byte.
EchoResult RunEcho(int fd) {
    const std::vector<char>& pattern = Pattern();
    std::atomic<bool> stop{false};
    const auto start = Clock::now();
    std::thread sender([&] {
        std::uint64_t sent = 0;
        while (sent < kEchoBytes && !stop) {
            const std::size_t offset = sent % kPatternPeriod;
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, kEchoBytes - sent));
            const ssize_t m = ::send(fd, pattern.data() + offset, n, MSG_NOSIGNAL);
            if (m <= 0)
                break;
            sent += static_cast<std::uint64_t>(m);
        }
    });
    EchoResult r;
    std::vector<char> in(kChunk);
    std::uint64_t received = 0;
    const auto cap = start + kEchoCap;
    while (received < kEchoBytes && Clock::now() < cap) {
        if (!ReadableWithin(fd, 200))
            continue;
        const ssize_t n = ::recv(fd, in.data(), in.size(), 0);
        if (n <= 0)
            break;
        const std::size_t offset = received % kPatternPeriod;
        if (std::memcmp(in.data(), pattern.data() + offset, static_cast<std::size_t>(n)) != 0) {
            for (ssize_t i = 0; i < n; ++i)
                r.wrongBytes += in[static_cast<std::size_t>(i)] !=
                                pattern[offset + static_cast<std::size_t>(i)];
        }
        received += static_cast<std::uint64_t>(n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    ::shutdown(fd, SHUT_RDWR);
    sender.join();
    r.complete = received == kEchoBytes;
    r.mbPerSecond = static_cast<double>(received) / 1e6 / seconds;
    return r;
}

void EchoFigures() {
    std::printf("# echo: %llu MB each way, AutoAck and no-view on, server mode\n",
                static_cast<unsigned long long>(kEchoBytes >> 20));
    double page = 0, socat = 0, bare = 0;
    if (PageUnderTest p(true, true, true); p.Listening()) {
        const EchoResult r = ThroughPage(p, RunEcho);
        page = r.mbPerSecond;
        Figure("tcp_echo_page", page, "MB/s");
        Figure("tcp_echo_page_wrong_bytes", static_cast<double>(r.wrongBytes), "bytes");
        Figure("tcp_echo_page_complete", r.complete ? 1 : 0, "");
        Figure("tcp_echo_page_rx_mod_2^32",
               static_cast<double>(static_cast<std::uint32_t>(p.Page().m_nRx)), "bytes");
    }
    // The same echo with the log on in text view: what showing every block costs.
    if (PageUnderTest p(true, false, false); p.Listening()) {
        const EchoResult r = ThroughPage(p, RunEcho);
        Figure("tcp_echo_page_textview", r.mbPerSecond, "MB/s");
        Figure("tcp_echo_page_textview_wrong_bytes", static_cast<double>(r.wrongBytes), "bytes");
        Ratio("tcp_echo_textview_vs_noview", r.mbPerSecond, page);
    }
    if (Installed("socat")) {
        SocatEcho s;
        const EchoResult r = Through(s.Port(), RunEcho);
        socat = r.mbPerSecond;
        Figure("tcp_echo_socat", socat, "MB/s");
        Figure("tcp_echo_socat_wrong_bytes", static_cast<double>(r.wrongBytes), "bytes");
    } else {
        std::printf("# socat is not installed: no socat figures\n");
    }
    {
        BareEcho b;
        bare = Through(b.Port(), RunEcho).mbPerSecond;
        Figure("tcp_echo_bare", bare, "MB/s");
    }
    Ratio("tcp_echo_page_vs_socat", page, socat);
    Ratio("tcp_echo_page_vs_bare", page, bare);
}

// --- Window ---

// Keeps kWindowBytes in flight for the run from this one thread, checking every echoed byte:
// the echo rate of a peer that waits for its data to come back.
EchoResult RunWindowedEcho(int fd) {
    const std::vector<char>& pattern = Pattern();
    std::vector<char> in(kChunk);
    std::uint64_t sent = 0, received = 0;
    EchoResult r;
    const auto start = Clock::now();
    while (Clock::now() - start < kWindowRun) {
        while (sent - received < kWindowBytes) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(kChunk, kWindowBytes - (sent - received)));
            const ssize_t m =
                ::send(fd, pattern.data() + sent % kPatternPeriod, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (m <= 0)
                break;
            sent += static_cast<std::uint64_t>(m);
        }
        if (!ReadableWithin(fd, 200))
            continue;
        const ssize_t n = ::recv(fd, in.data(), in.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN))
            break;
        if (n < 0)
            continue;
        const char* expected = pattern.data() + received % kPatternPeriod;
        if (std::memcmp(in.data(), expected, static_cast<std::size_t>(n)) != 0) {
            for (ssize_t i = 0; i < n; ++i)
                r.wrongBytes += in[static_cast<std::size_t>(i)] != expected[i];
        }
        received += static_cast<std::uint64_t>(n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.complete = true;
    r.mbPerSecond = static_cast<double>(received) / 1e6 / seconds;
    return r;
}

void WindowFigures() {
    std::printf("# window: %zu KiB in flight for %lld s, AutoAck on, server mode\n",
                kWindowBytes / 1024,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::seconds>(kWindowRun).count()));
    double noView = 0;
    for (const auto& [name, view, hex] :
         {std::tuple{"noview", false, true}, std::tuple{"hexview", true, true},
          std::tuple{"textview", true, false}}) {
        PageUnderTest p(true, !view, hex);
        if (!p.Listening())
            continue;
        const EchoResult r = ThroughPage(p, RunWindowedEcho);
        Figure(std::string("tcp_window_echo_page_") + name, r.mbPerSecond, "MB/s");
        Figure(std::string("tcp_window_echo_page_") + name + "_wrong_bytes",
               static_cast<double>(r.wrongBytes), "bytes");
        if (!view)
            noView = r.mbPerSecond;
        else
            Ratio(std::string("tcp_window_echo_") + name + "_vs_noview", r.mbPerSecond, noView);
    }
    double socat = 0;
    if (Installed("socat")) {
        SocatEcho s;
        socat = Through(s.Port(), RunWindowedEcho).mbPerSecond;
        Figure("tcp_window_echo_socat", socat, "MB/s");
    }
    BareEcho b;
    Figure("tcp_window_echo_bare", Through(b.Port(), RunWindowedEcho).mbPerSecond, "MB/s");
    Ratio("tcp_window_echo_page_noview_vs_socat", noView, socat);
}

// --- Round trips ---

struct RoundTrip {
    double medianUs = 0;
    double p99Us = 0;
    int count = 0;
    double p999Us = 0;
    double maxUs = 0;
};

RoundTrip Summary(const std::vector<double>& times) {
    return {Percentile(times, 0.5), Percentile(times, 0.99), static_cast<int>(times.size()),
            Percentile(times, 0.999), Percentile(times, 1.0)};
}

RoundTrip RunRoundTrips(int fd) {
    char out[64];
    std::memset(out, 'p', sizeof out);
    char in[64];
    std::vector<double> times;
    times.reserve(kRoundTrips);
    const auto cap = Clock::now() + kRoundTripCap;
    for (int i = 0; i < kRoundTrips && Clock::now() < cap; ++i) {
        const auto t0 = Clock::now();
        if (::send(fd, out, sizeof out, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof out))
            break;
        std::size_t got = 0;
        while (got < sizeof in) {
            const ssize_t n = ::recv(fd, in + got, sizeof in - got, 0);
            if (n <= 0)
                return Summary(times);
            got += static_cast<std::size_t>(n);
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return Summary(times);
}

void RoundTripFigures() {
    std::printf("# round trips: %d of 64 bytes, AutoAck and no-view on\n", kRoundTrips);
    RoundTrip page, socat, bare;
    if (PageUnderTest p(true, true, true); p.Listening()) {
        page = ThroughPage(p, RunRoundTrips);
        Figure("tcp_rtt_page_median", page.medianUs, "us");
        Figure("tcp_rtt_page_p99", page.p99Us, "us");
        Figure("tcp_rtt_page_p99.9", page.p999Us, "us");
        Figure("tcp_rtt_page_max", page.maxUs, "us");
        Figure("tcp_rtt_page_count", page.count, "round trips");
    }
    if (Installed("socat")) {
        SocatEcho s;
        socat = Through(s.Port(), RunRoundTrips);
        Figure("tcp_rtt_socat_median", socat.medianUs, "us");
        Figure("tcp_rtt_socat_p99", socat.p99Us, "us");
        Figure("tcp_rtt_socat_p99.9", socat.p999Us, "us");
        Figure("tcp_rtt_socat_max", socat.maxUs, "us");
    }
    {
        BareEcho b;
        bare = Through(b.Port(), RunRoundTrips);
        Figure("tcp_rtt_bare_median", bare.medianUs, "us");
        Figure("tcp_rtt_bare_p99", bare.p99Us, "us");
        Figure("tcp_rtt_bare_p99.9", bare.p999Us, "us");
        Figure("tcp_rtt_bare_max", bare.maxUs, "us");
    }
    // Below 1: the page is faster.
    Ratio("tcp_rtt_median_page_vs_socat", page.medianUs, socat.medianUs);
    Ratio("tcp_rtt_p99_page_vs_socat", page.p99Us, socat.p99Us);
    Ratio("tcp_rtt_median_page_vs_bare", page.medianUs, bare.medianUs);
    // The same with the log on: below 1, its slowest hundredth is faster than socat's.
    for (const auto& [name, hex] : {std::pair{"hexview", true}, std::pair{"textview", false}}) {
        PageUnderTest p(true, false, hex);
        if (!p.Listening())
            continue;
        const RoundTrip r = ThroughPage(p, RunRoundTrips);
        Figure(std::string("tcp_rtt_page_") + name + "_median", r.medianUs, "us");
        Figure(std::string("tcp_rtt_page_") + name + "_p99", r.p99Us, "us");
        Figure(std::string("tcp_rtt_page_") + name + "_p99.9", r.p999Us, "us");
        Figure(std::string("tcp_rtt_page_") + name + "_max", r.maxUs, "us");
        Ratio(std::string("tcp_rtt_p99_page_") + name + "_vs_socat", r.p99Us, socat.p99Us);
        Ratio(std::string("tcp_rtt_p99.9_page_") + name + "_vs_socat", r.p999Us, socat.p999Us);
        Ratio(std::string("tcp_rtt_p99.9_page_") + name + "_vs_bare", r.p999Us, bare.p999Us);
    }
}

// --- Ingest ---

struct FloodResult {
    std::uint64_t sent = 0;
    double seconds = 0; // from the first byte to the last one counted
};

// Sends as fast as loopback takes it for the run (or until limit bytes have gone), then ends the
// connection in order.
std::uint64_t Flood(int fd, std::uint64_t limit = UINT64_MAX) {
    const std::vector<char>& pattern = Pattern();
    std::uint64_t sent = 0;
    const auto end = Clock::now() + kFloodRun;
    while (Clock::now() < end && sent < limit) {
        const ssize_t n = ::send(fd, pattern.data() + sent % kPatternPeriod, kChunk, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::uint64_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    return sent;
}

// The ingest of one view; with a capture path, into a capture of received bytes there, the
// flood bounded to kCaptureIngestBytes; the capture is checked for size and removed.
void IngestFigure(const char* name, bool noView, bool hexView, double& mbPerSecond,
                  const char* capture = nullptr, std::uint64_t limit = UINT64_MAX) {
    PageUnderTest p(false, noView, hexView);
    if (!p.Listening())
        return;
    if (capture != nullptr && !p.Record().StartCapture(capture)) {
        std::printf("# %s cannot be opened: no capture figure\n", capture);
        return;
    }
    // A tick chain: each tick is due kTickMs after the last one was handled.
    std::vector<double> lateMs;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setSingleShot(true);
    Clock::time_point due;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        lateMs.push_back(
            std::max(0.0, std::chrono::duration<double, std::milli>(now - due).count()));
        due = now + std::chrono::milliseconds(kTickMs);
        tick.start(kTickMs);
    });
    double rssAt1s = 0;
    QTimer rss;
    rss.setSingleShot(true);
    QObject::connect(&rss, &QTimer::timeout, [&] { rssAt1s = ResidentKb(); });

    const double rssBefore = ResidentKb();
    std::uint64_t sent = 0;
    Clock::time_point start;
    due = Clock::now() + std::chrono::milliseconds(kTickMs);
    tick.start(kTickMs);
    rss.start(1000);
    start = Clock::now();
    WithEventLoop([&] {
        if (std::optional<int> fd = Connect(p.Port())) {
            sent = Flood(*fd, limit);
            // The page has read everything when it closes its end in answer to the close.
            while (!ReadableWithin(*fd, 50) &&
                   Clock::now() - start < kFloodRun + std::chrono::seconds(30)) {
            }
            ::close(*fd);
        }
    });
    // The capture is complete once it stops: its last buffered bytes count in its time.
    const bool captured = capture != nullptr && p.Record().StopCapture();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    tick.stop();
    const double rssAfter = ResidentKb();
    if (capture != nullptr) {
        std::error_code error;
        const auto size = std::filesystem::file_size(capture, error);
        Figure(std::string("tcp_ingest_") + name + "_file_complete",
               captured && !error && size == sent ? 1 : 0, "");
        std::filesystem::remove(capture, error);
    }
    const bool exact =
        static_cast<std::uint32_t>(p.Page().m_nRx) == static_cast<std::uint32_t>(sent);
    mbPerSecond = static_cast<double>(sent) / 1e6 / seconds;
    Figure(std::string("tcp_ingest_") + name, mbPerSecond, "MB/s");
    Figure(std::string("tcp_ingest_") + name + "_rx_exact", exact ? 1 : 0, "");
    Figure(std::string("tcp_ingest_") + name + "_tick_late_median", Percentile(lateMs, 0.5), "ms");
    Figure(std::string("tcp_ingest_") + name + "_tick_late_p99", Percentile(lateMs, 0.99), "ms");
    Figure(std::string("tcp_ingest_") + name + "_tick_late_max", Percentile(lateMs, 1.0), "ms");
    Figure(std::string("tcp_ingest_") + name + "_rss_before", rssBefore / 1024.0, "MB");
    Figure(std::string("tcp_ingest_") + name + "_rss_at_1s", rssAt1s / 1024.0, "MB");
    Figure(std::string("tcp_ingest_") + name + "_rss_after", rssAfter / 1024.0, "MB");
    Figure(std::string("tcp_ingest_") + name + "_received", static_cast<double>(sent) / 1e6, "MB");
}

void IngestFigures() {
    std::printf(
        "# ingest: a client floods the page for %lld s; a %d ms timer ticks meanwhile\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kFloodRun).count()),
        kTickMs);
    double noView = 0, hexView = 0, textView = 0, bare = 0;
    IngestFigure("noview", true, true, noView);
    IngestFigure("hexview", false, true, hexView);
    IngestFigure("textview", false, false, textView);
    {
        BareSink sink;
        const auto start = Clock::now();
        if (std::optional<int> fd = Connect(sink.Port())) {
            const std::uint64_t sent = Flood(*fd);
            while (!sink.Done() && sink.Received() < sent) {
                ::poll(nullptr, 0, 1);
            }
            ::close(*fd);
            bare = static_cast<double>(sent) / 1e6 /
                   std::chrono::duration<double>(Clock::now() - start).count();
            Figure("tcp_ingest_bare", bare, "MB/s");
        }
    }
    Ratio("tcp_ingest_noview_vs_bare", noView, bare);
    Ratio("tcp_ingest_hexview_vs_noview", hexView, noView);
    Ratio("tcp_ingest_textview_vs_noview", textView, noView);
    Ratio("tcp_ingest_noview_vs_aim_1500", noView, 1500.0);
}

// --- The Log menu's options ---

void LogFigures() {
    std::printf("# log: the echo with the log on, the Log menu's options off and on\n");
    // Off and on take turns kLogRuns times; each figure is the median of its runs.
    for (const auto& [name, hex] : {std::pair{"hexview", true}, std::pair{"textview", false}}) {
        std::vector<double> rates[2];
        std::uint64_t wrong[2] = {0, 0};
        for (int run = 0; run < 2 * kLogRuns; ++run) {
            const int on = run % 2;
            PageUnderTest p(true, false, hex, on ? &kAllOptionsOn : nullptr);
            if (!p.Listening())
                continue;
            const EchoResult r = ThroughPage(p, RunEcho);
            rates[on].push_back(r.mbPerSecond);
            wrong[on] += r.wrongBytes;
        }
        double median[2] = {0, 0};
        for (int on = 0; on < 2; ++on) {
            median[on] = Percentile(rates[on], 0.5);
            const std::string figure =
                std::string("tcp_echo_page_") + name + (on ? "_options" : "_options_off");
            Figure(figure, median[on], "MB/s");
            Figure(figure + "_wrong_bytes", static_cast<double>(wrong[on]), "bytes");
        }
        Ratio(std::string("tcp_echo_") + name + "_options_vs_off", median[1], median[0]);
    }
    if (!std::filesystem::is_directory(kMemoryFileSystem)) {
        std::printf("# %s is missing: no capture figures\n", kMemoryFileSystem);
        return;
    }
    const std::string file = std::string(kMemoryFileSystem) + "/tarvex-bench-capture-" +
                             std::to_string(::getpid()) + ".bin";
    std::vector<double> off, on;
    for (int run = 0; run < kLogRuns; ++run) {
        double rate = 0;
        IngestFigure("noview_1gib", true, true, rate, nullptr, kCaptureIngestBytes);
        off.push_back(rate);
        IngestFigure("noview_1gib_capture", true, true, rate, file.c_str(), kCaptureIngestBytes);
        on.push_back(rate);
    }
    Figure("tcp_ingest_noview_1gib_median", Percentile(off, 0.5), "MB/s");
    Figure("tcp_ingest_noview_1gib_capture_median", Percentile(on, 0.5), "MB/s");
    Ratio("tcp_ingest_capture_vs_off", Percentile(on, 0.5), Percentile(off, 0.5));
}

} // namespace

// --- The time label ---

// Runs fn on the page's thread and waits for it.
template <class Fn> void OnPageThread(Fn fn) {
    QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

// The page sends a click's text to a peer that answers each send after a fixed 2 ms, by its own
// clock, while a second page shows a flood in its hex view. The figure is how far the page's
// time label is from the peer's own delay: what the label adds to the peer.
void TimeLabelFigures() {
    constexpr int kSends = 200;
    constexpr auto kPeerDelay = std::chrono::milliseconds(2);
    std::printf("# time label: %d sends to a peer that answers after 2 ms, with a flood shown "
                "on another page\n",
                kSends);
    PageUnderTest timed(false, true, true);
    PageUnderTest flooded(false, false, true);
    if (!timed.Listening() || !flooded.Listening())
        return;
    timed.Page().m_sendData = "ping";
    timed.Page().UpdateData(FALSE);
    std::vector<double> offsetsUs;
    WithEventLoop([&] {
        std::optional<int> fd = Connect(timed.Port());
        std::optional<int> floodFd = Connect(flooded.Port());
        if (!fd || !floodFd)
            return;
        std::atomic<bool> stop{false};
        std::thread flood([&] {
            const std::vector<char>& pattern = Pattern();
            while (!stop)
                ::send(*floodFd, pattern.data(), std::min<std::size_t>(pattern.size(), 65536),
                       MSG_NOSIGNAL);
        });
        // The page has the client once it is in state 3.
        int state = 0;
        for (int i = 0; i < 1000 && state != 3; ++i) {
            OnPageThread([&] { state = timed.Page().m_nState; });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        char in[64];
        for (int i = 0; i < kSends && state == 3; ++i) {
            int rxBefore = 0;
            OnPageThread([&] {
                rxBefore = timed.Page().m_nRx;
                timed.Page().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEND, BN_CLICKED), 0);
            });
            if (::recv(*fd, in, sizeof in, 0) <= 0)
                break;
            const auto got = Clock::now();
            while (Clock::now() - got < kPeerDelay) {
            }
            const auto answer = Clock::now();
            if (::send(*fd, "pong", 4, MSG_NOSIGNAL) != 4)
                break;
            const double peerUs = std::chrono::duration<double, std::micro>(answer - got).count();
            // The reply handled: the label is the page's measure of it.
            std::string label;
            for (int k = 0; k < 2000; ++k) {
                bool handled = false;
                OnPageThread([&] {
                    handled = timed.Page().m_nRx >= rxBefore + 4;
                    if (handled) {
                        CString text;
                        timed.Page().GetDlgItemText(IDC_TIME, text);
                        label = text.Str();
                    }
                });
                if (handled)
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (label.empty())
                break;
            offsetsUs.push_back(std::strtod(label.c_str(), nullptr) * 1000.0 - peerUs);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stop = true;
        ::shutdown(*floodFd, SHUT_RDWR);
        flood.join();
        ::close(*floodFd);
        ::close(*fd);
    });
    Figure("tcp_timelabel_minus_peer_median", Percentile(offsetsUs, 0.5), "us");
    Figure("tcp_timelabel_minus_peer_p99", Percentile(offsetsUs, 0.99), "us");
    Figure("tcp_timelabel_minus_peer_max", Percentile(offsetsUs, 1.0), "us");
    Figure("tcp_timelabel_count", static_cast<double>(offsetsUs.size()), "sends");
}

int main(int argc, char** argv) {
    return e2e::Main(argc, argv, "tarvex-tcp-bench",
                     {{"echo", EchoFigures},
                      {"window", WindowFigures},
                      {"rtt", RoundTripFigures},
                      {"ingest", IngestFigures},
                      {"log", LogFigures},
                      {"timelabel", TimeLabelFigures}});
}
