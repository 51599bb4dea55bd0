// System headers first: they declare some names of WinSock.h themselves.
#include <cerrno>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/core/BlockingHold.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketError.h"

namespace {

SocketTimeouts& CurrentTimeouts() {
    static SocketTimeouts timeouts;
    return timeouts;
}

BOOL Failed(int wsaCode) {
    FailWithCode(wsaCode);
    return FALSE;
}

// Between two tries of a send that would block: short, so a peer that reads a little at a
// time is seen taking it soon after it does.
constexpr int kSendRetrySliceMs = 10;

// The bound of a send: a stretch of time in which the peer takes nothing. The system taking
// more bytes, or the peer acknowledging bytes queued earlier (fewer of them left unsent), is
// progress and starts the stretch anew.
class SendStall {
public:
    SendStall(int fd, int boundMs) : m_fd(fd), m_bound(boundMs) { Progress(); }

    void Progress() {
        m_end = Clock::now() + m_bound;
        m_unacked = Unacknowledged();
    }
    // Looks whether the peer has taken queued bytes since the last look.
    void Look() {
        const std::optional<int> now = Unacknowledged();
        if (now && m_unacked && *now < *m_unacked)
            m_end = Clock::now() + m_bound;
        m_unacked = now;
    }
    bool Expired() const { return Clock::now() >= m_end; }
    int RemainingMs() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_end - Clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

private:
    using Clock = std::chrono::steady_clock;

    std::optional<int> Unacknowledged() const {
        int queued = 0;
        if (::ioctl(m_fd, SIOCOUTQ, &queued) != 0)
            return std::nullopt;
        return queued;
    }

    int m_fd;
    std::chrono::milliseconds m_bound;
    Clock::time_point m_end;
    std::optional<int> m_unacked;
};

int PendingError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}

} // namespace

CSocket::CSocket() = default;

CSocket::~CSocket() = default;

void CSocket::SetTimeoutsForTest(SocketTimeouts timeouts) {
    CurrentTimeouts() = timeouts;
}

SocketTimeouts CSocket::Timeouts() {
    return CurrentTimeouts();
}

bool CSocket::WaitWritable(int timeoutMs) {
    int fd = static_cast<int>(m_hSocket);
    return CBlockingHold::WaitFd(fd, POLLOUT, timeoutMs) != 0;
}

BOOL CSocket::ConnectHelper(std::uint32_t ipv4, UINT nHostPort) {
    int fd = static_cast<int>(m_hSocket);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = ipv4;
    sin.sin_port = htons(static_cast<std::uint16_t>(nHostPort));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) != 0) {
        if (errno != EINPROGRESS)
            return Failed(WsaErrorFromErrno(errno));
        if (!WaitWritable(CurrentTimeouts().connectMs))
            return Failed(WSAETIMEDOUT);
        // Events ran while waiting; a handler may have closed this socket.
        if (m_hSocket != fd)
            return Failed(WSAENOTSOCK);
        if (int err = PendingError(fd))
            return Failed(WsaErrorFromErrno(err));
    }
    OnConnectionMade();
    return TRUE;
}

int CSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
    m_nLastSent = 0;
    if (nBufLen < 0 || (lpBuf == nullptr && nBufLen > 0))
        return FailWithCode(WSAEFAULT);
    const int fd = static_cast<int>(m_hSocket);
    const char* next = static_cast<const char*>(lpBuf);
    int left = nBufLen;
    // One hold for all the waits of the call, so what is held is handed out once it returns.
    std::optional<CBlockingHold> hold;
    std::optional<SendStall> stall;
    while (left > 0) {
        const int sent = CAsyncSocket::Send(next, left, nFlags);
        if (sent > 0) {
            next += sent;
            left -= sent;
            m_nLastSent += sent;
            if (stall)
                stall->Progress();
            continue;
        }
        if (sent < 0 && WSAGetLastError() != WSAEWOULDBLOCK)
            return SOCKET_ERROR;
        if (!stall) {
            hold.emplace();
            stall.emplace(fd, CurrentTimeouts().sendStallMs);
        }
        if (stall->Expired())
            return FailWithCode(WSAETIMEDOUT);
        // Writable or not, the send is tried again after the slice: the system takes bytes
        // as soon as any room is free, long before it reports the socket writable.
        WaitWritable(std::min(kSendRetrySliceMs, stall->RemainingMs()));
        if (m_hSocket != fd)
            return FailWithCode(WSAENOTSOCK);
        stall->Look();
    }
    return nBufLen;
}
