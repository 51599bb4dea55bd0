// System headers first: they declare some names of WinSock.h themselves.
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/core/BlockingHold.h"
#include "platform/core/LoopWatch.h"
#include "platform/net/AsyncSocket.h"
#include "platform/net/SocketChannel.h"
#include "platform/net/SocketError.h"

namespace {

bool InputWaiting(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0;
}

// Which object a handle belongs to, for the free functions that are given only the handle,
// and which one an engine id belongs to, for what the engine reports.
std::unordered_map<SOCKET, SocketChannel*>& ByHandle() {
    static std::unordered_map<SOCKET, SocketChannel*> registry;
    return registry;
}

std::unordered_map<ConnId, SocketChannel*>& ById() {
    static std::unordered_map<ConnId, SocketChannel*> registry;
    return registry;
}

SocketChannel* FindById(ConnId id) {
    auto it = ById().find(id);
    return it == ById().end() ? nullptr : it->second;
}

// The channels with a notification to give, in the order they became due.
std::vector<ConnId>& DueList() {
    static std::vector<ConnId> due;
    return due;
}

bool s_dispatching = false;
bool s_dispatchAgain = false;
const char s_deferKey = 0;

// The event loop hears of the engine's reports from the first socket on.
void WatchEngine() {
    static const bool watched = [] {
        WatchReadable(NetEngine::Instance().EventFd(), [] { SocketChannel::DispatchEvents(); });
        return true;
    }();
    (void)watched;
}

} // namespace

SocketChannel::SocketChannel(CAsyncSocket& owner, int fd, int type, long events)
    : m_owner(owner), m_fd(fd), m_type(type), m_events(events) {
    WatchEngine();
    ByHandle()[fd] = this;
    // A bound datagram socket can receive at once; a stream waits to connect or listen.
    if (!IsStream())
        Enter(EngineKind::Datagram);
}

SocketChannel::~SocketChannel() {
    ByHandle().erase(m_fd);
    if (m_id != 0) {
        ById().erase(m_id);
        // The engine drops what is queued and closes the handle.
        NetEngine::Instance().Close(m_id);
    } else {
        ::close(m_fd);
    }
}

SocketChannel* SocketChannel::Find(SOCKET s) {
    auto it = ByHandle().find(s);
    return it == ByHandle().end() ? nullptr : it->second;
}

void SocketChannel::Enter(EngineKind kind) {
    if (m_id != 0)
        return;
    // The echo comes with the handle: data already waiting is echoed too.
    m_id = NetEngine::Instance().Add(m_fd, kind, m_echo);
    ById()[m_id] = this;
}

void SocketChannel::StartConnecting() {
    m_phase = Phase::Connecting;
    Enter(EngineKind::Connecting);
}

void SocketChannel::BecomeConnected() {
    m_phase = Phase::Connected;
    Enter(EngineKind::Stream);
    // A new connection can take data: Windows Sockets says so with one FD_WRITE.
    m_writeDue = Wants(FD_WRITE);
    MarkDue();
}

void SocketChannel::BecomeListening() {
    m_phase = Phase::Listening;
    Enter(EngineKind::Listener);
}

// Those already waiting bring no arrival of their own.
void SocketChannel::RearmAccept() {
    if (m_phase == Phase::Listening && InputWaiting(m_fd)) {
        m_acceptDue = true;
        MarkDue();
    }
}

void SocketChannel::SetEcho(bool on) {
    if (on == m_echo)
        return;
    m_echo = on;
    if (m_id != 0)
        NetEngine::Instance().SetEcho(m_id, on);
}

std::size_t SocketChannel::QueuedBytes() const {
    return m_id == 0 ? 0 : NetEngine::Instance().Queued(m_id);
}

std::size_t SocketChannel::WaitingBytes() const {
    return m_id == 0 ? 0 : NetEngine::Instance().Unconsumed(m_id);
}

bool SocketChannel::PeerEnded() const {
    return m_endRead || (m_id != 0 && NetEngine::Instance().EndRead(m_id));
}

bool SocketChannel::Queue(const void* lpBuf, int nBufLen, unsigned flags, const EngineAddress* to,
                          int* pError) {
    const bool sendable =
        m_phase == Phase::Connected || m_phase == Phase::PeerClosed || (!IsStream() && m_id != 0);
    if (!sendable) {
        *pError = WSAENOTCONN;
        return false;
    }
    // A stream the peer reset takes nothing more, as the system's send says.
    if (IsStream() && m_closeCode != 0 && (m_closeDue || m_phase == Phase::PeerClosed)) {
        *pError = m_closeCode;
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(lpBuf);
    EngineBytes copy = CopyEngineBytes(bytes, static_cast<std::size_t>(nBufLen));
    if (!NetEngine::Instance().Send(m_id, std::move(copy), flags, to)) {
        *pError = WSAENOBUFS;
        return false;
    }
    return true;
}

bool SocketChannel::QueueToName(const void* lpBuf, int nBufLen, unsigned flags, std::string key,
                                EngineResolve resolve, int timeoutMs, int* pError) {
    if (IsStream() || m_id == 0) {
        *pError = WSAENOTCONN;
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(lpBuf);
    EngineBytes copy = CopyEngineBytes(bytes, static_cast<std::size_t>(nBufLen));
    if (!NetEngine::Instance().SendToName(m_id, std::move(copy), flags, std::move(key),
                                          std::move(resolve), timeoutMs)) {
        *pError = WSAENOBUFS;
        return false;
    }
    return true;
}

// A stream's reads take from the blocks in order as from the system's buffer: as much as
// waits, up to nBufLen, across the blocks the engine read. A datagram is taken whole, even
// when the buffer holds only part of it.
int SocketChannel::Take(void* lpBuf, int nBufLen, bool peek, EngineAddress* from,
                        bool* pTruncated) {
    m_readArmed = true;
    // After the end of a stream, a read gives 0 bytes, as from the system; the end counts
    // once the engine has read it, though its notification may not have come yet.
    if (m_received.empty()) {
        if (IsStream() && !m_endRead && m_id != 0)
            m_endRead = NetEngine::Instance().EndRead(m_id) && WaitingBytes() == 0;
        return IsStream() && m_endRead ? 0 : -1;
    }
    auto* out = static_cast<unsigned char*>(lpBuf);
    const std::size_t room = static_cast<std::size_t>(nBufLen);
    std::size_t taken = 0;
    std::size_t offset = m_receivedOffset;
    for (std::size_t i = 0; i < m_received.size(); ++i) {
        const EngineEvent& block = m_received[i];
        const std::size_t left = block.count - offset;
        const std::size_t n = std::min(left, room - taken);
        if (n > 0)
            std::memcpy(out + taken, block.bytes->data() + offset, n);
        taken += n;
        m_lastReceiveTicks = block.timeTicks;
        if (from != nullptr)
            *from = block.from;
        if (pTruncated != nullptr)
            *pTruncated = !IsStream() && left > room;
        if (!IsStream() || taken == room)
            break;
        offset = 0;
    }
    if (!peek)
        Consume(IsStream() ? taken : 0);
    return static_cast<int>(taken);
}

// Frees the first bytes of a stream's blocks, or the first datagram, and tells the engine, so
// that it may read again.
void SocketChannel::Consume(std::size_t streamBytes) {
    std::size_t freed = 0;
    if (!IsStream()) {
        freed = m_received.front().count;
        m_received.pop_front();
    }
    while (streamBytes > 0) {
        const std::size_t left = m_received.front().count - m_receivedOffset;
        if (streamBytes < left) {
            m_receivedOffset += streamBytes;
            break;
        }
        streamBytes -= left;
        freed += m_received.front().count;
        m_received.pop_front();
        m_receivedOffset = 0;
    }
    if (freed > 0)
        NetEngine::Instance().Consumed(m_id, freed);
    // What is still waiting (or the end behind it) brings the next notification, from the
    // event loop.
    if (!m_received.empty() || m_closeDue)
        MarkDue();
}

void SocketChannel::MarkDue() {
    if (m_due || m_id == 0)
        return;
    m_due = true;
    DueList().push_back(m_id);
    if (!s_dispatching)
        NetEngine::Instance().WakeOwner();
}

// --- What the engine reported ---

void SocketChannel::DispatchEvents() {
    // While a blocking call waits, the reports wait for it; the engine meanwhile pauses
    // reading what the program does not take.
    if (CBlockingHold::IsActive()) {
        PauseWatch(NetEngine::Instance().EventFd(), true);
        CBlockingHold::Defer(&s_deferKey, [] {
            PauseWatch(NetEngine::Instance().EventFd(), false);
            DispatchEvents();
        });
        return;
    }
    // A handler running a loop of its own (a message box): the outer dispatch looks again.
    if (s_dispatching) {
        PauseWatch(NetEngine::Instance().EventFd(), true);
        s_dispatchAgain = true;
        return;
    }
    s_dispatching = true;
    static std::vector<EngineEvent> batch;
    NetEngine::Instance().TakeEvents(batch);
    for (EngineEvent& event : batch) {
        if (SocketChannel* channel = FindById(event.id))
            channel->Accept(event);
    }
    batch.clear();
    std::vector<ConnId> due;
    due.swap(DueList());
    for (ConnId id : due) {
        if (SocketChannel* channel = FindById(id))
            channel->GiveDue();
    }
    s_dispatching = false;
    if (s_dispatchAgain) {
        s_dispatchAgain = false;
        PauseWatch(NetEngine::Instance().EventFd(), false);
    }
    if (!DueList().empty())
        NetEngine::Instance().WakeOwner();
}

// Sends' reports go to the program at once, in the order they came; received data and the
// other notifications once the whole batch is in.
void SocketChannel::Accept(EngineEvent& event) {
    switch (event.type) {
    case EngineEvent::Type::Received:
        m_received.push_back(std::move(event));
        MarkDue();
        return;
    case EngineEvent::Type::Closed:
        m_closeDue = true;
        m_closeCode = event.error;
        m_endRead = event.error == 0;
        MarkDue();
        return;
    case EngineEvent::Type::Arrival:
        m_acceptDue = true;
        MarkDue();
        return;
    case EngineEvent::Type::Connected:
        m_connectDue = true;
        m_connectCode = event.error;
        if (event.error == 0) {
            m_phase = Phase::Connected;
            m_writeDue = Wants(FD_WRITE);
        } else {
            m_phase = Phase::Bound;
        }
        MarkDue();
        return;
    case EngineEvent::Type::Taken: {
        // The report's handler may close the socket, and with it this channel.
        const ConnId id = m_id;
        GiveTaken(event);
        if (FindById(id) == this && m_closeDue)
            MarkDue(); // a close waiting for this report
        return;
    }
    case EngineEvent::Type::Failed: {
        const ConnId id = m_id;
        m_owner.OnSendFailed(event.error, (event.flags & kEngineSendReportFailure) != 0);
        if (FindById(id) == this && m_closeDue)
            MarkDue();
        return;
    }
    }
}

void SocketChannel::GiveTaken(const EngineEvent& event) {
    SentBytes sent;
    sent.data = event.bytes ? event.bytes->data() + event.offset : nullptr;
    sent.count = static_cast<int>(event.count);
    sent.echo = (event.flags & kEngineSendEcho) != 0;
    sent.first = event.offset == 0;
    sent.marks = event.flags & ~static_cast<unsigned>(kEngineSendEcho);
    sent.timeTicks = event.timeTicks;
    m_owner.OnSent(sent);
}

// One notification of each kind that is due, in the order Windows Sockets gives them. Each
// handler may close or delete the socket, and with it this channel: the id is looked up again
// after each one.
void SocketChannel::GiveDue() {
    m_due = false;
    const ConnId id = m_id;
    if (m_connectDue) {
        m_connectDue = false;
        if (Wants(FD_CONNECT))
            m_owner.OnConnect(m_connectCode);
        if (FindById(id) != this)
            return;
    }
    if (m_writeDue && m_phase == Phase::Connected) {
        m_writeDue = false;
        m_owner.OnSend(0);
        if (FindById(id) != this)
            return;
    }
    if (m_acceptDue && m_phase == Phase::Listening) {
        m_acceptDue = false;
        // Given only while a client waits: one accepted meanwhile brings no notification.
        if (InputWaiting(m_fd) && Wants(FD_ACCEPT))
            m_owner.OnAccept(0);
        if (FindById(id) != this)
            return;
    }
    if (!m_received.empty()) {
        if (m_readArmed && Wants(FD_READ)) {
            m_readArmed = false;
            m_owner.OnReceive(0);
        }
        return; // the end of the stream waits for the data before it
    }
    if (m_closeDue) {
        // A send made after the engine read the reset, but before the program heard of it,
        // is failing in the engine: its report comes before the close, as the system's send
        // would have given it, and not after, when the program may have closed the socket.
        if (IsStream() && m_closeCode != 0 && NetEngine::Instance().Queued(m_id) > 0)
            return;
        m_closeDue = false;
        m_phase = Phase::PeerClosed;
        if (Wants(FD_CLOSE))
            m_owner.OnClose(m_closeCode);
    }
}
