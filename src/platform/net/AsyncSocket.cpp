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

sockaddr_in MakeAddress(std::uint32_t ipv4, unsigned port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = ipv4;
    sin.sin_port = htons(static_cast<std::uint16_t>(port));
    return sin;
}

EngineAddress AddressOf(std::uint32_t ipv4, unsigned port) {
    EngineAddress to;
    const sockaddr_in sin = MakeAddress(ipv4, port);
    std::memcpy(&to.storage, &sin, sizeof sin);
    to.length = sizeof sin;
    return to;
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
    return IoctlOnFd(static_cast<int>(s), SocketChannel::Find(s), cmd, argp);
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
    const bool noAddress = lpszSocketAddress == nullptr || *lpszSocketAddress == '\0';
    if (noAddress && !m_bindOptions.IsDefault()) {
        const int placed = OpenBoundSocket(nSocketType, nSocketPort, m_bindOptions);
        if (placed < 0)
            return FALSE;
        Attach(placed, nSocketType, lEvent);
        return TRUE;
    }
    std::uint32_t ipv4 = htonl(INADDR_ANY);
    if (!noAddress && !ResolveIpv4(lpszSocketAddress, ipv4))
        return Failed(WSAEINVAL);

    int fd = ::socket(AF_INET, nSocketType | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return FailedErrno(errno);
    // Windows lets a stream socket bind a port that only closed connections still hold;
    // here that takes SO_REUSEADDR, which still refuses a port with a live listener.
    int on = 1;
    if (nSocketType == SOCK_STREAM)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A datagram that finds the buffer full is lost: room for a burst while the engine's
    // thread is busy elsewhere. The system grants at most its own limit.
    if (nSocketType == SOCK_DGRAM)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kDatagramReceiveBuffer,
                     sizeof kDatagramReceiveBuffer);
    sockaddr_in sin = MakeAddress(ipv4, nSocketPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) != 0) {
        int err = errno;
        ::close(fd);
        return FailedErrno(err);
    }
    // Multicast sends reach this machine's own members only when asked for.
    if (nSocketType == SOCK_DGRAM)
        SetMulticastLoop(fd, AF_INET, false);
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
    if (from.length >= sizeof(sockaddr_in)) {
        sockaddr_in sin{};
        std::memcpy(&sin, &from.storage, sizeof sin);
        AddressText(sin, rSocketAddress, rSocketPort);
    }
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
    std::uint32_t ipv4 = htonl(INADDR_BROADCAST);
    int error = 0;
    const std::string host = lpszHostAddress != nullptr ? lpszHostAddress : "";
    if (lpszHostAddress != nullptr && !ParseDottedIpv4(host, ipv4)) {
        if (host.empty())
            return FailWithCode(WSAHOST_NOT_FOUND);
        // A name is looked up off this thread; a failed lookup comes back as OnSendFailed.
        ResolverFunction resolver = NameResolver();
        auto resolve = [resolver, host, nHostPort](EngineAddress& to) {
            std::uint32_t address = 0;
            if (!resolver(host, address))
                return false;
            to = AddressOf(address, nHostPort);
            return true;
        };
        if (!m_channel->QueueToName(lpBuf, nBufLen, nMarks, host + ":" + std::to_string(nHostPort),
                                    std::move(resolve), NameResolveTimeoutMs(), &error))
            return FailWithCode(error);
        return nBufLen;
    }
    const EngineAddress to = AddressOf(ipv4, nHostPort);
    if (!m_channel->Queue(lpBuf, nBufLen, nMarks, &to, &error))
        return FailWithCode(error);
    return nBufLen;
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
