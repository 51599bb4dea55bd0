// End-to-end figures of the pages over ::1 beside 127.0.0.1, in one run: each page runs in this
// process on the offscreen platform, as the view makes it, with Both families on (its socket
// dual-stack), and the same client measures it over IPv4 and over IPv6 in short blocks that take
// turns (kBlocks of each), so that both families meet the same load of the machine; the page
// with Both families off is measured over IPv4 in the same turns, as today's figure. Each
// figure is the median of its samples.
//  - echo: the TCP page, server mode, AutoAck and no view: a client sends kEchoBytes a block and
//    reads the echo at the same time, every byte checked;
//  - rtt: 64 bytes there and back, kRoundTrips a block, through the TCP page and through the UDP
//    page (bind, AutoAck, no view);
//  - ingest: a client floods the TCP page (no view) for kFloodRun a block.
// Prints "figure: <name> <value> <unit>" and "ratio: <name> <value>" lines; a ratio of times is
// IPv4's over IPv6's, so that 1 or more means IPv6 is as fast. An argument runs only the sections
// whose name holds it: echo, rtt, ingest. Without an IPv6 loopback it says so and measures
// nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EndToEnd.h"
#include "common/SendOptions.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "res/resource.h"

namespace {

using namespace e2e;

constexpr int kBlocks = 8;
constexpr std::uint64_t kEchoBytes = std::uint64_t{64} << 20;
constexpr auto kEchoCap = std::chrono::seconds(30);
constexpr int kRoundTrips = 2000;
constexpr auto kRoundTripCap = std::chrono::seconds(10);
constexpr auto kFloodRun = std::chrono::milliseconds(750);
constexpr std::size_t kChunk = kStreamChunk;

enum class Family { Ipv4, Ipv6 };

const char* Name(Family f) {
    return f == Family::Ipv4 ? "ipv4" : "ipv6";
}

// The loopback address of a family at port, as the system takes it.
socklen_t LoopbackOf(Family f, std::uint16_t port, sockaddr_storage& storage) {
    storage = {};
    if (f == Family::Ipv4) {
        auto& sin = reinterpret_cast<sockaddr_in&>(storage);
        sin = Loopback(port);
        return sizeof sin;
    }
    auto& sin6 = reinterpret_cast<sockaddr_in6&>(storage);
    sin6.sin6_family = AF_INET6;
    sin6.sin6_addr = in6addr_loopback;
    sin6.sin6_port = htons(port);
    return sizeof sin6;
}

int Domain(Family f) {
    return f == Family::Ipv4 ? AF_INET : AF_INET6;
}

bool HasIpv6Loopback() {
    Fd fd(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_storage to{};
    const socklen_t len = LoopbackOf(Family::Ipv6, 0, to);
    return fd.Valid() && ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&to), len) == 0;
}

// A port free on both families now (bound to "::" dual-stack once, and let go).
std::uint16_t FreePort(int type) {
    Fd fd(::socket(AF_INET6, type | SOCK_CLOEXEC, 0));
    int off = 0;
    ::setsockopt(fd.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any);
    socklen_t len = sizeof any;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&any), &len);
    return ntohs(any.sin6_port);
}

// A TCP connection to the family's loopback at port, tried until the peer listens (at most 3 s).
std::optional<int> Connect(Family f, std::uint16_t port) {
    sockaddr_storage to{};
    const socklen_t len = LoopbackOf(f, port, to);
    return ConnectTcp(to, len);
}

// A page as the view makes it, started (TCP: Listen as a server; UDP: Start in Bind), with
// Both families on or off.
template <class TPage, UINT kTemplate> class PageUnderTest {
public:
    PageUnderTest(bool bothFamilies, bool autoAck, int type) {
        m_send.bothFamilies = bothFamilies;
        m_host.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        CRect(0, 0, 800, 560), nullptr, 0);
        m_page.Create(kTemplate, &m_host);
        m_page.ModifyStyle(WS_DISABLED, WS_VISIBLE);
        m_page.OnInitialUpdate();
        m_page.m_core.SetSendOptions(&m_send);
        m_page.m_bAutoAck = autoAck ? TRUE : FALSE;
        m_page.m_bNoView = TRUE;
        // Another program may take the free port first: a few tries.
        for (int attempt = 0; attempt < 5 && !Started(); ++attempt) {
            m_port = FreePort(kTemplate == IDD_TCP_PAGE ? SOCK_STREAM : SOCK_DGRAM);
            SetMode(type);
            m_page.m_nPort = m_port;
            m_page.UpdateData(FALSE);
            m_page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CONNECT, BN_CLICKED), 0);
        }
    }
    ~PageUnderTest() { m_page.DestroyWindow(); }
    PageUnderTest(const PageUnderTest&) = delete;
    PageUnderTest& operator=(const PageUnderTest&) = delete;

    bool Started() const { return m_page.m_nState != 0; }
    std::uint16_t Port() const { return m_port; }

private:
    void SetMode(int type);

    SendOptions m_send;
    std::uint16_t m_port = 0;
    CWnd m_host;
    TPage m_page;
};

template <> void PageUnderTest<CTcpPage, IDD_TCP_PAGE>::SetMode(int type) {
    m_page.m_TcpType = type;
}
template <> void PageUnderTest<CUdpPage, IDD_UDP_PAGE>::SetMode(int type) {
    m_page.m_nUdpType = type;
}

using TcpPage = PageUnderTest<CTcpPage, IDD_TCP_PAGE>;
using UdpPage = PageUnderTest<CUdpPage, IDD_UDP_PAGE>;

// --- Echo ---

using Samples = std::vector<double>;

Samples Echo(Family f, std::uint16_t port) {
    const std::optional<int> fd = Connect(f, port);
    if (!fd)
        return {};
    const std::vector<char>& pattern = Pattern();
    std::atomic<bool> stop{false};
    const auto start = Clock::now();
    std::thread sender([&] {
        std::uint64_t sent = 0;
        while (sent < kEchoBytes && !stop) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, kEchoBytes - sent));
            const ssize_t m = ::send(*fd, pattern.data() + sent % kPatternPeriod, n, MSG_NOSIGNAL);
            if (m <= 0)
                break;
            sent += static_cast<std::uint64_t>(m);
        }
    });
    std::vector<char> in(kChunk);
    std::uint64_t received = 0;
    std::uint64_t wrong = 0;
    while (received < kEchoBytes && Clock::now() < start + kEchoCap) {
        if (!ReadableWithin(*fd, 200))
            continue;
        const ssize_t n = ::recv(*fd, in.data(), in.size(), 0);
        if (n <= 0)
            break;
        wrong += std::memcmp(in.data(), pattern.data() + received % kPatternPeriod,
                             static_cast<std::size_t>(n)) != 0;
        received += static_cast<std::uint64_t>(n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    ::shutdown(*fd, SHUT_RDWR);
    sender.join();
    ::close(*fd);
    if (wrong != 0 || received != kEchoBytes) {
        std::printf("# echo over %s incomplete or wrong: no sample\n", Name(f));
        return {};
    }
    return {static_cast<double>(received) / 1e6 / seconds};
}

// --- Round trips ---

Samples TcpRoundTrips(Family f, std::uint16_t port) {
    const std::optional<int> fd = Connect(f, port);
    if (!fd)
        return {};
    char out[64];
    std::memset(out, 'p', sizeof out);
    char in[64];
    std::vector<double> times;
    const auto cap = Clock::now() + kRoundTripCap;
    for (int i = 0; i < kRoundTrips && Clock::now() < cap; ++i) {
        const auto t0 = Clock::now();
        if (::send(*fd, out, sizeof out, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof out))
            break;
        std::size_t got = 0;
        while (got < sizeof in) {
            const ssize_t n = ::recv(*fd, in + got, sizeof in - got, 0);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (got < sizeof in)
            break;
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    ::close(*fd);
    return times;
}

Samples UdpRoundTrips(Family f, std::uint16_t port) {
    Fd fd(::socket(Domain(f), SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_storage to{};
    const socklen_t len = LoopbackOf(f, port, to);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), len) != 0)
        return {};
    char out[64];
    std::memset(out, 'u', sizeof out);
    char in[64];
    std::vector<double> times;
    const auto cap = Clock::now() + kRoundTripCap;
    for (int i = 0; i < kRoundTrips && Clock::now() < cap; ++i) {
        const auto t0 = Clock::now();
        if (::send(fd.Get(), out, sizeof out, 0) != static_cast<ssize_t>(sizeof out))
            break;
        // A lost datagram is given up after a second, and not counted.
        if (!ReadableWithin(fd.Get(), 1000))
            continue;
        if (::recv(fd.Get(), in, sizeof in, 0) != static_cast<ssize_t>(sizeof in))
            continue;
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return times;
}

// --- Ingest ---

Samples Ingest(Family f, std::uint16_t port) {
    const std::optional<int> fd = Connect(f, port);
    if (!fd)
        return {};
    const std::vector<char>& pattern = Pattern();
    std::uint64_t sent = 0;
    const auto start = Clock::now();
    while (Clock::now() < start + kFloodRun) {
        const ssize_t n = ::send(*fd, pattern.data() + sent % kPatternPeriod, kChunk, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::uint64_t>(n);
    }
    ::shutdown(*fd, SHUT_WR);
    // The page has read everything when it closes its end in answer to the close.
    while (!ReadableWithin(*fd, 50) &&
           Clock::now() - start < kFloodRun + std::chrono::seconds(30)) {
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(*fd);
    return {static_cast<double>(sent) / 1e6 / seconds};
}

// --- The families side by side ---

// The median of each family's samples: through the page with Both families on over IPv4 and
// over IPv6, and through the page with it off over IPv4, the three taking turns block by block.
struct Pair {
    double ipv4 = 0;
    double ipv6 = 0;
    double ipv4Only = 0; // the page with Both families off
};

template <class Page, class Measure> Pair Measured(bool autoAck, int type, Measure measure) {
    Page both(true, autoAck, type);
    Page plain(false, autoAck, type);
    if (!both.Started() || !plain.Started())
        return {};
    Samples ipv4, ipv6, ipv4Only;
    auto add = [](Samples& to, const Samples& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    WithEventLoop([&] {
        for (int block = 0; block < kBlocks; ++block) {
            add(ipv4, measure(Family::Ipv4, both.Port()));
            add(ipv6, measure(Family::Ipv6, both.Port()));
            add(ipv4Only, measure(Family::Ipv4, plain.Port()));
        }
    });
    return {Percentile(ipv4, 0.5), Percentile(ipv6, 0.5), Percentile(ipv4Only, 0.5)};
}

void Print(const std::string& name, const Pair& p, const char* unit, bool lowerIsBetter) {
    Figure(name + "_ipv4", p.ipv4, unit);
    Figure(name + "_ipv6", p.ipv6, unit);
    Figure(name + "_ipv4_both_families_off", p.ipv4Only, unit);
    if (lowerIsBetter) {
        Ratio(name + "_ipv6_vs_ipv4", p.ipv4, p.ipv6);
        Ratio(name + "_both_families_vs_off", p.ipv4Only, p.ipv4);
    } else {
        Ratio(name + "_ipv6_vs_ipv4", p.ipv6, p.ipv4);
        Ratio(name + "_both_families_vs_off", p.ipv4, p.ipv4Only);
    }
}

void EchoFigures() {
    std::printf("# echo: %d blocks of %llu MB each way through the TCP page (AutoAck, no view)\n",
                kBlocks, static_cast<unsigned long long>(kEchoBytes >> 20));
    Print("tcp_echo_page", Measured<TcpPage>(true, 1, Echo), "MB/s", false);
}

void RoundTripFigures() {
    std::printf("# round trips: %d blocks of %d of 64 bytes (AutoAck, no view), median\n", kBlocks,
                kRoundTrips);
    Print("tcp_rtt_page_median", Measured<TcpPage>(true, 1, TcpRoundTrips), "us", true);
    Print("udp_rtt_page_median", Measured<UdpPage>(true, 0, UdpRoundTrips), "us", true);
}

void IngestFigures() {
    std::printf("# ingest: %d floods of %lld ms into the TCP page (no view)\n", kBlocks,
                static_cast<long long>(kFloodRun.count()));
    Print("tcp_ingest_page", Measured<TcpPage>(false, 1, Ingest), "MB/s", false);
}

void IfIpv6(void (*run)()) {
    if (!HasIpv6Loopback()) {
        std::printf("# this machine has no IPv6 loopback (::1): no figures\n");
        return;
    }
    run();
}

} // namespace

int main(int argc, char** argv) {
    return Main(argc, argv, "tarvex-bench-families",
                {{"echo", [] { IfIpv6(EchoFigures); }},
                 {"rtt", [] { IfIpv6(RoundTripFigures); }},
                 {"ingest", [] { IfIpv6(IngestFigures); }}});
}
