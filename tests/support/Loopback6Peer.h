#pragma once
// Peers for socket tests on the IPv6 loopback (::1), made of plain POSIX sockets, beside the
// IPv4 ones of LoopbackPeer.h. A test that needs ::1 starts with TARVEX_REQUIRE_IPV6_LOOPBACK(),
// which skips it, with the reason in the test's output, on a machine without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackPeer.h"

// Whether a socket can be bound to ::1 here.
bool HasIpv6Loopback();

#define TARVEX_REQUIRE_IPV6_LOOPBACK()                                                             \
    do {                                                                                           \
        if (!HasIpv6Loopback())                                                                    \
            GTEST_SKIP() << "skipped: this machine has no IPv6 loopback (::1)";                    \
    } while (false)

// A TCP listener on ::1; port 0 takes any free port.
class Loopback6Listener {
public:
    explicit Loopback6Listener(int backlog = 16, std::uint16_t port = 0);
    std::uint16_t Port() const { return LocalPort(m_fd.Get()); }
    int Fd() const { return m_fd.Get(); }
    // Waits up to timeoutMs for a client; an invalid fd when none came.
    UniqueFd Accept(int timeoutMs = 5000);

private:
    UniqueFd m_fd;
};

// A TCP connection to [::1]:port; a non-blocking one returns while still connecting.
UniqueFd ConnectLoopback6(std::uint16_t port, bool nonBlocking = false);

// A listener on ::1 whose backlog is full and that never accepts: a connection to it is never
// answered, as from a silent host.
struct SilentLoopback6Listener {
    Loopback6Listener listener{0};
    std::vector<UniqueFd> fillers;
    SilentLoopback6Listener();
};

// A silent listener on [::1]:port beside a listener on 127.0.0.1:port: a name with both
// addresses gets no answer over IPv6 and is accepted over IPv4. Another test may hold the port
// on 127.0.0.1 already; then other ports are tried, a bounded number of times, and Port() is 0
// when none was free.
struct SilentIpv6BesideIpv4 {
    std::unique_ptr<SilentLoopback6Listener> silent;
    std::unique_ptr<LoopbackListener> v4;
    std::uint16_t Port() const { return v4 ? v4->Port() : 0; }
};
SilentIpv6BesideIpv4 MakeSilentIpv6BesideIpv4();

// A UDP socket bound to ::1 on a free port.
class Udp6Peer {
public:
    Udp6Peer();
    std::uint16_t Port() const { return LocalPort(m_fd.Get()); }
    int Fd() const { return m_fd.Get(); }
    bool SendTo(std::uint16_t port, const std::string& bytes);
    // Waits up to timeoutMs for one datagram; its address as "::1".
    std::optional<Datagram> Receive(int timeoutMs = 5000);

private:
    UniqueFd m_fd;
};
