// System headers first: they declare some names of WinSock.h themselves.
#include <cerrno>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <unordered_map>

#include "platform/core/BlockingHold.h"
#include "platform/net/AsyncSocket.h"
#include "platform/net/SocketChannel.h"
#include "platform/net/SocketError.h"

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

namespace {

bool InputWaiting(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0;
}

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
