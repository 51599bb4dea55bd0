#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Pump.h"

namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(port);
    return sin;
}

// A zero timeout makes poll answer at once. Errors and hangups count as ready too, since poll
// reports them unasked. It ignores a negative fd, so waiting on an invalid socket simply runs into
// the deadline.
bool Ready(int fd, short events) {
    pollfd pfd{fd, events, 0};
    return ::poll(&pfd, 1, 0) > 0;
}

UniqueFd Connect(std::uint16_t port, int extraFlags) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | extraFlags, 0));
    sockaddr_in sin = Loopback(port);
    int rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
    // EINPROGRESS means a non-blocking connect is under way, so the fd is kept; whether it
    // succeeds is known only later.
    if (rc != 0 && errno != EINPROGRESS)
        fd.Reset();
    return fd;
}

} // namespace

// The source gives up its descriptor before Reset closes the old one, so the two objects never own
// the same number.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int UniqueFd::Release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

// Closes the old descriptor before taking the new one, so fd must not be the number already held
// here.
void UniqueFd::Reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

std::uint16_t LocalPort(int fd) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len) != 0)
        return 0;
    return ntohs(sin.sin_port);
}

// Port 0 lets the kernel choose, and LocalPort reads the choice before fd closes on return.
// Nothing reserves the port after that, so bind it soon.
std::uint16_t FreePort() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in sin = Loopback(0);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin) != 0)
        return 0;
    return LocalPort(fd.Get());
}

LoopbackListener::LoopbackListener(int backlog, std::uint16_t port)
    : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Has to be set before bind: it lets a fixed port be bound again while old connections on it
    // are still in TIME_WAIT.
    int on = 1;
    ::setsockopt(m_fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sin = Loopback(port);
    if (::bind(m_fd.Get(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin) != 0 ||
        ::listen(m_fd.Get(), backlog) != 0)
        m_fd.Reset();
}

UniqueFd LoopbackListener::Accept(int timeoutMs) {
    if (!PumpUntil([this] { return Ready(m_fd.Get(), POLLIN); }, timeoutMs))
        return UniqueFd();
    return UniqueFd(::accept4(m_fd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

UniqueFd ConnectLoopback(std::uint16_t port) {
    return Connect(port, 0);
}

UniqueFd ConnectLoopbackNonBlocking(std::uint16_t port) {
    return Connect(port, SOCK_NONBLOCK);
}

bool SendAll(int fd, const std::string& data, int timeoutMs) {
    std::size_t done = 0;
    // Returns true to end the wait, false to pump and try again. With 10 bytes of which 6 are
    // taken, done is 6 and the next send offers the last 4; a full buffer (EAGAIN) gives false,
    // and a later call goes on from offset 6.
    auto step = [&] {
        while (done < data.size()) {
            ssize_t n =
                ::send(fd, data.data() + done, data.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0)
                return n < 0 && errno != EAGAIN;
            done += static_cast<std::size_t>(n);
        }
        return true;
    };
    // A hard send error also ends the wait with true, so only the byte count tells success from
    // failure.
    return PumpUntil(step, timeoutMs) && done == data.size();
}

// The result may be shorter than count after a close, an error or a timeout. It may also be
// longer, since each recv takes whatever fits the buffer: with count 10 and 25 bytes waiting, 25
// come back.
std::string ReadCount(int fd, std::size_t count, int timeoutMs) {
    std::string out;
    bool closed = false;
    PumpUntil(
        [&] {
            char buf[65536];
            while (out.size() < count) {
                ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) {
                    // Zero means the peer closed in order. errno is looked at only for a negative
                    // result, where EAGAIN just means nothing has come yet.
                    closed = n == 0 || errno != EAGAIN;
                    break;
                }
                out.append(buf, static_cast<std::size_t>(n));
            }
            return closed || out.size() >= count;
        },
        timeoutMs);
    return out;
}

// An empty queue, a close and an error all end the loop alike, so the caller can't tell them
// apart.
std::string ReadWaiting(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0)
            return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

void CloseWithReset(UniqueFd& fd) {
    // Lingering switched on with a time of zero makes close drop unsent data and send RST.
    linger lg{1, 0};
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    fd.Reset();
}

void SetBufferSizes(int fd, int sendBytes, int receiveBytes) {
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof sendBytes);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
}

UdpPeer::UdpPeer() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in sin = Loopback(0);
    if (::bind(m_fd.Get(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin) != 0)
        m_fd.Reset();
}

bool UdpPeer::SendTo(std::uint16_t port, const std::string& bytes) {
    sockaddr_in sin = Loopback(port);
    ssize_t n = ::sendto(m_fd.Get(), bytes.data(), bytes.size(), 0,
                         reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
    return n == static_cast<ssize_t>(bytes.size());
}

std::optional<Datagram> UdpPeer::Receive(int timeoutMs) {
    if (!PumpUntil([this] { return Ready(m_fd.Get(), POLLIN); }, timeoutMs))
        return std::nullopt;
    // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
    char buf[65536];
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    ssize_t n = ::recvfrom(m_fd.Get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sin), &len);
    // Zero is no failure here: an empty datagram is returned with empty bytes.
    if (n < 0)
        return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text);
    return Datagram{std::string(buf, static_cast<std::size_t>(n)), text, ntohs(sin.sin_port)};
}

std::vector<UniqueFd> FillBacklog(int listenerFd, const std::function<UniqueFd()>& connect) {
    std::vector<UniqueFd> fillers;
    for (int i = 0; i < 4; ++i)
        fillers.push_back(connect());
    pollfd pfd{listenerFd, POLLIN, 0};
    ::poll(&pfd, 1, 5000);
    return fillers;
}

SilentLoopbackListener::SilentLoopbackListener()
    : fillers(FillBacklog(listener.Fd(), [this] { return ConnectLoopbackNonBlocking(Port()); })) {}

bool SendToGroupOnLoopback(const char* group, std::uint16_t port, const std::string& bytes) {
    UniqueFd sender(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(sender.Get(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback) != 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (::inet_pton(AF_INET, group, &to.sin_addr) != 1)
        return false;
    return ::sendto(sender.Get(), bytes.data(), bytes.size(), 0,
                    reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(bytes.size());
}
