// System headers first: they declare some names of WinSock.h themselves.
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "platform/core/BlockingHold.h"
#include "platform/net/NetEngine.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketError.h"

namespace {

static_assert(SocketTimeouts::kDefaultSendStallMs == kEngineSendStallMs);

SocketTimeouts& CurrentTimeouts() {
    static SocketTimeouts timeouts;
    return timeouts;
}

BOOL Failed(int wsaCode) {
    FailWithCode(wsaCode);
    return FALSE;
}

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
    NetEngine::Instance().SetStallMsForTest(timeouts.sendStallMs);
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
            return Failed(CBlockingHold::CloseAsked() ? WSAEINTR : WSAETIMEDOUT);
        // Events ran while waiting; a handler may have closed this socket.
        if (m_hSocket != fd)
            return Failed(WSAENOTSOCK);
        if (int err = PendingError(fd))
            return Failed(WsaErrorFromErrno(err));
    }
    OnConnectionMade();
    return TRUE;
}
