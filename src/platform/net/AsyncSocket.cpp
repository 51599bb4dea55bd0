// System headers first: they declare some names of WinSock.h themselves.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/net/AsyncSocket.h"
#include "platform/net/BoundSocket.h"
#include "platform/net/Resolver.h"
#include "platform/net/SocketChannel.h"
#include "platform/net/SocketError.h"

namespace {

// The Windows values of the ioctl commands; the system's own are accepted as well.
constexpr long kWindowsFionbio = 0x8004667EL;
constexpr long kWindowsFionread = 0x4004667FL;
constexpr unsigned kMaxPort = 65535;
constexpr int kDatagramReceiveBuffer = 4 << 20;

EngineAddress EngineAddressOf(const SocketAddress& address) {
    EngineAddress to;
    to.length = static_cast<socklen_t>(address.ToSockaddr(&to.storage));
    return to;
}

// The numeric address and port of a sockaddr, an IPv4 peer of a dual-stack socket as IPv4.
bool AddressText(const void* sa, std::size_t length, CString& address, UINT& port) {
    const auto parsed = SocketAddress::FromSockaddr(sa, length);
    if (!parsed)
        return false;
    address = parsed->AddressText().c_str();
    port = parsed->Port();
    return true;
}

// Whether a handle of family (dual-stack or not) can send to to, and the address it takes.
std::optional<SocketAddress> Reachable(SocketAddress::Family family, bool dualStack,
                                       const SocketAddress& to) {
    const SocketAddress plain = to.Unmapped();
    if (family == SocketAddress::Family::Ipv4)
        return plain.IsIpv4() ? std::optional<SocketAddress>(plain) : std::nullopt;
    if (plain.IsIpv4())
        return dualStack ? std::optional<SocketAddress>(plain.Mapped()) : std::nullopt;
    return plain;
}

// A new handle of family, IPv6 dual-stack or not.
int OpenHandle(SocketAddress::Family family, int type, bool dualStack) {
    const int domain = family == SocketAddress::Family::Ipv6 ? AF_INET6 : AF_INET;
    const int fd = ::socket(domain, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    // Windows lets a stream socket bind a port that only closed connections still hold;
    // here that takes SO_REUSEADDR, which still refuses a port with a live listener.
    if (type == SOCK_STREAM)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (domain == AF_INET6) {
        int v6only = dualStack ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    }
    return fd;
}

bool BindHandle(int fd, const SocketAddress& address) {
    sockaddr_storage storage{};
    const std::size_t length = address.ToSockaddr(&storage);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&storage),
                  static_cast<socklen_t>(length)) == 0;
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
    sockaddr_storage storage{};
    socklen_t len = sizeof storage;
    if (query(fd, reinterpret_cast<sockaddr*>(&storage), &len) != 0)
        return FailedErrno(errno);
    return AddressText(&storage, len, rAddress, rPort) ? TRUE : Failed(WSAEAFNOSUPPORT);
}

// What a read or write of nBufLen bytes at lpBuf meets before any system call: no socket, a
// bad buffer, or nothing (0).
int BufferFault(const SocketChannel* channel, const void* lpBuf, int nBufLen) {
    if (channel == nullptr)
        return WSAENOTSOCK;
    if (nBufLen < 0 || (lpBuf == nullptr && nBufLen > 0))
        return WSAEFAULT;
    return 0;
}

static_assert(static_cast<unsigned>(kSendMarkReportFailure) == kEngineSendReportFailure);
static_assert(static_cast<unsigned>(kSendMarkStartsTimer) == kEngineSendMarksTime);

} // namespace

namespace {

int IoctlOnFd(int fd, const SocketChannel* channel, long cmd, ULONG* argp) {
    const bool asynchronous = channel != nullptr;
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
        // What waits for the program: in the system, and what the engine has read of it.
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) != 0)
            return FailWithErrno(errno);
        *argp = static_cast<ULONG>(waiting) +
                static_cast<ULONG>(channel != nullptr ? channel->WaitingBytes() : 0);
        return 0;
    }
    return FailWithCode(WSAEINVAL);
}

// Guards the casts to int below: a handle outside this range would be narrowed to a different
// number, possibly that of another open descriptor.
bool FitsFd(SOCKET s) {
    return s >= 0 && s <= INT32_MAX;
}

} // namespace

int listen(SOCKET s, int backlog) {
    if (!FitsFd(s))
        return FailWithCode(WSAENOTSOCK);
    // The cast also selects the system's overload; with a SOCKET argument this function would call
    // itself.
    if (::listen(static_cast<int>(s), backlog) != 0)
        return FailWithErrno(errno);
    // The channel is told only after the system call has succeeded. A handle without a channel
    // still listens, but gets no notifications from here.
    if (SocketChannel* channel = SocketChannel::Find(s))
        channel->BecomeListening();
    return 0;
}

int ioctlsocket(SOCKET s, long cmd, ULONG* argp) {
    if (!FitsFd(s))
        return FailWithCode(WSAENOTSOCK);
    return IoctlOnFd(static_cast<int>(s), SocketChannel::Find(s), cmd, argp);
}

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket() {
    // Named with its class because virtual dispatch no longer reaches an override here: a subclass
    // that needs its own Close() must call it in its own destructor.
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
    if ((lpszSocketAddress == nullptr || *lpszSocketAddress == '\0') && !m_bindOptions.IsDefault())
        return CreatePlaced(nSocketPort, nSocketType, lEvent);
    SocketAddress local = SocketAddress::Any(m_bBothFamilies ? SocketAddress::Family::Ipv6
                                                             : SocketAddress::Family::Ipv4);
    if (lpszSocketAddress != nullptr && *lpszSocketAddress != '\0') {
        AddressList addresses;
        if (!ResolveAddresses(lpszSocketAddress, Families(), addresses))
            return Failed(WSAEINVAL);
        local = addresses.front();
    }
    local = local.WithPort(static_cast<std::uint16_t>(nSocketPort));
    bool dualStack = local.IsIpv6() && (m_bBothFamilies || local.IsAny());

    int fd = OpenHandle(local.GetFamily(), nSocketType, dualStack);
    // A system without IPv6 still gets the IPv4 socket both families would have included.
    const bool defaultAddress = lpszSocketAddress == nullptr || *lpszSocketAddress == '\0';
    if (fd < 0 && errno == EAFNOSUPPORT && defaultAddress && local.IsIpv6()) {
        local = SocketAddress::Any(SocketAddress::Family::Ipv4, local.Port());
        dualStack = false;
        fd = OpenHandle(local.GetFamily(), nSocketType, false);
    }
    if (fd < 0)
        return FailedErrno(errno);
    // A datagram that finds the buffer full is lost: room for a burst while the engine's
    // thread is busy elsewhere. The system grants at most its own limit.
    if (nSocketType == SOCK_DGRAM)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kDatagramReceiveBuffer,
                     sizeof kDatagramReceiveBuffer);
    if (!BindHandle(fd, local)) {
        int err = errno;
        ::close(fd);
        return FailedErrno(err);
    }
    // Multicast sends reach this machine's own members only when asked for.
    if (nSocketType == SOCK_DGRAM)
        SetMulticastLoop(fd, local.SystemFamily(), false);
    m_bound = local;
    m_dualStack = dualStack;
    Attach(fd, nSocketType, lEvent);
    return TRUE;
}

BOOL CAsyncSocket::CreatePlaced(UINT nSocketPort, int nSocketType, long lEvent) {
    BindOptions options = m_bindOptions;
    // With both families on, "every interface" takes IPv6 peers too, as a plain Create does.
    if (m_bBothFamilies && options.scope == BindScope::AllIpv4)
        options.scope = BindScope::AllInterfaces;
    const int fd = OpenBoundSocket(nSocketType, nSocketPort, options);
    if (fd < 0)
        return FALSE;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    const std::optional<SocketAddress> local = SocketAddress::FromSockaddr(&bound, length);
    m_bound = local ? local->WithPort(static_cast<std::uint16_t>(nSocketPort)) : SocketAddress();
    int v6only = 1;
    socklen_t v6onlyLength = sizeof v6only;
    m_dualStack = bound.ss_family == AF_INET6 &&
                  ::getsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, &v6onlyLength) == 0 &&
                  v6only == 0;
    Attach(fd, nSocketType, lEvent);
    return TRUE;
}

void CAsyncSocket::Attach(int fd, int nSocketType, long lEvent) {
    m_channel = std::make_unique<SocketChannel>(*this, fd, nSocketType, lEvent);
    m_channel->SetEcho(m_bEcho);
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
    AddressList addresses;
    if (!ResolveAddresses(lpszHostAddress, Families(), addresses))
        return Failed(WSAHOST_NOT_FOUND);
    // The lookup may have let events run; the socket may be gone.
    if (!m_channel)
        return Failed(WSAENOTSOCK);
    return ConnectHelper(addresses, nHostPort);
}

BOOL CAsyncSocket::ConnectHelper(const AddressList& addresses, UINT nHostPort) {
    const SocketAddress to = addresses.front().WithPort(static_cast<std::uint16_t>(nHostPort));
    std::optional<SocketAddress> target = ReachableFromHandle(to);
    if (!target) {
        if (!AdoptHandle(OpenStreamFor(to)))
            return FailedErrno(errno);
        target = ReachableFromHandle(to);
    }
    sockaddr_storage storage{};
    const std::size_t length = target->ToSockaddr(&storage);
    if (::connect(m_channel->Fd(), reinterpret_cast<const sockaddr*>(&storage),
                  static_cast<socklen_t>(length)) == 0) {
        // Made at once: OnConnect still comes, as from a connection made later.
        m_channel->StartConnecting();
        return TRUE;
    }
    int err = errno;
    if (err == EINPROGRESS)
        m_channel->StartConnecting();
    return FailedErrno(err);
}

AddressFamilies CAsyncSocket::Families() const {
    return m_bBothFamilies ? AddressFamilies::Both : AddressFamilies::Ipv4;
}

std::optional<SocketAddress> CAsyncSocket::ReachableFromHandle(const SocketAddress& to) const {
    return Reachable(m_bound.GetFamily(), m_dualStack, to);
}

int CAsyncSocket::OpenStreamFor(const SocketAddress& to) const {
    const SocketAddress::Family family = to.Unmapped().GetFamily();
    const int fd = OpenHandle(family, SOCK_STREAM, false);
    if (fd < 0)
        return -1;
    // A port or an address Create was given holds for the new handle too.
    SocketAddress local = SocketAddress::Any(family, m_bound.Port());
    if (m_bound.GetFamily() == family && !m_bound.IsAny())
        local = m_bound;
    if ((local.Port() != 0 || !local.IsAny()) && !BindHandle(fd, local)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool CAsyncSocket::AdoptHandle(int fd) {
    if (fd < 0)
        return false;
    const bool adopted = m_channel && ::dup3(fd, m_channel->Fd(), O_CLOEXEC) >= 0;
    const int err = errno;
    ::close(fd);
    if (!adopted) {
        errno = m_channel ? err : EBADF;
        return false;
    }
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(m_channel->Fd(), reinterpret_cast<sockaddr*>(&storage), &length) == 0) {
        if (const auto local = SocketAddress::FromSockaddr(&storage, length))
            m_bound = *local;
    }
    m_dualStack = false;
    return true;
}

void CAsyncSocket::OnConnectionMade() {
    if (m_channel)
        m_channel->BecomeConnected();
}

BOOL CAsyncSocket::Listen(int nConnectionBacklog) {
    if (!m_channel)
        return Failed(WSAENOTSOCK);
    // Goes through the listen above, not straight to the system, so that the channel learns that
    // it is now listening.
    return listen(m_hSocket, nConnectionBacklog) == 0;
}

BOOL CAsyncSocket::ShutDown(int nHow) {
    if (!m_channel)
        return Failed(WSAENOTSOCK);
    const int how = nHow == receives ? SHUT_RD : nHow == sends ? SHUT_WR : SHUT_RDWR;
    return ::shutdown(m_hSocket, how) == 0 ? TRUE : FailedErrno(errno);
}

BOOL CAsyncSocket::Accept(CAsyncSocket& rConnectedSocket, void* lpSockAddr, int* lpSockAddrLen) {
    if (!m_channel)
        return Failed(WSAENOTSOCK);
    if (rConnectedSocket.m_channel || &rConnectedSocket == this)
        return Failed(WSAEINVAL);
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    int fd = ::accept4(m_channel->Fd(), reinterpret_cast<sockaddr*>(&peer), &len,
                       SOCK_NONBLOCK | SOCK_CLOEXEC);
    int err = errno;
    // Accepting re-enables the accept notification, for the next waiting client.
    m_channel->RearmAccept();
    if (fd < 0)
        return FailedErrno(err);
    if (lpSockAddr != nullptr && lpSockAddrLen != nullptr &&
        *lpSockAddrLen >= static_cast<int>(len)) {
        std::memcpy(lpSockAddr, &peer, len);
        *lpSockAddrLen = static_cast<int>(len);
    }
    rConnectedSocket.m_bound = m_bound;
    rConnectedSocket.m_dualStack = m_dualStack;
    rConnectedSocket.Attach(fd, SOCK_STREAM, m_channel->Events());
    rConnectedSocket.m_channel->BecomeConnected();
    return TRUE;
}

int CAsyncSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
    if (const int fault = BufferFault(m_channel.get(), lpBuf, nBufLen))
        return FailWithCode(fault);
    if ((nFlags & MSG_OOB) != 0)
        return FailWithCode(WSAEINVAL);
    const int n = m_channel->Take(lpBuf, nBufLen, (nFlags & MSG_PEEK) != 0, nullptr, nullptr);
    return n < 0 ? FailWithCode(WSAEWOULDBLOCK) : n;
}

int CAsyncSocket::Send(const void* lpBuf, int nBufLen, int) {
    return SendMarked(lpBuf, nBufLen, kSendMarkReportFailure);
}

int CAsyncSocket::SendMarked(const void* lpBuf, int nBufLen, unsigned nMarks) {
    if (const int fault = BufferFault(m_channel.get(), lpBuf, nBufLen))
        return FailWithCode(fault);
    if (!m_channel->IsStream())
        return FailWithCode(WSAENOTCONN);
    int error = 0;
    if (!m_channel->Queue(lpBuf, nBufLen, nMarks, nullptr, &error))
        return FailWithCode(error);
    return nBufLen;
}

int CAsyncSocket::ReceiveFrom(void* lpBuf, int nBufLen, CString& rSocketAddress, UINT& rSocketPort,
                              int nFlags) {
    if (const int fault = BufferFault(m_channel.get(), lpBuf, nBufLen))
        return FailWithCode(fault);
    if ((nFlags & MSG_OOB) != 0)
        return FailWithCode(WSAEINVAL);
    EngineAddress from;
    bool truncated = false;
    const int n = m_channel->Take(lpBuf, nBufLen, (nFlags & MSG_PEEK) != 0, &from, &truncated);
    if (n < 0)
        return FailWithCode(WSAEWOULDBLOCK);
    // A cut datagram is refused, as the system refuses one longer than the buffer.
    if (truncated)
        return FailWithCode(WSAEMSGSIZE);
    AddressText(&from.storage, from.length, rSocketAddress, rSocketPort);
    return n;
}

int CAsyncSocket::SendTo(const void* lpBuf, int nBufLen, UINT nHostPort, LPCTSTR lpszHostAddress,
                         int) {
    return SendToMarked(lpBuf, nBufLen, nHostPort, lpszHostAddress, kSendMarkReportFailure);
}

int CAsyncSocket::SendToMarked(const void* lpBuf, int nBufLen, UINT nHostPort,
                               LPCTSTR lpszHostAddress, unsigned nMarks) {
    if (const int fault = BufferFault(m_channel.get(), lpBuf, nBufLen))
        return FailWithCode(fault);
    if (nHostPort > kMaxPort)
        return FailWithCode(WSAEINVAL);
    if (!m_channel)
        return FailWithCode(WSAENOTSOCK);
    const std::string host = lpszHostAddress != nullptr ? lpszHostAddress : "";
    std::optional<SocketAddress> literal = lpszHostAddress == nullptr
                                               ? SocketAddress::Ipv4(htonl(INADDR_BROADCAST))
                                               : SocketAddress::Parse(host);
    int error = 0;
    if (!literal) {
        if (host.empty())
            return FailWithCode(WSAHOST_NOT_FOUND);
        // A name is looked up off this thread; a failed lookup, or one with no address of the
        // socket's family, comes back as OnSendFailed.
        auto resolve = [resolver = AddressResolver(), families = Families(),
                        family = m_bound.GetFamily(), dual = m_dualStack, host,
                        nHostPort](EngineAddress& to) {
            AddressList answers;
            if (!resolver(host, families, answers))
                return false;
            for (const SocketAddress& answer : SelectFamilies(answers, families)) {
                const auto reachable =
                    Reachable(family, dual, answer.WithPort(static_cast<std::uint16_t>(nHostPort)));
                if (reachable) {
                    to = EngineAddressOf(*reachable);
                    return true;
                }
            }
            return false;
        };
        if (!m_channel->QueueToName(lpBuf, nBufLen, nMarks, host + ":" + std::to_string(nHostPort),
                                    std::move(resolve), NameResolveTimeoutMs(), &error))
            return FailWithCode(error);
        return nBufLen;
    }
    const auto reachable =
        ReachableFromHandle(literal->WithPort(static_cast<std::uint16_t>(nHostPort)));
    if (!reachable)
        return FailWithCode(WSAEAFNOSUPPORT);
    const EngineAddress to = EngineAddressOf(*reachable);
    if (!m_channel->Queue(lpBuf, nBufLen, nMarks, &to, &error))
        return FailWithCode(error);
    return nBufLen;
}

void CAsyncSocket::SetBothFamilies(BOOL bBoth) {
    m_bBothFamilies = bBoth != FALSE;
}

void CAsyncSocket::SetEcho(BOOL bEcho) {
    m_bEcho = bEcho != FALSE;
    if (m_channel)
        m_channel->SetEcho(m_bEcho);
}

int CAsyncSocket::GetQueuedSendCount() const {
    return m_channel ? static_cast<int>(m_channel->QueuedBytes()) : 0;
}

BOOL CAsyncSocket::HasPeerEnded() const {
    return m_channel && m_channel->PeerEnded() ? TRUE : FALSE;
}

long long CAsyncSocket::GetLastReceiveTicks() const {
    return m_channel ? m_channel->LastReceiveTicks() : 0;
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
    return IoctlOnFd(m_channel->Fd(), m_channel.get(), lCommand, lpArgument) == 0;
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
void CAsyncSocket::OnSent(const SentBytes&) {}
void CAsyncSocket::OnSendFailed(int, BOOL) {}
