// System headers first: they declare some names of WinSock.h themselves.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "platform/core/BlockingHold.h"
#include "platform/net/AsyncSocket.h"
#include "platform/net/Resolver.h"
#include "platform/net/SocketError.h"

namespace {

// The Windows values of the ioctl commands; the system's own are accepted as well.
constexpr long kWindowsFionbio = 0x8004667EL;
constexpr long kWindowsFionread = 0x4004667FL;
constexpr unsigned kMaxPort = 65535;
// The flags Windows Sockets and the system give the same values: MSG_OOB, MSG_PEEK,
// MSG_DONTROUTE.
constexpr int kPassedFlags = MSG_OOB | MSG_PEEK | MSG_DONTROUTE;

enum class Watch { Read, Write, Oob };
constexpr std::size_t kWatchCount = 3;

sockaddr_in MakeAddress(std::uint32_t ipv4, unsigned port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = ipv4;
    sin.sin_port = htons(static_cast<std::uint16_t>(port));
    return sin;
}

bool AddressText(const sockaddr_in& sin, CString& address, UINT& port) {
    if (sin.sin_family != AF_INET)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text) == nullptr)
        return false;
    address = text;
    port = ntohs(sin.sin_port);
    return true;
}

BOOL Failed(int wsaCode) {
    FailWithCode(wsaCode);
    return FALSE;
}

BOOL FailedErrno(int err) {
    FailWithErrno(err);
    return FALSE;
}

// One of getpeername and getsockname, as a dotted address and port; both outputs stay as
// they were when it fails.
BOOL QueryName(int fd, int (*query)(int, sockaddr*, socklen_t*), CString& rAddress, UINT& rPort) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    if (query(fd, reinterpret_cast<sockaddr*>(&sin), &len) != 0)
        return FailedErrno(errno);
    return AddressText(sin, rAddress, rPort) ? TRUE : Failed(WSAEAFNOSUPPORT);
}

// Readable once per client that arrives on a listening socket: an edge-triggered epoll set
// holding only that socket.
class ArrivalWatch {
public:
    explicit ArrivalWatch(int listenFd) : m_fd(::epoll_create1(EPOLL_CLOEXEC)) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLET;
        if (m_fd >= 0 && ::epoll_ctl(m_fd, EPOLL_CTL_ADD, listenFd, &ev) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ArrivalWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ArrivalWatch(const ArrivalWatch&) = delete;
    ArrivalWatch& operator=(const ArrivalWatch&) = delete;

    int Fd() const { return m_fd; }
    // Takes the arrivals seen so far, so the set is readable again only for the next one.
    void Drain() {
        epoll_event ev{};
        while (::epoll_wait(m_fd, &ev, 1, 0) > 0) {
        }
    }

private:
    int m_fd;
};

bool InputWaiting(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0;
}

} // namespace

// A socket handle with its notifiers. Each notifier is switched off when it fires and is
// switched on again only by the call that Windows Sockets re-enables the event with, which
// turns the level-triggered readiness of poll into one notification per event.
class SocketChannel {
public:
    enum class Phase { Bound, Connecting, Connected, Listening, PeerClosed };

    SocketChannel(CAsyncSocket& owner, int fd, int type, long events);
    ~SocketChannel();
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    static SocketChannel* Find(SOCKET s);

    int Fd() const { return m_fd; }
    long Events() const { return m_events; }
    bool IsStream() const { return m_type == SOCK_STREAM; }

    void StartConnecting();
    void BecomeConnected();
    void BecomeListening();
    // The calls that re-enable an event, as named in the class comment.
    void RearmRead();
    void RearmOob();
    void RearmAccept();
    void ArmWrite();

private:
    // Deferred deliveries hold this, not the channel: it tells them whether the channel still
    // exists, and its key addresses stay unique while any delivery is pending.
    struct Life {
        SocketChannel* channel;
        std::array<char, kWatchCount> keys;
    };

    void MakeNotifier(Watch watch, QSocketNotifier::Type type, int fd);
    void WatchArrivals();
    void DeliverLater(Watch watch);
    void Enable(Watch watch, bool on);
    void Fired(Watch watch);
    void Deliver(Watch watch);
    void DeliverReadable();
    void DeliverWaiting(long event);
    void DeliverStreamReadable();
    void DeliverWritable();
    void DeliverConnectResult();
    bool Wants(long event) const { return (m_events & event) != 0; }

    CAsyncSocket& m_owner;
    int m_fd;
    int m_type;
    long m_events;
    Phase m_phase = Phase::Bound;
    bool m_writeArmed = false;
    std::shared_ptr<Life> m_life;
    std::unique_ptr<ArrivalWatch> m_arrivals;
    std::array<std::unique_ptr<QSocketNotifier>, kWatchCount> m_notifiers;
};

namespace {

// Which object a handle belongs to, for the free functions that are given only the handle.
std::unordered_map<SOCKET, SocketChannel*>& Registry() {
    static std::unordered_map<SOCKET, SocketChannel*> registry;
    return registry;
}

std::size_t Index(Watch watch) {
    return static_cast<std::size_t>(watch);
}

} // namespace

SocketChannel::SocketChannel(CAsyncSocket& owner, int fd, int type, long events)
    : m_owner(owner), m_fd(fd), m_type(type), m_events(events),
      m_life(std::make_shared<Life>(Life{this, {}})) {
    MakeNotifier(Watch::Read, QSocketNotifier::Read, fd);
    MakeNotifier(Watch::Write, QSocketNotifier::Write, fd);
    MakeNotifier(Watch::Oob, QSocketNotifier::Exception, fd);
    Registry()[fd] = this;
    // A bound datagram socket can receive at once; a stream waits to connect or listen.
    if (!IsStream())
        Enable(Watch::Read, Wants(FD_READ));
}

SocketChannel::~SocketChannel() {
    m_life->channel = nullptr;
    Registry().erase(m_fd);
    // The notifiers go before the handle, so none of them ever watches a closed descriptor.
    for (auto& notifier : m_notifiers)
        notifier.reset();
    m_arrivals.reset();
    ::close(m_fd);
}

SocketChannel* SocketChannel::Find(SOCKET s) {
    auto it = Registry().find(s);
    return it == Registry().end() ? nullptr : it->second;
}

void SocketChannel::MakeNotifier(Watch watch, QSocketNotifier::Type type, int fd) {
    auto notifier = std::make_unique<QSocketNotifier>(fd, type);
    notifier->setEnabled(false);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this, watch] { Fired(watch); });
    m_notifiers[Index(watch)] = std::move(notifier);
}

void SocketChannel::Enable(Watch watch, bool on) {
    m_notifiers[Index(watch)]->setEnabled(on);
}

void SocketChannel::StartConnecting() {
    m_phase = Phase::Connecting;
    Enable(Watch::Write, true);
}

void SocketChannel::BecomeConnected() {
    m_phase = Phase::Connected;
    Enable(Watch::Read, Wants(FD_READ | FD_CLOSE));
    Enable(Watch::Oob, Wants(FD_OOB));
    // A new connection can take data: Windows Sockets says so with one FD_WRITE.
    m_writeArmed = Wants(FD_WRITE);
    Enable(Watch::Write, m_writeArmed);
}

void SocketChannel::BecomeListening() {
    m_phase = Phase::Listening;
    WatchArrivals();
    Enable(Watch::Read, Wants(FD_ACCEPT));
}

// Windows Sockets gives no accept notification after one the program left unanswered until
// it calls Accept, so a server that declines a client would never hear of another one.
// Watching arrivals instead gives one notification per arriving client, and none while a
// client merely waits.
void SocketChannel::WatchArrivals() {
    auto arrivals = std::make_unique<ArrivalWatch>(m_fd);
    if (arrivals->Fd() < 0)
        return; // the accept notification then follows the Windows rule alone
    m_notifiers[Index(Watch::Read)].reset();
    m_arrivals = std::move(arrivals);
    MakeNotifier(Watch::Read, QSocketNotifier::Read, m_arrivals->Fd());
}

void SocketChannel::RearmRead() {
    if (m_phase == Phase::Connected || !IsStream())
        Enable(Watch::Read, true);
}

void SocketChannel::RearmOob() {
    if (m_phase == Phase::Connected)
        Enable(Watch::Oob, Wants(FD_OOB));
}

void SocketChannel::RearmAccept() {
    if (m_phase != Phase::Listening)
        return;
    if (!m_arrivals)
        Enable(Watch::Read, Wants(FD_ACCEPT));
    else if (InputWaiting(m_fd))
        DeliverLater(Watch::Read); // those already waiting bring no arrival of their own
}

void SocketChannel::ArmWrite() {
    if (!Wants(FD_WRITE) || m_phase == Phase::Connecting)
        return;
    m_writeArmed = true;
    Enable(Watch::Write, true);
}

// While a blocking call waits, what fired is delivered after it; the delivery then looks
// again at the socket, since the program may have read or closed it meanwhile.
void SocketChannel::Fired(Watch watch) {
    if (watch == Watch::Read && m_arrivals)
        m_arrivals->Drain();
    else
        Enable(watch, false);
    if (!CBlockingHold::IsActive()) {
        Deliver(watch);
        return;
    }
    DeliverLater(watch);
}

// From the event loop, after any hold has ended; one pending delivery per socket and event.
void SocketChannel::DeliverLater(Watch watch) {
    std::shared_ptr<Life> life = m_life;
    CBlockingHold::Defer(&life->keys[Index(watch)], [life, watch] {
        if (life->channel != nullptr)
            life->channel->Deliver(watch);
    });
}

// Each path ends with the owner's handler: it may close or delete the socket, and with it
// this channel.
void SocketChannel::Deliver(Watch watch) {
    switch (watch) {
    case Watch::Read:
        DeliverReadable();
        return;
    case Watch::Write:
        DeliverWritable();
        return;
    case Watch::Oob:
        m_owner.OnOutOfBandData(0);
        return;
    }
}

void SocketChannel::DeliverReadable() {
    switch (m_phase) {
    case Phase::Listening:
        DeliverWaiting(FD_ACCEPT);
        return;
    case Phase::Connected:
        DeliverStreamReadable();
        return;
    case Phase::Bound:
        if (!IsStream())
            DeliverWaiting(FD_READ);
        return;
    default:
        return;
    }
}

// A delivery held during a blocking call may come after the program has taken what was
// waiting; then it is dropped and the notifier watches again.
void SocketChannel::DeliverWaiting(long event) {
    if (!InputWaiting(m_fd)) {
        Enable(Watch::Read, true);
        return;
    }
    if (!Wants(event))
        return;
    if (event == FD_ACCEPT)
        m_owner.OnAccept(0);
    else
        m_owner.OnReceive(0);
}

// Peeking tells data from the end of the stream without taking anything.
void SocketChannel::DeliverStreamReadable() {
    char byte = 0;
    ssize_t n = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        if (Wants(FD_READ))
            m_owner.OnReceive(0);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        Enable(Watch::Read, true);
        return;
    }
    int code = n == 0 ? 0 : WsaErrorFromErrno(errno);
    m_phase = Phase::PeerClosed;
    Enable(Watch::Oob, false);
    if (Wants(FD_CLOSE))
        m_owner.OnClose(code);
}

void SocketChannel::DeliverWritable() {
    if (m_phase == Phase::Connecting) {
        DeliverConnectResult();
        return;
    }
    if (!m_writeArmed)
        return;
    m_writeArmed = false;
    m_owner.OnSend(0);
}

void SocketChannel::DeliverConnectResult() {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        err = errno;
    if (err == 0)
        BecomeConnected();
    else
        m_phase = Phase::Bound;
    if (Wants(FD_CONNECT))
        m_owner.OnConnect(err == 0 ? 0 : WsaErrorFromErrno(err));
}

namespace {

int IoctlOnFd(int fd, bool asynchronous, long cmd, ULONG* argp) {
    if (argp == nullptr)
        return FailWithCode(WSAEFAULT);
    if (cmd == kWindowsFionbio || cmd == FIONBIO) {
        // The notifications depend on the handle never blocking.
        if (*argp == 0 && asynchronous)
            return FailWithCode(WSAEINVAL);
        int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0)
            return FailWithErrno(errno);
        flags = *argp != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        return ::fcntl(fd, F_SETFL, flags) == 0 ? 0 : FailWithErrno(errno);
    }
    if (cmd == kWindowsFionread || cmd == FIONREAD) {
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) != 0)
            return FailWithErrno(errno);
        *argp = static_cast<ULONG>(waiting);
        return 0;
    }
    return FailWithCode(WSAEINVAL);
}

bool FitsFd(SOCKET s) {
    return s >= 0 && s <= INT32_MAX;
}

} // namespace

int listen(SOCKET s, int backlog) {
    if (!FitsFd(s))
        return FailWithCode(WSAENOTSOCK);
    if (::listen(static_cast<int>(s), backlog) != 0)
        return FailWithErrno(errno);
    if (SocketChannel* channel = SocketChannel::Find(s))
        channel->BecomeListening();
    return 0;
}

int ioctlsocket(SOCKET s, long cmd, ULONG* argp) {
    if (!FitsFd(s))
        return FailWithCode(WSAENOTSOCK);
    return IoctlOnFd(static_cast<int>(s), SocketChannel::Find(s) != nullptr, cmd, argp);
}

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket() {
    CAsyncSocket::Close();
}

BOOL CAsyncSocket::Create(UINT nSocketPort, int nSocketType, long lEvent,
                          LPCTSTR lpszSocketAddress) {
    if (m_channel)
        return Failed(WSAEINVAL);
    if (nSocketType != SOCK_STREAM && nSocketType != SOCK_DGRAM)
        return Failed(WSAESOCKTNOSUPPORT);
    if (nSocketPort > kMaxPort)
        return Failed(WSAEINVAL);
    std::uint32_t ipv4 = htonl(INADDR_ANY);
    if (lpszSocketAddress != nullptr && *lpszSocketAddress != '\0' &&
        !ResolveIpv4(lpszSocketAddress, ipv4))
        return Failed(WSAEINVAL);

    int fd = ::socket(AF_INET, nSocketType | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return FailedErrno(errno);
    // Windows lets a stream socket bind a port that only closed connections still hold;
    // here that takes SO_REUSEADDR, which still refuses a port with a live listener.
    int on = 1;
    if (nSocketType == SOCK_STREAM)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sin = MakeAddress(ipv4, nSocketPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) != 0) {
        int err = errno;
        ::close(fd);
        return FailedErrno(err);
    }
    Attach(fd, nSocketType, lEvent);
    return TRUE;
}

void CAsyncSocket::Attach(int fd, int nSocketType, long lEvent) {
    m_channel = std::make_unique<SocketChannel>(*this, fd, nSocketType, lEvent);
    m_hSocket = fd;
}

void CAsyncSocket::Close() {
    m_channel.reset();
    m_hSocket = INVALID_SOCKET;
}

BOOL CAsyncSocket::Connect(LPCTSTR lpszHostAddress, UINT nHostPort) {
    if (!m_channel)
        return Failed(WSAENOTSOCK);
    if (lpszHostAddress == nullptr || nHostPort > kMaxPort)
        return Failed(WSAEINVAL);
    std::uint32_t ipv4 = 0;
    if (!ResolveIpv4(lpszHostAddress, ipv4))
        return Failed(WSAHOST_NOT_FOUND);
    // The lookup may have let events run; the socket may be gone.
    if (!m_channel)
        return Failed(WSAENOTSOCK);
    return ConnectHelper(ipv4, nHostPort);
}

BOOL CAsyncSocket::ConnectHelper(std::uint32_t ipv4, UINT nHostPort) {
    sockaddr_in sin = MakeAddress(ipv4, nHostPort);
    if (::connect(m_channel->Fd(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0) {
        // Made at once: OnConnect still comes, as from a connection made later.
        m_channel->StartConnecting();
        return TRUE;
    }
    int err = errno;
    if (err == EINPROGRESS)
        m_channel->StartConnecting();
    return FailedErrno(err);
}

void CAsyncSocket::OnConnectionMade() {
    if (m_channel)
        m_channel->BecomeConnected();
}

BOOL CAsyncSocket::Listen(int nConnectionBacklog) {
    if (!m_channel)
        return Failed(WSAENOTSOCK);
    return listen(m_hSocket, nConnectionBacklog) == 0;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& rConnectedSocket, void* lpSockAddr, int* lpSockAddrLen) {
    if (!m_channel)
        return Failed(WSAENOTSOCK);
    if (rConnectedSocket.m_channel || &rConnectedSocket == this)
        return Failed(WSAEINVAL);
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    int fd = ::accept4(m_channel->Fd(), reinterpret_cast<sockaddr*>(&sin), &len,
                       SOCK_NONBLOCK | SOCK_CLOEXEC);
    int err = errno;
    // Accepting re-enables the accept notification, for the next waiting client.
    m_channel->RearmAccept();
    if (fd < 0)
        return FailedErrno(err);
    if (lpSockAddr != nullptr && lpSockAddrLen != nullptr &&
        *lpSockAddrLen >= static_cast<int>(sizeof sin)) {
        std::memcpy(lpSockAddr, &sin, sizeof sin);
        *lpSockAddrLen = static_cast<int>(sizeof sin);
    }
    rConnectedSocket.Attach(fd, SOCK_STREAM, m_channel->Events());
    rConnectedSocket.m_channel->BecomeConnected();
    return TRUE;
}

int CAsyncSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
    if (!m_channel)
        return FailWithCode(WSAENOTSOCK);
    if (nBufLen < 0 || (lpBuf == nullptr && nBufLen > 0))
        return FailWithCode(WSAEFAULT);
    ssize_t n = ::recv(m_channel->Fd(), lpBuf, static_cast<std::size_t>(nBufLen),
                       (nFlags & kPassedFlags) | MSG_DONTWAIT);
    int err = errno;
    if ((nFlags & MSG_OOB) != 0)
        m_channel->RearmOob();
    else
        m_channel->RearmRead();
    if (n < 0)
        return FailWithErrno(err);
    return static_cast<int>(n);
}

int CAsyncSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
    if (!m_channel)
        return FailWithCode(WSAENOTSOCK);
    if (nBufLen < 0 || (lpBuf == nullptr && nBufLen > 0))
        return FailWithCode(WSAEFAULT);
    ssize_t n = ::send(m_channel->Fd(), lpBuf, static_cast<std::size_t>(nBufLen),
                       (nFlags & kPassedFlags) | MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0)
        return static_cast<int>(n);
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK)
        m_channel->ArmWrite();
    return FailWithErrno(err);
}

int CAsyncSocket::ReceiveFrom(void* lpBuf, int nBufLen, CString& rSocketAddress, UINT& rSocketPort,
                              int nFlags) {
    if (!m_channel)
        return FailWithCode(WSAENOTSOCK);
    if (nBufLen < 0 || (lpBuf == nullptr && nBufLen > 0))
        return FailWithCode(WSAEFAULT);
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    // MSG_TRUNC makes the result the datagram's full length, so a cut one can be refused.
    int flags = (nFlags & kPassedFlags) | MSG_DONTWAIT | (m_channel->IsStream() ? 0 : MSG_TRUNC);
    ssize_t n = ::recvfrom(m_channel->Fd(), lpBuf, static_cast<std::size_t>(nBufLen), flags,
                           reinterpret_cast<sockaddr*>(&sin), &len);
    int err = errno;
    if ((nFlags & MSG_OOB) != 0)
        m_channel->RearmOob();
    else
        m_channel->RearmRead();
    if (n < 0)
        return FailWithErrno(err);
    if (n > nBufLen)
        return FailWithCode(WSAEMSGSIZE);
    if (len >= sizeof sin)
        AddressText(sin, rSocketAddress, rSocketPort);
    return static_cast<int>(n);
}

int CAsyncSocket::SendTo(const void* lpBuf, int nBufLen, UINT nHostPort, LPCTSTR lpszHostAddress,
                         int nFlags) {
    if (!m_channel)
        return FailWithCode(WSAENOTSOCK);
    if (nBufLen < 0 || (lpBuf == nullptr && nBufLen > 0))
        return FailWithCode(WSAEFAULT);
    if (nHostPort > kMaxPort)
        return FailWithCode(WSAEINVAL);
    std::uint32_t ipv4 = htonl(INADDR_BROADCAST);
    if (lpszHostAddress != nullptr && !ResolveIpv4(lpszHostAddress, ipv4))
        return FailWithCode(WSAHOST_NOT_FOUND);
    if (!m_channel)
        return FailWithCode(WSAENOTSOCK);
    sockaddr_in sin = MakeAddress(ipv4, nHostPort);
    ssize_t n = ::sendto(m_channel->Fd(), lpBuf, static_cast<std::size_t>(nBufLen),
                         (nFlags & kPassedFlags) | MSG_DONTWAIT | MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
    if (n >= 0)
        return static_cast<int>(n);
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK)
        m_channel->ArmWrite();
    return FailWithErrno(err);
}

BOOL CAsyncSocket::GetPeerName(CString& rPeerAddress, UINT& rPeerPort) {
    return m_channel ? QueryName(m_channel->Fd(), ::getpeername, rPeerAddress, rPeerPort)
                     : Failed(WSAENOTSOCK);
}

BOOL CAsyncSocket::GetSockName(CString& rSocketAddress, UINT& rSocketPort) {
    return m_channel ? QueryName(m_channel->Fd(), ::getsockname, rSocketAddress, rSocketPort)
                     : Failed(WSAENOTSOCK);
}

BOOL CAsyncSocket::IOCtl(long lCommand, DWORD* lpArgument) {
    if (!m_channel)
        return Failed(WSAENOTSOCK);
    return IoctlOnFd(m_channel->Fd(), true, lCommand, lpArgument) == 0;
}

BOOL CAsyncSocket::WaitUntilSendable(int nTimeoutMs) {
    if (!m_channel)
        return Failed(WSAENOTSOCK);
    if (CBlockingHold::WaitFd(m_channel->Fd(), POLLOUT, nTimeoutMs) == 0)
        return Failed(WSAETIMEDOUT);
    return TRUE;
}

int CAsyncSocket::GetLastError() {
    return WSAGetLastError();
}

void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}
