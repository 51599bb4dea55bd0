// System headers first: they declare some names of WinSock.h themselves.
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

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

BOOL CSocket::ConnectHelper(const AddressList& addresses, UINT nHostPort) {
    AddressList targets;
    for (const SocketAddress& address : addresses)
        targets.push_back(address.WithPort(static_cast<std::uint16_t>(nHostPort)));
    // One address the handle reaches is connected on the handle itself, as it always was.
    if (targets.size() == 1 && ReachableFromHandle(targets.front()))
        return ConnectOne(*ReachableFromHandle(targets.front()));
    return ConnectRacing(targets);
}

BOOL CSocket::ConnectOne(const SocketAddress& to) {
    int fd = static_cast<int>(m_hSocket);
    sockaddr_storage storage{};
    const auto length = static_cast<socklen_t>(to.ToSockaddr(&storage));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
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

namespace {

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point when) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

// The attempts of one connect: each on a handle of its own, all watched through one epoll
// handle, which is readable as soon as any of them is connected or has failed.
class ConnectionRace {
public:
    ConnectionRace() : m_epoll(::epoll_create1(EPOLL_CLOEXEC)) {}
    ~ConnectionRace() {
        for (int fd : m_live)
            ::close(fd);
        if (m_epoll >= 0)
            ::close(m_epoll);
    }
    ConnectionRace(const ConnectionRace&) = delete;
    ConnectionRace& operator=(const ConnectionRace&) = delete;

    bool Valid() const { return m_epoll >= 0; }
    int WatchFd() const { return m_epoll; }
    bool Running() const { return !m_live.empty(); }
    int LastError() const { return m_lastError; }

    // Starts connecting fd to to; a handle connected at once is the winner (its fd returned).
    int Start(int fd, const SocketAddress& to) {
        if (fd < 0) {
            m_lastError = errno;
            return -1;
        }
        sockaddr_storage storage{};
        const auto length = static_cast<socklen_t>(to.ToSockaddr(&storage));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0)
            return fd;
        if (errno != EINPROGRESS) {
            m_lastError = errno;
            ::close(fd);
            return -1;
        }
        epoll_event event{};
        event.events = EPOLLOUT;
        event.data.fd = fd;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
        m_live.push_back(fd);
        return -1;
    }

    // Takes what the attempts reported: the fd of one that connected (no longer watched), or
    // -1; *failed tells whether one failed.
    int Collect(bool* failed) {
        epoll_event events[8];
        const int n = ::epoll_wait(m_epoll, events, 8, 0);
        int winner = -1;
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            const int err = PendingError(fd);
            Forget(fd);
            if (err == 0 && winner < 0) {
                winner = fd;
                continue;
            }
            if (err != 0) {
                m_lastError = err;
                *failed = true;
            }
            ::close(fd);
        }
        return winner;
    }

private:
    void Forget(int fd) {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        std::erase(m_live, fd);
    }

    int m_epoll;
    std::vector<int> m_live;
    int m_lastError = ECONNREFUSED;
};

} // namespace

BOOL CSocket::ConnectRacing(const AddressList& addresses) {
    const int fd = static_cast<int>(m_hSocket);
    ConnectionRace race;
    if (!race.Valid())
        return Failed(WsaErrorFromErrno(errno));
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(CurrentTimeouts().connectMs);
    std::size_t next = 0;
    Clock::time_point nextStart = Clock::now();
    int winner = -1;
    while (winner < 0) {
        if (Clock::now() >= deadline)
            return Failed(WSAETIMEDOUT);
        if (next < addresses.size() && (Clock::now() >= nextStart || !race.Running())) {
            winner = race.Start(OpenStreamFor(addresses[next]), addresses[next]);
            ++next;
            nextStart = Clock::now() + std::chrono::milliseconds(kHappyEyeballsDelayMs);
            continue;
        }
        if (!race.Running())
            return Failed(WsaErrorFromErrno(race.LastError()));
        const Clock::time_point wake =
            next < addresses.size() ? std::min(nextStart, deadline) : deadline;
        const bool ready = CBlockingHold::WaitFd(race.WatchFd(), POLLIN, MsUntil(wake)) != 0;
        if (!ready && CBlockingHold::CloseAsked())
            return Failed(WSAEINTR);
        // Events ran while waiting; a handler may have closed this socket.
        if (m_hSocket != fd)
            return Failed(WSAENOTSOCK);
        bool failed = false;
        winner = race.Collect(&failed);
        // A failed attempt lets the next one start at once.
        if (failed)
            nextStart = Clock::now();
    }
    if (!AdoptHandle(winner))
        return Failed(WsaErrorFromErrno(errno));
    OnConnectionMade();
    return TRUE;
}
