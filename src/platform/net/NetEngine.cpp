// System headers first: they declare some names of WinSock.h themselves.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/core/PerformanceCounter.h"
#include "platform/net/NetEngine.h"
#include "platform/net/SelfAddress.h"
#include "platform/net/SocketError.h"
#include "platform/net/WinSock.h"

namespace {

// epoll's data of the wakeup handle; connections have ids from 1 up, never reused.
constexpr ConnId kWakeId = 0;
// Turn budgets, so that one busy socket cannot keep the others waiting.
constexpr int kStreamReadsPerTurn = 8;
constexpr int kDatagramReadsPerTurn = 64;
constexpr int kWritesPerTurn = 32;
constexpr int kEventsPerWait = 64;
// How often queued streams are looked at for a stalled peer.
constexpr int kStallCheckMs = 100;

long long NowTicks() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// A read that gives the kernel's receive stamp with the bytes (SO_TIMESTAMPNS), as a tick of
// the performance counter: when the data arrived, not when this thread came round to it. With
// no stamp (or a counter a test drives) the tick is the read's own.
ssize_t ReceiveStamped(int fd, void* buffer, std::size_t size, int flags, sockaddr* from,
                       socklen_t* fromLength, long long& ticks) {
    iovec io{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_name = from;
    message.msg_namelen = fromLength != nullptr ? *fromLength : 0;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &message, flags);
    if (n < 0)
        return n;
    if (fromLength != nullptr)
        *fromLength = message.msg_namelen;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            LONGLONG at = 0;
            if (PerformanceCounterAtSystemTime(stamp, &at)) {
                ticks = at;
                return n;
            }
        }
    }
    ticks = NowTicks();
    return n;
}

long long TicksPerMs() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return std::max<long long>(frequency.QuadPart / 1000, 1);
}

void Signal(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

void Drain(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
}

// What a send counts in the owner's queue: its bytes, and one for an empty send (an empty
// datagram), so that it too is seen waiting until it has gone.
std::size_t QueuedUnits(std::size_t bytes) {
    return std::max<std::size_t>(bytes, 1);
}

bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

// Bytes the kernel holds for the peer and the peer has not acknowledged; -1 if unknown.
int Unacknowledged(int fd) {
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

} // namespace

struct NetEngine::Command {
    enum class Type { Add, Send, SetEcho, Consumed, Close };
    Type type = Type::Add;
    ConnId id = 0;
    int fd = -1;
    EngineKind kind = EngineKind::Stream;
    EngineBytes bytes;
    unsigned flags = 0;
    EngineAddress to;
    std::size_t count = 0;
    bool on = false;
    // A datagram to a name: the lookup, and the key consecutive sends share it by.
    std::string nameKey;
    EngineResolve resolve;
    int timeoutMs = 0;
};

// A datagram destination being looked up, on a thread of its own, which writes the answer
// and then sets done.
struct NetEngine::PendingName {
    std::string key;
    long long deadline = 0;
    std::atomic<bool> done{false};
    bool found = false;
    EngineAddress to;
};

struct NetEngine::Conn {
    struct Out {
        EngineBytes bytes;
        std::size_t offset = 0;
        unsigned flags = 0;
        EngineAddress to;
        std::shared_ptr<PendingName> name; // set until the destination is known

        std::size_t Size() const { return bytes ? bytes->size() : 0; }
        // What the owner still counts of it in its queue (an echo it never counted).
        std::size_t OwnerUnits() const {
            return (flags & kEngineSendEcho) != 0 ? 0 : QueuedUnits(Size() - offset);
        }
    };

    ConnId id = 0;
    int fd = -1;
    EngineKind kind = EngineKind::Stream;
    bool echo = false;
    // A datagram socket's own address: what it sent itself is never echoed.
    SelfAddress self;
    std::deque<Out> out;
    std::size_t outBytes = 0;
    std::size_t unconsumed = 0;
    bool windowPaused = false;
    bool echoPaused = false;
    bool ended = false; // the stream's end (or a reset) was read
    int sendError = 0;  // a failed send took the socket's error; the end read after reports it
    std::uint32_t mask = 0;
    long long lastProgress = 0;
    int lastUnacknowledged = -1;

    bool IsStream() const { return kind == EngineKind::Stream; }
    std::uint32_t Wanted() const {
        if (kind == EngineKind::Listener)
            return EPOLLIN | EPOLLET;
        if (kind == EngineKind::Connecting)
            return ended ? 0u : static_cast<std::uint32_t>(EPOLLOUT);
        std::uint32_t wanted = 0;
        if (!ended && !windowPaused && !echoPaused)
            wanted |= EPOLLIN;
        if (!out.empty() && !AwaitsName())
            wanted |= EPOLLOUT;
        return wanted;
    }
    // The marks are looked at after every read, write and consumption.
    void UpdatePauses() {
        if (unconsumed >= kEngineWindowHighBytes)
            windowPaused = true;
        else if (unconsumed < kEngineWindowLowBytes)
            windowPaused = false;
        if (echo && outBytes >= kEngineEchoHighBytes)
            echoPaused = true;
        else if (!echo || outBytes < kEngineEchoLowBytes)
            echoPaused = false;
    }
    bool ReadPaused() const { return windowPaused || echoPaused; }
    // The head send waits for its destination's lookup: writability does not matter.
    bool AwaitsName() const { return !out.empty() && out.front().name != nullptr; }
};

NetEngine::NetEngine()
    : m_epoll(::epoll_create1(EPOLL_CLOEXEC)), m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_eventFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_scratch(kEngineStreamBlock) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeId;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &ev);
}

NetEngine::~NetEngine() {
    if (m_thread.joinable()) {
        m_stop = true;
        Signal(m_wakeFd);
        m_thread.join();
        m_commandsHandled.notify_all();
    }
    for (auto& [id, conn] : m_conns)
        ::close(conn->fd);
    // Handles given to the engine but never taken into it.
    for (Command& command : m_inbox) {
        if (command.type == Command::Type::Add)
            ::close(command.fd);
    }
    ::close(m_epoll);
    ::close(m_wakeFd);
    ::close(m_eventFd);
}

namespace {
std::atomic<bool> s_callerTurns{false};
} // namespace

NetEngine& NetEngine::Instance() {
    static NetEngine engine;
    static std::once_flag started;
    std::call_once(started, [] {
        if (!s_callerTurns)
            engine.Start();
    });
    return engine;
}

void NetEngine::TurnedByCaller() {
    s_callerTurns = true;
}

int NetEngine::TurnWaitMs(int timeoutMs) const {
    return WaitMs(timeoutMs);
}

// The thread carries a name of its own, so a profile or `top -H` tells it from the window's.
void NetEngine::Start() {
    m_thread = std::thread([this] { Loop(); });
    ::pthread_setname_np(m_thread.native_handle(), "tarvex-net");
}

void NetEngine::Loop() {
    while (!m_stop)
        Turn(-1);
}

// --- Commands, from the owner's thread ---

std::uint64_t NetEngine::Post(Command command) {
    bool wake = false;
    std::uint64_t seq = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wake = m_inbox.empty();
        m_inbox.push_back(std::move(command));
        seq = ++m_postedSeq;
    }
    if (wake)
        Signal(m_wakeFd);
    return seq;
}

ConnId NetEngine::Add(int fd, EngineKind kind, bool echo) {
    Command command;
    command.type = Command::Type::Add;
    command.id = m_nextId++;
    command.fd = fd;
    command.kind = kind;
    command.on = echo;
    const ConnId id = command.id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_views[id] = OwnerView{};
    }
    Post(std::move(command));
    return id;
}

bool NetEngine::Send(ConnId id, EngineBytes bytes, unsigned flags, const EngineAddress* to) {
    Command command;
    command.bytes = std::move(bytes);
    if (to != nullptr)
        command.to = *to;
    return Queue(id, flags, std::move(command));
}

bool NetEngine::SendToName(ConnId id, EngineBytes bytes, unsigned flags, std::string key,
                           EngineResolve resolve, int timeoutMs) {
    Command command;
    command.bytes = std::move(bytes);
    command.nameKey = std::move(key);
    command.resolve = std::move(resolve);
    command.timeoutMs = timeoutMs;
    return Queue(id, flags, std::move(command));
}

// Counts a send in the owner's queue and posts it, unless it would pass the bound.
bool NetEngine::Queue(ConnId id, unsigned flags, Command command) {
    const std::size_t size = QueuedUnits(command.bytes ? command.bytes->size() : 0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_views.find(id);
        if (it == m_views.end() || it->second.queued + size > kEngineSendQueueLimit)
            return false;
        it->second.queued += size;
    }
    command.type = Command::Type::Send;
    command.id = id;
    command.flags = flags;
    Post(std::move(command));
    return true;
}

void NetEngine::SetEcho(ConnId id, bool on) {
    Command command;
    command.type = Command::Type::SetEcho;
    command.id = id;
    command.on = on;
    Post(std::move(command));
}

void NetEngine::Consumed(ConnId id, std::size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_views.find(id);
        if (it != m_views.end())
            it->second.unconsumed -= std::min(it->second.unconsumed, bytes);
    }
    Command command;
    command.type = Command::Type::Consumed;
    command.id = id;
    command.count = bytes;
    Post(std::move(command));
}

void NetEngine::Close(ConnId id) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_views.erase(id);
    }
    Command command;
    command.type = Command::Type::Close;
    command.id = id;
    const std::uint64_t seq = Post(std::move(command));
    // A port is free again when Close returns, as after closing a handle: the engine never
    // blocks, so this wait is as short as its turn.
    if (!m_thread.joinable() || std::this_thread::get_id() == m_thread.get_id())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_commandsHandled.wait(lock, [&] { return m_handledSeq >= seq || m_stop; });
}

std::size_t NetEngine::Queued(ConnId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_views.find(id);
    return it == m_views.end() ? 0 : it->second.queued;
}

std::size_t NetEngine::Unconsumed(ConnId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_views.find(id);
    return it == m_views.end() ? 0 : it->second.unconsumed;
}

bool NetEngine::EndRead(ConnId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_views.find(id);
    return it != m_views.end() && it->second.ended;
}

void NetEngine::TakeEvents(std::vector<EngineEvent>& out) {
    out.clear();
    Drain(m_eventFd);
    std::lock_guard<std::mutex> lock(m_mutex);
    out.swap(m_outbox);
    for (auto it = out.begin(); it != out.end();) {
        auto queued = m_views.find(it->id);
        // A connection closed since the event was made: it is not reported.
        if (queued == m_views.end()) {
            it = out.erase(it);
            continue;
        }
        std::size_t done = 0;
        if (it->type == EngineEvent::Type::Taken && (it->flags & kEngineSendEcho) == 0)
            done = it->bytes && it->bytes->empty() ? QueuedUnits(0) : it->count;
        else if (it->type == EngineEvent::Type::Failed)
            done = it->count;
        queued->second.queued -= std::min(queued->second.queued, done);
        ++it;
    }
}

void NetEngine::WakeOwner() {
    Signal(m_eventFd);
}

void NetEngine::SetStallMsForTest(int ms) {
    m_stallMs = ms;
}

// --- The loop, on the engine's thread ---

int NetEngine::WaitMs(int timeoutMs) const {
    for (const auto& [id, conn] : m_conns) {
        // A stalled stream, or a lookup's deadline, is looked at now and then.
        if ((conn->IsStream() && !conn->out.empty()) || conn->AwaitsName()) {
            const int check = std::min(kStallCheckMs, std::max(m_stallMs.load() / 4, 1));
            return timeoutMs < 0 ? check : std::min(timeoutMs, check);
        }
    }
    return timeoutMs;
}

void NetEngine::Turn(int timeoutMs) {
    epoll_event ready[kEventsPerWait];
    const int n = ::epoll_wait(m_epoll, ready, kEventsPerWait, WaitMs(timeoutMs));
    // The wakeup is drained before the inbox is taken: a command posted after the take found
    // the inbox empty and signalled, and that signal must wake the next wait.
    for (int i = 0; i < n; ++i) {
        if (ready[i].data.u64 == kWakeId)
            Drain(m_wakeFd);
    }
    std::uint64_t taken = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handling.swap(m_inbox);
        taken = m_postedSeq;
    }
    for (Command& command : m_handling)
        Handle(command);
    if (!m_handling.empty()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_handledSeq = taken;
        }
        m_commandsHandled.notify_all();
    }
    m_handling.clear();
    for (int i = 0; i < n; ++i) {
        if (ready[i].data.u64 != kWakeId)
            HandleReady(ready[i].data.u64, ready[i].events);
    }
    ReadMore();
    CheckStalls(NowTicks());
    for (auto& [id, conn] : m_conns) {
        if (conn->AwaitsName())
            Flush(*conn);
        ApplyMask(*conn);
    }
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wake = m_outbox.empty() && !m_events.empty();
        for (const EngineEvent& event : m_events) {
            auto it = m_views.find(event.id);
            if (it == m_views.end())
                continue;
            if (event.type == EngineEvent::Type::Received)
                it->second.unconsumed += event.count;
            else if (event.type == EngineEvent::Type::Closed && event.error == 0)
                it->second.ended = true;
        }
        if (m_outbox.empty())
            m_outbox.swap(m_events);
        else
            m_outbox.insert(m_outbox.end(), std::make_move_iterator(m_events.begin()),
                            std::make_move_iterator(m_events.end()));
    }
    m_events.clear();
    if (wake)
        Signal(m_eventFd);
}

void NetEngine::Handle(Command& command) {
    if (command.type == Command::Type::Add) {
        auto conn = std::make_unique<Conn>();
        conn->id = command.id;
        conn->fd = command.fd;
        conn->kind = command.kind;
        conn->echo = command.on;
        if (conn->kind == EngineKind::Datagram)
            conn->self = SelfAddress::Of(conn->fd);
        // Reads come with the kernel's stamp of when the data arrived.
        if (conn->kind != EngineKind::Listener) {
            const int on = 1;
            ::setsockopt(conn->fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        }
        epoll_event ev{};
        ev.events = conn->Wanted();
        ev.data.u64 = conn->id;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, conn->fd, &ev);
        conn->mask = ev.events;
        m_conns[conn->id] = std::move(conn);
        return;
    }
    auto it = m_conns.find(command.id);
    if (it == m_conns.end())
        return;
    Conn& c = *it->second;
    switch (command.type) {
    case Command::Type::Send: {
        const std::size_t size = command.bytes ? command.bytes->size() : 0;
        const bool wasEmpty = c.out.empty();
        std::shared_ptr<PendingName> name;
        if (command.resolve) {
            // Behind a send to the same name still being looked up: its lookup serves both.
            if (!c.out.empty() && c.out.back().name && c.out.back().name->key == command.nameKey) {
                name = c.out.back().name;
            } else {
                name = std::make_shared<PendingName>();
                name->key = command.nameKey;
                name->deadline =
                    NowTicks() + static_cast<long long>(command.timeoutMs) * TicksPerMs();
                StartLookup(name, std::move(command.resolve));
            }
        }
        c.out.push_back(
            Conn::Out{std::move(command.bytes), 0, command.flags, command.to, std::move(name)});
        c.outBytes += size;
        if (wasEmpty) {
            c.lastProgress = NowTicks();
            c.lastUnacknowledged = -1;
            Flush(c);
        }
        break;
    }
    case Command::Type::SetEcho:
        c.echo = command.on;
        break;
    case Command::Type::Consumed:
        c.unconsumed -= std::min(c.unconsumed, command.count);
        break;
    case Command::Type::Close:
        CloseConn(c.id);
        return;
    case Command::Type::Add:
        break;
    }
    c.UpdatePauses();
}

void NetEngine::CloseConn(ConnId id) {
    auto it = m_conns.find(id);
    if (it == m_conns.end())
        return;
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->second->fd, nullptr);
    ::close(it->second->fd);
    m_conns.erase(it);
}

void NetEngine::HandleReady(ConnId id, std::uint32_t events) {
    auto it = m_conns.find(id);
    if (it == m_conns.end())
        return; // closed earlier in this turn
    Conn& c = *it->second;
    if (c.kind == EngineKind::Connecting) {
        // A refused connection stays ready (hung up); it was reported once.
        if (!c.ended)
            FinishConnect(c);
        return;
    }
    if (c.kind == EngineKind::Listener) {
        EngineEvent event;
        event.type = EngineEvent::Type::Arrival;
        event.id = id;
        Emit(std::move(event));
        return;
    }
    if ((events & EPOLLOUT) != 0 || ((events & (EPOLLERR | EPOLLHUP)) != 0 && !c.out.empty()))
        Flush(c);
    if ((events & (EPOLLIN | EPOLLERR | EPOLLHUP)) != 0 && !c.ended && !c.ReadPaused()) {
        if (!c.IsStream())
            ReadDatagrams(c);
        else if (ReadStream(c))
            m_moreToRead.push_back(id);
    }
    c.UpdatePauses();
}

// Streams that gave a full block are read again, a block each in turn, so that a flood on one
// holds a reply on another for at most one block.
void NetEngine::ReadMore() {
    for (int pass = 1; pass < kStreamReadsPerTurn && !m_moreToRead.empty(); ++pass) {
        std::size_t kept = 0;
        for (ConnId id : m_moreToRead) {
            auto it = m_conns.find(id);
            if (it != m_conns.end() && ReadStream(*it->second))
                m_moreToRead[kept++] = id;
        }
        m_moreToRead.resize(kept);
    }
    m_moreToRead.clear();
}

void NetEngine::FinishConnect(Conn& c) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        err = errno;
    EngineEvent event;
    event.type = EngineEvent::Type::Connected;
    event.id = c.id;
    event.error = err == 0 ? 0 : WsaErrorFromErrno(err);
    Emit(std::move(event));
    if (err == 0)
        c.kind = EngineKind::Stream;
    else
        c.ended = true;
}

// One block of a stream: echoed as it is read, before the owner sees it (the echo shares its
// bytes with the block reported). True when a full block was read: more may wait.
bool NetEngine::ReadStream(Conn& c) {
    if (c.ReadPaused() || c.ended)
        return false;
    if (!m_spareBlock)
        m_spareBlock = std::make_shared<EngineBuffer>(kEngineStreamBlock);
    long long readTicks = 0;
    const ssize_t n = ReceiveStamped(c.fd, m_spareBlock->data(), kEngineStreamBlock, MSG_DONTWAIT,
                                     nullptr, nullptr, readTicks);
    if (n < 0 && WouldBlock(errno))
        return false;
    if (n <= 0) {
        EngineEvent event;
        event.type = EngineEvent::Type::Closed;
        event.id = c.id;
        event.error = n == 0 ? c.sendError : WsaErrorFromErrno(errno);
        c.ended = true;
        Emit(std::move(event));
        return false;
    }
    // A large read keeps the buffer it was read into; a small one is copied into one of its
    // size, so that many small blocks waiting for the owner hold no more than their bytes.
    const auto size = static_cast<std::size_t>(n);
    EngineBytes block;
    if (size < kEngineStreamBlock / 4) {
        block = CopyEngineBytes(m_spareBlock->data(), size);
    } else {
        m_spareBlock->resize(size);
        block = std::move(m_spareBlock);
    }
    EngineEvent event;
    event.type = EngineEvent::Type::Received;
    event.id = c.id;
    event.bytes = block;
    event.count = size;
    event.timeTicks = readTicks;
    Emit(std::move(event));
    c.unconsumed += size;
    if (c.echo) {
        const bool wasEmpty = c.out.empty();
        c.out.push_back(Conn::Out{block, 0, kEngineSendEcho, {}, nullptr});
        c.outBytes += size;
        if (wasEmpty) {
            c.lastProgress = NowTicks();
            c.lastUnacknowledged = -1;
        }
        Flush(c);
    }
    c.UpdatePauses();
    return size == kEngineStreamBlock;
}

void NetEngine::ReadDatagrams(Conn& c) {
    for (int i = 0; i < kDatagramReadsPerTurn && !c.ReadPaused(); ++i) {
        EngineEvent event;
        event.from.length = sizeof event.from.storage;
        long long readTicks = 0;
        const ssize_t n = ReceiveStamped(
            c.fd, m_scratch.data(), m_scratch.size(), MSG_DONTWAIT | MSG_TRUNC,
            reinterpret_cast<sockaddr*>(&event.from.storage), &event.from.length, readTicks);
        if (n < 0)
            return; // nothing waiting, or an error a datagram socket carries no further
        const std::size_t size = std::min(static_cast<std::size_t>(n), m_scratch.size());
        auto block = std::make_shared<const EngineBuffer>(
            m_scratch.begin(), m_scratch.begin() + static_cast<std::ptrdiff_t>(size));
        event.type = EngineEvent::Type::Received;
        event.id = c.id;
        event.bytes = block;
        event.count = size;
        event.timeTicks = readTicks;
        const EngineAddress from = event.from;
        Emit(std::move(event));
        c.unconsumed += size;
        if (c.echo && !c.self.IsSelf(from)) {
            c.out.push_back(Conn::Out{block, 0, kEngineSendEcho, from, nullptr});
            c.outBytes += size;
            Flush(c);
        }
        c.UpdatePauses();
    }
}

// Writes from the head of the queue what the kernel takes. A stream's error fails the whole
// queue; a datagram's fails that datagram alone.
void NetEngine::Flush(Conn& c) {
    if (c.kind == EngineKind::Connecting)
        return; // sends wait for the connection
    for (int i = 0; i < kWritesPerTurn && !c.out.empty(); ++i) {
        // A failed lookup drops its sends: the next head may wait for a lookup of its own.
        while (c.AwaitsName()) {
            if (!AwaitName(c, NowTicks()))
                return;
        }
        if (c.out.empty())
            return;
        Conn::Out& head = c.out.front();
        const unsigned char* data = head.bytes ? head.bytes->data() : nullptr;
        const std::size_t size = head.bytes ? head.bytes->size() : 0;
        const std::size_t left = size - head.offset;
        ssize_t n = 0;
        if (c.IsStream()) {
            n = left == 0 ? 0 : ::send(c.fd, data + head.offset, left, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            n = ::sendto(c.fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&head.to.storage), head.to.length);
        }
        const long long now = NowTicks();
        if (n < 0) {
            const int err = errno;
            if (WouldBlock(err))
                return;
            if (c.IsStream()) {
                c.sendError = WsaErrorFromErrno(err);
                Fail(c, c.sendError, head.flags);
                return;
            }
            EmitFailed(c.id, head.flags, head.OwnerUnits(), WsaErrorFromErrno(err));
            c.outBytes -= size;
            c.out.pop_front();
            continue;
        }
        const std::size_t taken = c.IsStream() ? static_cast<std::size_t>(n) : size;
        if (taken > 0 || size == 0) {
            EngineEvent event;
            event.type = EngineEvent::Type::Taken;
            event.id = c.id;
            event.bytes = head.bytes;
            event.offset = head.offset;
            event.count = taken;
            event.flags = head.flags;
            event.timeTicks = now;
            Emit(std::move(event));
        }
        head.offset += taken;
        c.outBytes -= taken;
        c.lastProgress = now;
        if (head.offset >= size)
            c.out.pop_front();
    }
}

// The head send's lookup: false while it goes on. Its answer goes to every send that shares
// it; a name not found (or not answered in time) fails them all with one report.
bool NetEngine::AwaitName(Conn& c, long long nowTicks) {
    const std::shared_ptr<PendingName> name = c.out.front().name;
    const bool done = name->done.load(std::memory_order_acquire);
    if (!done && nowTicks < name->deadline)
        return false;
    const bool found = done && name->found;
    std::size_t dropped = 0;
    const unsigned flags = c.out.front().flags;
    for (auto it = c.out.begin(); it != c.out.end() && it->name == name;) {
        if (found) {
            it->to = name->to;
            it->name.reset();
            ++it;
            continue;
        }
        dropped += it->OwnerUnits();
        c.outBytes -= it->Size();
        it = c.out.erase(it);
    }
    if (!found)
        EmitFailed(c.id, flags, dropped, WSAHOST_NOT_FOUND);
    return true;
}

// getaddrinfo cannot be given a deadline, so a lookup runs on a thread of its own and wakes
// the engine when it is done, through a handle of its own on the engine's wakeup: the engine
// may be gone by then.
void NetEngine::StartLookup(const std::shared_ptr<PendingName>& name, EngineResolve resolve) {
    const int wake = ::fcntl(m_wakeFd, F_DUPFD_CLOEXEC, 0);
    std::thread([name, resolve = std::move(resolve), wake] {
        ::pthread_setname_np(::pthread_self(), "tarvex-lookup");
        EngineAddress to;
        name->found = resolve(to);
        name->to = to;
        name->done.store(true, std::memory_order_release);
        if (wake >= 0) {
            Signal(wake);
            ::close(wake);
        }
    }).detach();
}

void NetEngine::Fail(Conn& c, int error, unsigned flags) {
    std::size_t dropped = 0;
    for (const Conn::Out& out : c.out)
        dropped += out.OwnerUnits();
    c.out.clear();
    c.outBytes = 0;
    EmitFailed(c.id, flags, dropped, error);
}

// One report of sends dropped: count is what the owner counted of them in its queue.
void NetEngine::EmitFailed(ConnId id, unsigned flags, std::size_t count, int error) {
    EngineEvent event;
    event.type = EngineEvent::Type::Failed;
    event.id = id;
    event.flags = flags;
    event.count = count;
    event.error = error;
    Emit(std::move(event));
}

// A stream peer that takes nothing for the bound fails the send. Progress is any byte the
// kernel takes, or the peer acknowledging bytes the kernel holds, however slowly.
void NetEngine::CheckStalls(long long nowTicks) {
    const long long bound = static_cast<long long>(m_stallMs.load()) * TicksPerMs();
    for (auto& [id, conn] : m_conns) {
        Conn& c = *conn;
        if (!c.IsStream() || c.out.empty())
            continue;
        const int unacked = Unacknowledged(c.fd);
        if (unacked >= 0 && c.lastUnacknowledged >= 0 && unacked < c.lastUnacknowledged)
            c.lastProgress = nowTicks;
        c.lastUnacknowledged = unacked;
        if (nowTicks - c.lastProgress >= bound)
            Fail(c, WSAETIMEDOUT, c.out.front().flags);
    }
}

void NetEngine::ApplyMask(Conn& c) {
    const std::uint32_t wanted = c.Wanted();
    if (wanted == c.mask)
        return;
    epoll_event ev{};
    // A hang-up or an error is reported whatever the mask asks; with nothing wanted it is
    // reported once (edge-triggered), not on every wait until the owner closes the handle.
    ev.events = wanted != 0 ? wanted : static_cast<std::uint32_t>(EPOLLET);
    ev.data.u64 = c.id;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
    c.mask = wanted;
}

// Consecutive takes of one send make one report. An empty send is a report of its own: the
// owner may send one buffer again and again.
void NetEngine::Emit(EngineEvent event) {
    if (event.type == EngineEvent::Type::Taken && event.count > 0 && !m_events.empty()) {
        EngineEvent& last = m_events.back();
        if (last.type == EngineEvent::Type::Taken && last.id == event.id &&
            last.bytes == event.bytes && last.offset + last.count == event.offset) {
            last.count += event.count;
            return;
        }
    }
    m_events.push_back(std::move(event));
}
