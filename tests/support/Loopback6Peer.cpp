#include "Loopback6Peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Pump.h"

namespace {

sockaddr_in6 Loopback6(std::uint16_t port) {
    sockaddr_in6 sin6{};
    sin6.sin6_family = AF_INET6;
    sin6.sin6_addr = in6addr_loopback;
    sin6.sin6_port = htons(port);
    return sin6;
}

bool Ready(int fd, short events) {
    pollfd pfd{fd, events, 0};
    return ::poll(&pfd, 1, 0) > 0;
}

bool Bind6(int fd, std::uint16_t port) {
    const sockaddr_in6 sin6 = Loopback6(port);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&sin6), sizeof sin6) == 0;
}

} // namespace

bool HasIpv6Loopback() {
    static const bool has = [] {
        UniqueFd fd(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        return fd.Valid() && Bind6(fd.Get(), 0);
    }();
    return has;
}

Loopback6Listener::Loopback6Listener(int backlog, std::uint16_t port)
    : m_fd(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    int on = 1;
    ::setsockopt(m_fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (!Bind6(m_fd.Get(), port) || ::listen(m_fd.Get(), backlog) != 0)
        m_fd.Reset();
}

UniqueFd Loopback6Listener::Accept(int timeoutMs) {
    if (!PumpUntil([this] { return Ready(m_fd.Get(), POLLIN); }, timeoutMs))
        return UniqueFd();
    return UniqueFd(::accept4(m_fd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

UniqueFd ConnectLoopback6(std::uint16_t port, bool nonBlocking) {
    UniqueFd fd(
        ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0));
    const sockaddr_in6 sin6 = Loopback6(port);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&sin6), sizeof sin6) != 0 &&
        errno != EINPROGRESS)
        fd.Reset();
    return fd;
}

SilentLoopback6Listener::SilentLoopback6Listener()
    : fillers(
          FillBacklog(listener.Fd(), [this] { return ConnectLoopback6(listener.Port(), true); })) {}

SilentIpv6BesideIpv4 MakeSilentIpv6BesideIpv4() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto silent = std::make_unique<SilentLoopback6Listener>();
        auto v4 = std::make_unique<LoopbackListener>(16, silent->listener.Port());
        if (v4->Port() != 0 && v4->Port() == silent->listener.Port())
            return {std::move(silent), std::move(v4)};
    }
    return {};
}

Udp6Peer::Udp6Peer() : m_fd(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    if (!Bind6(m_fd.Get(), 0))
        m_fd.Reset();
}

bool Udp6Peer::SendTo(std::uint16_t port, const std::string& bytes) {
    const sockaddr_in6 sin6 = Loopback6(port);
    const ssize_t n = ::sendto(m_fd.Get(), bytes.data(), bytes.size(), 0,
                               reinterpret_cast<const sockaddr*>(&sin6), sizeof sin6);
    return n == static_cast<ssize_t>(bytes.size());
}

std::optional<Datagram> Udp6Peer::Receive(int timeoutMs) {
    if (!PumpUntil([this] { return Ready(m_fd.Get(), POLLIN); }, timeoutMs))
        return std::nullopt;
    char buf[65536];
    sockaddr_in6 sin6{};
    socklen_t len = sizeof sin6;
    const ssize_t n =
        ::recvfrom(m_fd.Get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sin6), &len);
    if (n < 0)
        return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &sin6.sin6_addr, text, sizeof text);
    return Datagram{std::string(buf, static_cast<std::size_t>(n)), text, ntohs(sin6.sin6_port)};
}
