// The network engine on loopback sockets the tests make, with no Qt: the engine and these tests
// are also built alone under ThreadSanitizer. Each test is the engine's owner: it posts commands
// and takes the events once EventFd is readable (or after a turn it runs itself), while the far
// ends are plain sockets, most of them on a thread of their own. Every wait is a loop with a
// deadline, so a fault fails its test instead of hanging it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/PerformanceCounter.h"
#include "platform/net/NetEngine.h"
#include "platform/net/WinSock.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The bound of every wait: far above what a passing test needs, even under a sanitizer.
constexpr auto kDeadline = 10s;

// --- Sockets ---

void Must(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// A handle of the test, closed at the end of its scope unless given away.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset();
            m_fd = other.Release();
        }
        return *this;
    }
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

Fd NewSocket(int family, int type) {
    Fd fd(::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    Must(fd.Get() >= 0, "socket");
    return fd;
}

void SetBuffer(int fd, int option, int bytes) {
    if (bytes > 0)
        Must(::setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes) == 0, "setsockopt");
}

// What the system made of an asked buffer size (it doubles it, for its own bookkeeping).
std::size_t BufferSize(int fd, int option) {
    int bytes = 0;
    socklen_t length = sizeof bytes;
    Must(::getsockopt(fd, SOL_SOCKET, option, &bytes, &length) == 0, "getsockopt");
    return static_cast<std::size_t>(bytes);
}

const sockaddr* AsSockaddr(const EngineAddress& address) {
    return reinterpret_cast<const sockaddr*>(&address.storage);
}

EngineAddress Loopback(int family) {
    EngineAddress address;
    if (family == AF_INET6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address.storage);
        in6.sin6_family = AF_INET6;
        in6.sin6_addr = in6addr_loopback;
        address.length = sizeof in6;
    } else {
        auto& in = reinterpret_cast<sockaddr_in&>(address.storage);
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.length = sizeof in;
    }
    return address;
}

EngineAddress LocalAddress(int fd) {
    EngineAddress address;
    address.length = sizeof address.storage;
    Must(::getsockname(fd, reinterpret_cast<sockaddr*>(&address.storage), &address.length) == 0,
         "getsockname");
    return address;
}

// The same family, host and port.
bool SameAddress(const EngineAddress& a, const EngineAddress& b) {
    if (a.storage.ss_family != b.storage.ss_family)
        return false;
    if (a.storage.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a.storage);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b.storage);
        return x.sin6_port == y.sin6_port &&
               std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    const auto& x = reinterpret_cast<const sockaddr_in&>(a.storage);
    const auto& y = reinterpret_cast<const sockaddr_in&>(b.storage);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
}

// A socket bound to the loopback address of the family, on a port the system picks.
Fd BoundSocket(int family, int type) {
    Fd fd = NewSocket(family, type);
    const EngineAddress any = Loopback(family);
    Must(::bind(fd.Get(), AsSockaddr(any), any.length) == 0, "bind");
    return fd;
}

// Buffer sizes asked of the two ends of a stream; 0 leaves the system's own.
struct Buffers {
    int engineSend = 0;
    int engineReceive = 0;
    int peerSend = 0;
    int peerReceive = 0;
};

// A connected loopback stream, both ends non-blocking: one for the engine, one for the peer.
struct Stream {
    Fd engine;
    Fd peer;
};

// Whether the handle is ready for the events before the limit.
bool WaitFor(int fd, short events, Clock::duration limit) {
    pollfd p{fd, events, 0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    return ::poll(&p, 1, static_cast<int>(ms)) == 1;
}

// The buffers are asked before the handshake, so that the windows are scaled for them; the
// accepted end has the listener's.
Stream MakeStream(Buffers buffers = {}) {
    Fd listener = BoundSocket(AF_INET, SOCK_STREAM);
    SetBuffer(listener.Get(), SO_SNDBUF, buffers.peerSend);
    SetBuffer(listener.Get(), SO_RCVBUF, buffers.peerReceive);
    Must(::listen(listener.Get(), 1) == 0, "listen");
    const EngineAddress to = LocalAddress(listener.Get());
    Stream stream;
    stream.engine = NewSocket(AF_INET, SOCK_STREAM);
    SetBuffer(stream.engine.Get(), SO_SNDBUF, buffers.engineSend);
    SetBuffer(stream.engine.Get(), SO_RCVBUF, buffers.engineReceive);
    const int rc = ::connect(stream.engine.Get(), AsSockaddr(to), to.length);
    Must(rc == 0 || errno == EINPROGRESS, "connect");
    Must(WaitFor(listener.Get(), POLLIN, kDeadline), "no connection arrived");
    stream.peer = Fd(::accept4(listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    Must(stream.peer.Get() >= 0, "accept");
    Must(WaitFor(stream.engine.Get(), POLLOUT, kDeadline), "the connection was not made");
    return stream;
}

// --- The bytes sent ---

// The byte at position i of every stream the tests send: with no short period, a byte lost,
// doubled or moved shows.
unsigned char PatternAt(std::size_t i) {
    return static_cast<unsigned char>((i * 2654435761u) >> 24);
}

EngineBytes PatternBytes(std::size_t from, std::size_t size) {
    auto bytes = std::make_shared<EngineBuffer>(size);
    for (std::size_t i = 0; i < size; ++i)
        (*bytes)[i] = PatternAt(from + i);
    return bytes;
}

EngineBytes TextBytes(const std::string& text) {
    return std::make_shared<const EngineBuffer>(text.begin(), text.end());
}

std::string Text(const EngineBytes& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Where data first differs from the pattern; its size if nowhere.
std::size_t FirstMismatch(const std::vector<unsigned char>& data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != PatternAt(i))
            return i;
    }
    return data.size();
}

// --- The owner ---

// Who runs the engine's loop: a thread of its own, or the test's thread, one turn at a time.
enum class Drive { Thread, Caller };

std::string DriveName(const ::testing::TestParamInfo<Drive>& info) {
    return info.param == Drive::Thread ? "OnItsThread" : "OnTheCallersThread";
}

// The engine's owner, as the program is: it posts commands and keeps every event it takes.
class Owner {
public:
    explicit Owner(Drive drive = Drive::Thread) : m_drive(drive) {
        if (drive == Drive::Thread)
            engine.Start();
    }

    // Waits at most ms for events (running one turn on Drive::Caller), and takes them.
    void Step(int ms) {
        if (m_drive == Drive::Caller) {
            engine.Turn(ms);
        } else {
            pollfd p{engine.EventFd(), POLLIN, 0};
            ::poll(&p, 1, ms);
        }
        engine.TakeEvents(m_batch);
        for (EngineEvent& event : m_batch) {
            Totals& totals = m_totals[event.id];
            if (event.type == EngineEvent::Type::Received)
                totals.received += event.count;
            if (event.type == EngineEvent::Type::Taken)
                ((event.flags & kEngineSendEcho) != 0 ? totals.echoed : totals.taken) +=
                    event.count;
            ++totals.counts[event.type];
            events.push_back(std::move(event));
        }
    }

    // Steps until done() holds; false if it does not before the limit.
    bool StepUntil(const std::function<bool()>& done, Clock::duration limit = kDeadline) {
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() >= end)
                return false;
            Step(10);
        }
        return true;
    }

    // Steps for the whole span, to see that nothing more comes.
    void StepFor(Clock::duration span) {
        const auto end = Clock::now() + span;
        while (Clock::now() < end)
            Step(10);
    }

    std::size_t Received(ConnId id) { return m_totals[id].received; }
    // Bytes of the owner's sends taken by the kernel, and of the engine's echoes.
    std::size_t Taken(ConnId id) { return m_totals[id].taken; }
    std::size_t Echoed(ConnId id) { return m_totals[id].echoed; }
    std::size_t Count(ConnId id, EngineEvent::Type type) { return m_totals[id].counts[type]; }

    std::vector<EngineEvent> Of(ConnId id, EngineEvent::Type type) const {
        std::vector<EngineEvent> found;
        for (const EngineEvent& event : events) {
            if (event.id == id && event.type == type)
                found.push_back(event);
        }
        return found;
    }

    std::vector<unsigned char> ReceivedBytes(ConnId id) const {
        std::vector<unsigned char> data;
        for (const EngineEvent& event : Of(id, EngineEvent::Type::Received))
            data.insert(data.end(), event.bytes->begin(), event.bytes->end());
        return data;
    }

    NetEngine engine;
    std::vector<EngineEvent> events; // everything taken, in order

private:
    struct Totals {
        std::size_t received = 0;
        std::size_t taken = 0;
        std::size_t echoed = 0;
        std::map<EngineEvent::Type, std::size_t> counts;
    };

    Drive m_drive;
    std::vector<EngineEvent> m_batch;
    std::map<ConnId, Totals> m_totals;
};

// --- The far end of a stream ---

struct PeerPlan {
    std::size_t sendTotal = 0; // bytes of the pattern sent, from its start
    std::size_t sendChunk = 64u << 10;
    bool reading = true;
    std::size_t readChunk = 64u << 10;
    Clock::duration readPace{}; // at most one read this often; zero: as fast as data comes
};

// The peer of a stream, on a thread of its own: it sends what its plan says and, while reading
// is on, reads and keeps what comes, until the stream ends, it is stopped, or the deadline.
class StreamPeer {
public:
    StreamPeer(Fd fd, PeerPlan plan)
        : m_fd(std::move(fd)), m_plan(plan), m_reading(plan.reading),
          m_readPace(plan.readPace.count()), m_lastSend(Clock::now().time_since_epoch().count()),
          m_thread([this] { Run(); }) {}
    ~StreamPeer() { Stop(); }
    StreamPeer(const StreamPeer&) = delete;
    StreamPeer& operator=(const StreamPeer&) = delete;

    void SetReading(bool on) { m_reading = on; }
    void SetReadPace(Clock::duration pace) { m_readPace = pace.count(); }
    std::size_t Sent() const { return m_sent; }
    std::size_t Read() const { return m_read; }
    // The stream's end was read, or reading it failed (then error is its errno).
    bool Ended() const { return m_ended; }
    int ReadError() const { return m_readError; }
    // Bytes wait to be sent and none has gone for the span.
    bool SendBlockedFor(Clock::duration span) const {
        const Clock::time_point last{Clock::duration(m_lastSend.load())};
        return m_sent < m_plan.sendTotal && Clock::now() - last >= span;
    }

    // Ends the thread; what it read.
    std::vector<unsigned char> Stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_data;
    }

private:
    void Run() {
        std::vector<unsigned char> out(m_plan.sendChunk);
        std::vector<unsigned char> in(m_plan.readChunk);
        const auto end = Clock::now() + kDeadline;
        auto nextRead = Clock::now();
        bool sendFailed = false;
        while (!m_stop && Clock::now() < end) {
            const auto now = Clock::now();
            const bool wantRead = m_reading && !m_ended;
            const bool readNow = wantRead && now >= nextRead;
            const bool sendNow = !sendFailed && m_sent < m_plan.sendTotal;
            int timeout = 10;
            if (wantRead && !readNow) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextRead - now);
                timeout = static_cast<int>(std::min<long long>(timeout, wait.count()));
            }
            pollfd p{m_fd.Get(),
                     static_cast<short>((readNow ? POLLIN : 0) | (sendNow ? POLLOUT : 0)), 0};
            // With nothing to watch, the poll is the peer's pause until it looks again.
            if (::poll(&p, p.events != 0 ? 1 : 0, timeout) <= 0)
                continue;
            if (sendNow && (p.revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
                const std::size_t size = std::min(m_plan.sendChunk, m_plan.sendTotal - m_sent);
                for (std::size_t i = 0; i < size; ++i)
                    out[i] = PatternAt(m_sent + i);
                const ssize_t n = ::send(m_fd.Get(), out.data(), size, MSG_NOSIGNAL);
                if (n > 0) {
                    m_sent += static_cast<std::size_t>(n);
                    m_lastSend = Clock::now().time_since_epoch().count();
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    sendFailed = true;
                }
            }
            if (readNow && (p.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
                const ssize_t n = ::recv(m_fd.Get(), in.data(), in.size(), 0);
                if (n > 0) {
                    m_data.insert(m_data.end(), in.begin(), in.begin() + n);
                    m_read += static_cast<std::size_t>(n);
                    nextRead = Clock::now() + Clock::duration(m_readPace.load());
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    m_readError = n == 0 ? 0 : errno;
                    m_ended = true;
                }
            }
        }
    }

    Fd m_fd;
    const PeerPlan m_plan;
    std::atomic<bool> m_reading;
    std::atomic<Clock::rep> m_readPace;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_readError{0};
    std::atomic<std::size_t> m_sent{0};
    std::atomic<std::size_t> m_read{0};
    std::atomic<Clock::rep> m_lastSend;
    std::vector<unsigned char> m_data; // the peer thread's until it is joined
    std::thread m_thread;              // last: it starts once the rest is made
};

// Reads a handle until its end; what came before it. Fails the test on a reset, or when the end
// does not come before the deadline.
std::vector<unsigned char> ReadToEnd(int fd) {
    std::vector<unsigned char> data;
    std::vector<unsigned char> in(64u << 10);
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
        if (!WaitFor(fd, POLLIN, 10ms))
            continue;
        const ssize_t n = ::recv(fd, in.data(), in.size(), 0);
        if (n == 0)
            return data;
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            ADD_FAILURE() << "the stream was reset: " << std::strerror(errno);
            return data;
        }
        if (n > 0)
            data.insert(data.end(), in.begin(), in.begin() + n);
    }
    ADD_FAILURE() << "the stream did not end";
    return data;
}

// --- Streams: sending ---

// Small buffers at both ends, so that most sends wait in the engine's queue and go out in parts.
constexpr Buffers kSmallBuffers{4096, 4096, 4096, 4096};

// Two hundred sends of many sizes given at once, far more than the buffers hold: the queue
// drains in order, each send whole, and the takes reported add up to exactly what the peer read.
TEST(NetEngineSend, ManySendsDrainInOrderWholeAndAreReportedExactly) {
    Owner owner;
    Stream stream = MakeStream(kSmallBuffers);
    StreamPeer peer(std::move(stream.peer), {.readChunk = 1500});
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    std::size_t total = 0;
    for (std::size_t i = 0; i < 200; ++i) {
        const std::size_t size = 1 + (i * 7919) % 12000 + (i % 25 == 0 ? 40000 : 0);
        ASSERT_TRUE(owner.engine.Send(id, PatternBytes(total, size), 0));
        total += size;
    }
    // The owner has taken no event yet, so it sees every byte as queued.
    EXPECT_EQ(owner.engine.Queued(id), total);

    ASSERT_TRUE(owner.StepUntil([&] { return peer.Read() >= total && owner.Taken(id) >= total; }))
        << "read " << peer.Read() << ", taken " << owner.Taken(id) << " of " << total;
    const std::vector<unsigned char> data = peer.Stop();
    EXPECT_EQ(data.size(), total);
    EXPECT_EQ(FirstMismatch(data), data.size());
    EXPECT_EQ(owner.Taken(id), data.size());
    EXPECT_EQ(owner.engine.Queued(id), 0u);
    EXPECT_EQ(owner.Count(id, EngineEvent::Type::Failed), 0u);
}

struct TakenCase {
    const char* name;
    std::vector<std::size_t> sizes; // a buffer of each size, in order
    int repeats;                    // the times each buffer is sent, one after the other
};

class NetEngineTaken : public ::testing::TestWithParam<TakenCase> {};

// The reports of a send's takes may be merged, but each report belongs to one send: in the
// order of the sends, from where the last one ended, within the send, with the send's own
// flags, and together covering it. An empty send is reported once, taken whole.
TEST_P(NetEngineTaken, ReportsCoverEachSendInOrder) {
    const TakenCase& c = GetParam();
    Owner owner;
    Stream stream = MakeStream(kSmallBuffers);
    StreamPeer peer(std::move(stream.peer), {.readChunk = 3000});
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    struct Sent {
        EngineBytes bytes;
        unsigned flags;
    };
    std::vector<Sent> sends;
    std::vector<unsigned char> expected;
    const unsigned kFlags[] = {0, kEngineSendMarksTime, kEngineSendReportFailure,
                               kEngineSendMarksTime | kEngineSendReportFailure};
    for (std::size_t size : c.sizes) {
        const EngineBytes bytes = PatternBytes(expected.size(), size);
        for (int r = 0; r < c.repeats; ++r) {
            const unsigned flags = kFlags[sends.size() % 4];
            ASSERT_TRUE(owner.engine.Send(id, bytes, flags));
            sends.push_back({bytes, flags});
            expected.insert(expected.end(), bytes->begin(), bytes->end());
        }
    }

    std::size_t done = 0;   // sends wholly reported
    std::size_t offset = 0; // of the send being reported
    std::size_t looked = 0; // events looked at
    const auto follow = [&] {
        for (; looked < owner.events.size(); ++looked) {
            const EngineEvent& e = owner.events[looked];
            if (e.id != id || e.type != EngineEvent::Type::Taken)
                continue;
            if (done == sends.size()) {
                ADD_FAILURE() << "a report after every send was covered";
                continue;
            }
            const Sent& send = sends[done];
            const std::size_t size = send.bytes->size();
            EXPECT_EQ(e.bytes, send.bytes) << "send " << done;
            EXPECT_EQ(e.flags, send.flags) << "send " << done;
            EXPECT_EQ(e.offset, offset) << "send " << done;
            EXPECT_LE(e.count, size - std::min(size, e.offset)) << "send " << done;
            EXPECT_TRUE(e.count > 0 || size == 0) << "send " << done;
            offset += e.count;
            if (offset >= size) {
                ++done;
                offset = 0;
            }
        }
        return done == sends.size() && peer.Read() >= expected.size();
    };
    ASSERT_TRUE(owner.StepUntil(follow))
        << done << " of " << sends.size() << " sends covered, " << peer.Read() << " bytes read";
    owner.StepFor(50ms);
    follow();
    EXPECT_EQ(done, sends.size());
    EXPECT_EQ(peer.Stop(), expected);
    EXPECT_EQ(owner.engine.Queued(id), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sends, NetEngineTaken,
    ::testing::Values(TakenCase{"OneLargeSend", {1u << 20}, 1},
                      TakenCase{"ManySmallSends", std::vector<std::size_t>(64, 100), 1},
                      TakenCase{"EmptySendsBetweenOthers", {0, 5000, 0, 0, 300000, 1, 0}, 1},
                      TakenCase{"OneBufferSentAgainAndAgain", {70000}, 8},
                      TakenCase{"OneEmptyBufferSentAgainAndAgain", {0, 9000, 0}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Close returns before the engine has done anything of it; what was queued is dropped, the
// handle is closed (the peer reads what the kernel already held, then the end), and the events
// the engine made before, still waiting for the owner, are not reported.
TEST(NetEngineClose, DropsTheQueueClosesAndReportsNothingMore) {
    Owner owner;
    Stream stream = MakeStream(kSmallBuffers);
    Fd peer = std::move(stream.peer);
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    const std::size_t total = 2u << 20;
    ASSERT_TRUE(owner.engine.Send(id, PatternBytes(0, total), kEngineSendReportFailure));
    // Events wait once the kernel has taken part of the send; the owner leaves them there.
    ASSERT_TRUE(WaitFor(owner.engine.EventFd(), POLLIN, kDeadline));

    const auto before = Clock::now();
    owner.engine.Close(id);
    EXPECT_LT(Clock::now() - before, 100ms);
    EXPECT_EQ(owner.engine.Queued(id), 0u);

    const std::vector<unsigned char> data = ReadToEnd(peer.Get());
    EXPECT_LT(data.size(), total);
    EXPECT_EQ(FirstMismatch(data), data.size());
    owner.StepFor(100ms);
    for (const EngineEvent& event : owner.events)
        EXPECT_NE(event.id, id) << "an event of type " << static_cast<int>(event.type);
}

// --- Streams: a peer that takes nothing, or takes slowly ---

// The send at the head, partly taken, fails with its own flags once the peer has taken nothing
// for the bound, and the failure counts every byte dropped: the peer reads exactly what was
// reported taken, and nothing after.
TEST(NetEngineStall, PeerThatTakesNothingFailsTheHeadSend) {
    Owner owner;
    owner.engine.SetStallMsForTest(200);
    Stream stream = MakeStream(kSmallBuffers);
    Fd peer = std::move(stream.peer);
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    const unsigned headFlags = kEngineSendReportFailure | kEngineSendMarksTime;
    const std::size_t head = 512u << 10;
    const std::size_t next = 1000;
    const auto sentAt = Clock::now();
    ASSERT_TRUE(owner.engine.Send(id, PatternBytes(0, head), headFlags));
    ASSERT_TRUE(owner.engine.Send(id, PatternBytes(head, next), 0));

    ASSERT_TRUE(owner.StepUntil([&] { return owner.Count(id, EngineEvent::Type::Failed) > 0; }));
    EXPECT_GE(Clock::now() - sentAt, 190ms);
    const EngineEvent failed = owner.Of(id, EngineEvent::Type::Failed).front();
    EXPECT_EQ(failed.error, WSAETIMEDOUT);
    EXPECT_EQ(failed.flags, headFlags);
    EXPECT_GT(owner.Taken(id), 0u);
    EXPECT_LT(owner.Taken(id), head);
    EXPECT_EQ(failed.count, head + next - owner.Taken(id));
    EXPECT_EQ(owner.engine.Queued(id), 0u);

    owner.engine.Close(id);
    const std::vector<unsigned char> data = ReadToEnd(peer.Get());
    EXPECT_EQ(data.size(), owner.Taken(id));
    EXPECT_EQ(FirstMismatch(data), data.size());
    EXPECT_EQ(owner.Count(id, EngineEvent::Type::Failed), 1u);
}

struct SlowReaderCase {
    const char* name;
    Buffers buffers;
};

class NetEngineSlowReader : public ::testing::TestWithParam<SlowReaderCase> {};

// Any byte the peer takes is progress, however few: a reader far slower than the sends, that
// takes a few KiB at a time at a quarter of the bound, never makes them fail, for as long as
// it reads so. With a small send buffer the kernel takes more of the queue at each read; with
// a large one it takes nothing for a long time, and only the peer's acknowledgements show that
// the bytes it holds still go.
TEST_P(NetEngineSlowReader, NeverFails) {
    const SlowReaderCase& c = GetParam();
    Owner owner;
    owner.engine.SetStallMsForTest(200);
    Stream stream = MakeStream(c.buffers);
    const std::size_t held = BufferSize(stream.engine.Get(), SO_SNDBUF);
    StreamPeer peer(std::move(stream.peer), {.readChunk = 4096, .readPace = 50ms});
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    const std::size_t total = 2 * held + (64u << 10);
    for (std::size_t offset = 0; offset < total; offset += 4096) {
        const std::size_t size = std::min<std::size_t>(4096, total - offset);
        ASSERT_TRUE(owner.engine.Send(id, PatternBytes(offset, size), kEngineSendReportFailure));
    }

    // Three bounds of slow reading, with the queue never empty.
    owner.StepFor(600ms);
    EXPECT_EQ(owner.Count(id, EngineEvent::Type::Failed), 0u);
    EXPECT_LT(owner.Taken(id), total);
    peer.SetReadPace({});
    ASSERT_TRUE(owner.StepUntil([&] {
        return (peer.Read() >= total && owner.Taken(id) >= total) ||
               owner.Count(id, EngineEvent::Type::Failed) > 0;
    }));
    EXPECT_EQ(owner.Count(id, EngineEvent::Type::Failed), 0u);
    EXPECT_EQ(owner.Taken(id), total);
    const std::vector<unsigned char> data = peer.Stop();
    EXPECT_EQ(data.size(), total);
    EXPECT_EQ(FirstMismatch(data), data.size());
    EXPECT_EQ(owner.engine.Queued(id), 0u);
}

INSTANTIATE_TEST_SUITE_P(Buffers, NetEngineSlowReader,
                         ::testing::Values(SlowReaderCase{"SmallSendBuffer", kSmallBuffers},
                                           SlowReaderCase{"LargeSendBuffer",
                                                          {256u << 10, 4096, 4096, 4096}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Streams: a reset ---

struct ResetCase {
    const char* name;
    std::size_t queued; // bytes sent before the peer resets
};

class NetEngineReset : public ::testing::TestWithParam<ResetCase> {};

// A peer that closes with a zero linger resets the stream: what was queued fails (with the
// head's flags and every byte dropped), and the stream is closed with the reset's error.
TEST_P(NetEngineReset, FailsTheQueueAndClosesWithTheError) {
    const ResetCase& c = GetParam();
    Owner owner;
    Stream stream = MakeStream(kSmallBuffers);
    Fd peer = std::move(stream.peer);
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    if (c.queued > 0) {
        ASSERT_TRUE(owner.engine.Send(id, PatternBytes(0, c.queued), kEngineSendReportFailure));
        ASSERT_TRUE(owner.StepUntil([&] { return owner.Taken(id) > 0; }));
    }
    const linger abort{1, 0};
    ASSERT_EQ(::setsockopt(peer.Get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    peer.Reset();

    ASSERT_TRUE(owner.StepUntil([&] { return owner.Count(id, EngineEvent::Type::Closed) > 0; }));
    owner.StepFor(50ms);
    const std::vector<EngineEvent> failed = owner.Of(id, EngineEvent::Type::Failed);
    const std::vector<EngineEvent> closed = owner.Of(id, EngineEvent::Type::Closed);
    ASSERT_EQ(failed.size(), c.queued > 0 ? 1u : 0u);
    if (!failed.empty()) {
        EXPECT_EQ(failed[0].error, WSAECONNRESET);
        EXPECT_EQ(failed[0].flags, unsigned{kEngineSendReportFailure});
        EXPECT_EQ(failed[0].count, c.queued - owner.Taken(id));
    }
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].error, WSAECONNRESET);
    EXPECT_EQ(owner.engine.Queued(id), 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, NetEngineReset,
                         ::testing::Values(ResetCase{"NothingQueued", 0},
                                           ResetCase{"DataQueued", 512u << 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Streams: echo ---

class NetEngineEcho : public ::testing::TestWithParam<Drive> {};

// Every byte received goes back to the peer, in order, whichever thread runs the loop; the
// echoes are the engine's, so the owner's queue stays empty.
TEST_P(NetEngineEcho, SendsBackEveryByteInOrder) {
    Owner owner(GetParam());
    Stream stream = MakeStream({8192, 8192, 8192, 8192});
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    owner.engine.SetEcho(id, true);
    const std::size_t total = 512u << 10;
    StreamPeer peer(std::move(stream.peer), {.sendTotal = total, .sendChunk = 5000});

    ASSERT_TRUE(owner.StepUntil([&] { return peer.Read() >= total; }))
        << "sent " << peer.Sent() << ", received " << owner.Received(id) << ", read back "
        << peer.Read();
    owner.StepUntil([&] { return owner.Echoed(id) >= total; });
    const std::vector<unsigned char> data = peer.Stop();
    EXPECT_EQ(data.size(), total);
    EXPECT_EQ(FirstMismatch(data), data.size());
    EXPECT_EQ(owner.Received(id), total);
    EXPECT_EQ(owner.Echoed(id), total);
    EXPECT_EQ(owner.Taken(id), 0u);
    EXPECT_EQ(owner.engine.Queued(id), 0u);
}

// A connection handed over with data already waiting, as an accepted client's first bytes:
// with the echo asked for at Add, that data is echoed too, however soon the engine reads it.
TEST_P(NetEngineEcho, DataWaitingWhenTheHandleIsAddedIsEchoed) {
    for (int round = 0; round < 20; ++round) {
        Owner owner(GetParam());
        Stream stream = MakeStream({});
        const std::string first = "first bytes " + std::to_string(round);
        ASSERT_EQ(::send(stream.peer.Get(), first.data(), first.size(), 0),
                  static_cast<ssize_t>(first.size()));
        const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream, true);
        ASSERT_TRUE(owner.StepUntil([&] { return owner.Echoed(id) >= first.size(); }))
            << "round " << round << ": the waiting data was not echoed";
        char back[64] = {};
        ASSERT_TRUE(WaitFor(stream.peer.Get(), POLLIN, kDeadline));
        EXPECT_EQ(std::string(back, static_cast<std::size_t>(
                                        ::recv(stream.peer.Get(), back, sizeof back, 0))),
                  first);
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, NetEngineEcho, ::testing::Values(Drive::Thread, Drive::Caller),
                         DriveName);

// A peer that sends and never reads cannot make the engine take all it sends: reading pauses
// once the echoes it cannot send pass the high mark, so what is received stays within the mark,
// one read and the two socket buffers the echoes fill. Once the peer reads, all of it comes
// back.
TEST(NetEngineEchoPause, PeerThatNeverReadsHoldsReadingBack) {
    Owner owner;
    Stream stream = MakeStream({65536, 65536, 65536, 65536});
    const std::size_t buffered =
        BufferSize(stream.engine.Get(), SO_SNDBUF) + BufferSize(stream.peer.Get(), SO_RCVBUF);
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    owner.engine.SetEcho(id, true);
    const std::size_t total = 4u << 20;
    StreamPeer peer(std::move(stream.peer), {.sendTotal = total, .reading = false});

    ASSERT_TRUE(owner.StepUntil([&] {
        return owner.Received(id) >= kEngineEchoHighBytes && peer.SendBlockedFor(200ms);
    })) << "received "
        << owner.Received(id) << ", sent " << peer.Sent();
    EXPECT_LE(owner.Received(id), kEngineEchoHighBytes + kEngineStreamBlock + buffered);
    EXPECT_LT(peer.Sent(), total);

    peer.SetReading(true);
    ASSERT_TRUE(owner.StepUntil([&] { return peer.Read() >= total; }))
        << "sent " << peer.Sent() << ", received " << owner.Received(id) << ", read back "
        << peer.Read();
    const std::vector<unsigned char> data = peer.Stop();
    EXPECT_EQ(data.size(), total);
    EXPECT_EQ(FirstMismatch(data), data.size());
    EXPECT_EQ(owner.Received(id), total);
}

// --- Streams: the owner's window ---

// An owner that consumes nothing holds reading back: what it is given stops within a read of
// the high mark, and resumes, in order, once it consumes.
TEST(NetEngineWindow, ReadingStopsAboveTheHighMarkUntilConsumed) {
    Owner owner;
    Stream stream = MakeStream({0, 65536, 65536, 0});
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    const std::size_t total = kEngineWindowHighBytes + (3u << 20);
    StreamPeer peer(std::move(stream.peer), {.sendTotal = total, .reading = false});

    ASSERT_TRUE(owner.StepUntil([&] {
        return owner.Received(id) >= kEngineWindowHighBytes && peer.SendBlockedFor(200ms);
    })) << "received "
        << owner.Received(id) << ", sent " << peer.Sent();
    EXPECT_LE(owner.Received(id), kEngineWindowHighBytes + kEngineStreamBlock);
    EXPECT_LT(peer.Sent(), total);

    owner.engine.Consumed(id, owner.Received(id));
    ASSERT_TRUE(owner.StepUntil([&] { return owner.Received(id) >= total; }))
        << "received " << owner.Received(id) << ", sent " << peer.Sent();
    const std::vector<unsigned char> data = owner.ReceivedBytes(id);
    EXPECT_EQ(data.size(), total);
    EXPECT_EQ(FirstMismatch(data), data.size());
}

// --- Receive times ---

long long CounterNow() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// A block's time is when its data arrived, not when the engine came round to read it: data
// that waited for the engine's turn keeps the earlier time, so a reply's time is the wire's.
class NetEngineReceiveTime : public ::testing::TestWithParam<int> {};

TEST_P(NetEngineReceiveTime, IsWhenTheDataArrivedNotWhenItWasRead) {
    Owner owner(Drive::Caller);
    Fd peer;
    int engineFd = -1;
    ConnId id = 0;
    if (GetParam() == SOCK_STREAM) {
        Stream stream = MakeStream();
        peer = std::move(stream.peer);
        engineFd = stream.engine.Get();
        id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    } else {
        Fd bound = BoundSocket(AF_INET, SOCK_DGRAM);
        const EngineAddress address = LocalAddress(bound.Get());
        engineFd = bound.Get();
        id = owner.engine.Add(bound.Release(), EngineKind::Datagram);
        peer = BoundSocket(AF_INET, SOCK_DGRAM);
        Must(::connect(peer.Get(), AsSockaddr(address), address.length) == 0, "connect");
    }
    owner.Step(0); // the engine takes the handle
    // The system starts stamping a moment after the first socket asks for it (until then a
    // read is stamped as it is made, and a loaded machine may take a while to start), so the
    // exchange goes on until it stamps.
    bool stampedOnArrival = false;
    std::size_t expected = 0;
    const auto end = Clock::now() + kDeadline;
    while (!stampedOnArrival && Clock::now() < end) {
        const long long beforeSend = CounterNow();
        ASSERT_EQ(::send(peer.Get(), "ping", 4, 0), 4);
        expected += 4;
        ASSERT_TRUE(WaitFor(engineFd, POLLIN, kDeadline));
        const long long arrived = CounterNow(); // the data is there; the engine has not read it
        ASSERT_TRUE(owner.StepUntil([&] { return owner.Received(id) >= expected; }));
        const long long stamp = owner.Of(id, EngineEvent::Type::Received).back().timeTicks;
        ASSERT_GE(stamp, beforeSend);
        stampedOnArrival = stamp <= arrived;
    }
    EXPECT_TRUE(stampedOnArrival) << "every block had the time it was read";
}

INSTANTIATE_TEST_SUITE_P(Kinds, NetEngineReceiveTime, ::testing::Values(SOCK_STREAM, SOCK_DGRAM),
                         [](const auto& info) {
                             return std::string(info.param == SOCK_STREAM ? "Stream" : "Datagram");
                         });

// --- Datagrams ---

class NetEngineDatagram : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        Fd probe(::socket(GetParam(), SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const EngineAddress any = Loopback(GetParam());
        if (probe.Get() < 0 || ::bind(probe.Get(), AsSockaddr(any), any.length) != 0)
            GTEST_SKIP() << "no loopback address of this family";
        Fd fd = BoundSocket(GetParam(), SOCK_DGRAM);
        m_address = LocalAddress(fd.Get());
        m_id = m_owner.engine.Add(fd.Release(), EngineKind::Datagram);
    }

    // A socket of the test, bound, that sends text to the engine's.
    Fd Sender() { return BoundSocket(GetParam(), SOCK_DGRAM); }
    void SendText(const Fd& from, const std::string& text) {
        ASSERT_EQ(::sendto(from.Get(), text.data(), text.size(), 0, AsSockaddr(m_address),
                           m_address.length),
                  static_cast<ssize_t>(text.size()));
    }

    Owner m_owner;
    EngineAddress m_address;
    ConnId m_id = 0;
};

// The texts that arrive on a socket of the test, up to count of them.
std::vector<std::string> ReceiveTexts(const Fd& fd, std::size_t count,
                                      Clock::duration within = kDeadline) {
    std::vector<std::string> texts;
    char in[2048];
    const auto end = Clock::now() + within;
    while (texts.size() < count && Clock::now() < end) {
        if (!WaitFor(fd.Get(), POLLIN, 10ms))
            continue;
        const ssize_t n = ::recv(fd.Get(), in, sizeof in, 0);
        if (n >= 0)
            texts.emplace_back(in, static_cast<std::size_t>(n));
    }
    return texts;
}

std::string Numbered(const char* what, int i) {
    return std::string(what) + " " + std::to_string(i);
}

TEST_P(NetEngineDatagram, ReceivedCarriesTheSender) {
    Fd a = Sender();
    Fd b = Sender();
    SendText(a, "from a");
    SendText(b, "from b");
    ASSERT_TRUE(
        m_owner.StepUntil([&] { return m_owner.Count(m_id, EngineEvent::Type::Received) >= 2; }));
    for (const EngineEvent& event : m_owner.Of(m_id, EngineEvent::Type::Received)) {
        const Fd& from = Text(event.bytes) == "from a" ? a : b;
        EXPECT_TRUE(SameAddress(event.from, LocalAddress(from.Get()))) << Text(event.bytes);
        EXPECT_EQ(event.count, event.bytes->size());
    }
}

TEST_P(NetEngineDatagram, EchoGoesBackToEachSender) {
    m_owner.engine.SetEcho(m_id, true);
    Fd a = Sender();
    Fd b = Sender();
    std::vector<std::string> fromA;
    std::vector<std::string> fromB;
    for (int i = 0; i < 5; ++i) {
        fromA.push_back(Numbered("a", i));
        fromB.push_back(Numbered("b", i) + std::string(static_cast<std::size_t>(i) * 100, 'b'));
        SendText(a, fromA.back());
        SendText(b, fromB.back());
    }
    ASSERT_TRUE(m_owner.StepUntil([&] { return m_owner.Echoed(m_id) > 0; }));
    EXPECT_EQ(ReceiveTexts(a, fromA.size()), fromA);
    EXPECT_EQ(ReceiveTexts(b, fromB.size()), fromB);
    m_owner.StepUntil([&] { return m_owner.Count(m_id, EngineEvent::Type::Taken) >= 10; });
    EXPECT_EQ(m_owner.Count(m_id, EngineEvent::Type::Received), 10u);
    EXPECT_EQ(m_owner.Count(m_id, EngineEvent::Type::Taken), 10u);
    EXPECT_EQ(m_owner.engine.Queued(m_id), 0u);
}

TEST_P(NetEngineDatagram, SendGoesToItsAddress) {
    Fd a = Sender();
    Fd b = Sender();
    const EngineAddress toA = LocalAddress(a.Get());
    const EngineAddress toB = LocalAddress(b.Get());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_owner.engine.Send(m_id, TextBytes(Numbered("to a", i)), 0, &toA));
        ASSERT_TRUE(m_owner.engine.Send(m_id, TextBytes(Numbered("to b", i)), 0, &toB));
    }
    EXPECT_EQ(
        ReceiveTexts(a, 3),
        (std::vector<std::string>{Numbered("to a", 0), Numbered("to a", 1), Numbered("to a", 2)}));
    EXPECT_EQ(
        ReceiveTexts(b, 3),
        (std::vector<std::string>{Numbered("to b", 0), Numbered("to b", 1), Numbered("to b", 2)}));
    ASSERT_TRUE(m_owner.StepUntil([&] { return m_owner.engine.Queued(m_id) == 0; }));
    EXPECT_EQ(m_owner.Count(m_id, EngineEvent::Type::Taken), 6u);
    EXPECT_EQ(m_owner.Count(m_id, EngineEvent::Type::Failed), 0u);
}

// A lookup runs on a thread of its own: the sends to its name wait, in order, with those
// queued behind them; a name not found fails its sends with one event, and a lookup that takes
// longer than its bound counts as not found.
TEST_P(NetEngineDatagram, SendsToANameWaitForItsLookupInOrder) {
    Fd a = Sender();
    const EngineAddress toA = LocalAddress(a.Get());
    std::atomic<bool> open{false};
    auto slow = [&open, toA](EngineAddress& to) {
        const auto end = Clock::now() + kDeadline;
        while (!open && Clock::now() < end)
            std::this_thread::sleep_for(1ms);
        to = toA;
        return true;
    };
    auto none = [](EngineAddress&) { return false; };
    auto never = [](EngineAddress&) {
        std::this_thread::sleep_for(300ms);
        return false;
    };
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(m_owner.engine.SendToName(m_id, TextBytes(Numbered("slow", i)), 0, "slow", slow,
                                              10000));
    ASSERT_TRUE(m_owner.engine.Send(m_id, TextBytes("after"), 0, &toA));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_owner.engine.SendToName(m_id, TextBytes("lost"), 0, "none", none, 10000));
    ASSERT_TRUE(m_owner.engine.SendToName(m_id, TextBytes("late"), 0, "never", never, 50));
    EXPECT_TRUE(ReceiveTexts(a, 1, 50ms).empty()) << "a send overtook its lookup";
    open = true;
    EXPECT_EQ(ReceiveTexts(a, 3),
              (std::vector<std::string>{Numbered("slow", 0), Numbered("slow", 1), "after"}));
    ASSERT_TRUE(m_owner.StepUntil([&] { return m_owner.engine.Queued(m_id) == 0; }));
    const std::vector<EngineEvent> failed = m_owner.Of(m_id, EngineEvent::Type::Failed);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].error, WSAHOST_NOT_FOUND);
    EXPECT_EQ(failed[0].count, 3u * 4u);
    EXPECT_EQ(failed[1].error, WSAHOST_NOT_FOUND);
    EXPECT_EQ(m_owner.Count(m_id, EngineEvent::Type::Taken), 3u);
}

INSTANTIATE_TEST_SUITE_P(Families, NetEngineDatagram, ::testing::Values(AF_INET, AF_INET6),
                         [](const auto& info) {
                             return std::string(info.param == AF_INET6 ? "IPv6" : "IPv4");
                         });

// --- Listeners and connections being made ---

// The owner accepts each client as its Arrival comes; no client is reported twice.
TEST(NetEngineListener, EachClientGivesOneArrival) {
    Owner owner;
    Fd listener = BoundSocket(AF_INET, SOCK_STREAM);
    ASSERT_EQ(::listen(listener.Get(), 8), 0);
    const EngineAddress address = LocalAddress(listener.Get());
    const int listenFd = listener.Get(); // the engine's from here; the owner still accepts on it
    const ConnId id = owner.engine.Add(listener.Release(), EngineKind::Listener);
    std::vector<Fd> clients;
    std::vector<Fd> accepted;
    for (std::size_t i = 1; i <= 4; ++i) {
        clients.push_back(NewSocket(AF_INET, SOCK_STREAM));
        const int rc = ::connect(clients.back().Get(), AsSockaddr(address), address.length);
        ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << std::strerror(errno);
        ASSERT_TRUE(owner.StepUntil([&] {
            return owner.Count(id, EngineEvent::Type::Arrival) >= i;
        })) << "client "
            << i;
        accepted.emplace_back(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
        EXPECT_GE(accepted.back().Get(), 0);
    }
    owner.StepFor(100ms);
    EXPECT_EQ(owner.Count(id, EngineEvent::Type::Arrival), 4u);
}

// A connection being made is reported made, and is a stream from then on: a send given before
// it was made goes out once it is, and what the peer sends is received.
TEST(NetEngineConnecting, MadeConnectionBecomesAStream) {
    Owner owner;
    Fd listener = BoundSocket(AF_INET, SOCK_STREAM);
    ASSERT_EQ(::listen(listener.Get(), 1), 0);
    const EngineAddress address = LocalAddress(listener.Get());
    Fd client = NewSocket(AF_INET, SOCK_STREAM);
    const int rc = ::connect(client.Get(), AsSockaddr(address), address.length);
    ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << std::strerror(errno);
    const ConnId id = owner.engine.Add(client.Release(), EngineKind::Connecting);
    ASSERT_TRUE(owner.engine.Send(id, TextBytes("hello"), 0));

    ASSERT_TRUE(owner.StepUntil([&] { return owner.Count(id, EngineEvent::Type::Connected) > 0; }));
    EXPECT_EQ(owner.Of(id, EngineEvent::Type::Connected).front().error, 0);
    ASSERT_TRUE(WaitFor(listener.Get(), POLLIN, kDeadline));
    Fd peer(::accept4(listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    ASSERT_GE(peer.Get(), 0);
    ASSERT_EQ(::send(peer.Get(), "world", 5, MSG_NOSIGNAL), 5);
    ASSERT_TRUE(owner.StepUntil([&] { return owner.Received(id) >= 5 && owner.Taken(id) >= 5; }));
    const std::vector<unsigned char> received = owner.ReceivedBytes(id);
    EXPECT_EQ(std::string(received.begin(), received.end()), "world");
    char in[16] = {};
    ASSERT_TRUE(WaitFor(peer.Get(), POLLIN, kDeadline));
    EXPECT_EQ(::recv(peer.Get(), in, sizeof in, 0), 5);
    EXPECT_EQ(std::string(in), "hello");
    EXPECT_EQ(owner.Count(id, EngineEvent::Type::Connected), 1u);
}

// A connection to a port nobody listens on is reported once, refused, and nothing follows.
TEST(NetEngineConnecting, RefusedConnectionIsReportedOnce) {
    Owner owner;
    // Bound and never listening: the port stays ours, and a connection to it is refused.
    Fd closed = BoundSocket(AF_INET, SOCK_STREAM);
    const EngineAddress address = LocalAddress(closed.Get());
    Fd client = NewSocket(AF_INET, SOCK_STREAM);
    const int rc = ::connect(client.Get(), AsSockaddr(address), address.length);
    if (rc != 0 && errno == ECONNREFUSED)
        GTEST_SKIP() << "the connection was refused before it could be given to the engine";
    ASSERT_TRUE(rc != 0 && errno == EINPROGRESS) << std::strerror(errno);
    const ConnId id = owner.engine.Add(client.Release(), EngineKind::Connecting);

    ASSERT_TRUE(owner.StepUntil([&] { return owner.Count(id, EngineEvent::Type::Connected) > 0; }));
    owner.StepFor(100ms);
    const std::vector<EngineEvent> connected = owner.Of(id, EngineEvent::Type::Connected);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].error, WSAECONNREFUSED);
    for (const EngineEvent& event : owner.events) {
        if (event.id == id) {
            EXPECT_EQ(event.type, EngineEvent::Type::Connected);
        }
    }
}

// A connection that has ended, and that the owner has not closed yet, has nothing left to do:
// the loop, on the caller's thread, waits out its timeouts instead of turning on the hung-up
// handle.
void ExpectIdle(Owner& owner) {
    const auto end = Clock::now() + 200ms;
    int turns = 0;
    for (; Clock::now() < end && turns < 1000; ++turns)
        owner.Step(20);
    EXPECT_LE(turns, 20);
}

TEST(NetEngineEnded, RefusedConnectionLeavesTheLoopIdle) {
    Owner owner(Drive::Caller);
    Fd closed = BoundSocket(AF_INET, SOCK_STREAM);
    const EngineAddress address = LocalAddress(closed.Get());
    Fd client = NewSocket(AF_INET, SOCK_STREAM);
    const int rc = ::connect(client.Get(), AsSockaddr(address), address.length);
    if (rc != 0 && errno == ECONNREFUSED)
        GTEST_SKIP() << "the connection was refused before it could be given to the engine";
    ASSERT_TRUE(rc != 0 && errno == EINPROGRESS) << std::strerror(errno);
    const ConnId id = owner.engine.Add(client.Release(), EngineKind::Connecting);
    ASSERT_TRUE(owner.StepUntil([&] { return owner.Count(id, EngineEvent::Type::Connected) > 0; }));
    ExpectIdle(owner);
}

TEST(NetEngineEnded, ResetStreamLeavesTheLoopIdle) {
    Owner owner(Drive::Caller);
    Stream stream = MakeStream();
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    const linger abort{1, 0};
    ASSERT_EQ(::setsockopt(stream.peer.Get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    stream.peer.Reset();
    ASSERT_TRUE(owner.StepUntil([&] { return owner.Count(id, EngineEvent::Type::Closed) > 0; }));
    ExpectIdle(owner);
}

// --- Commands ---

// Commands posted from another thread while the loop runs collapse into few wakeups; none of
// them is lost on the way, so every byte arrives, in order.
TEST(NetEngineCommands, CollapsedWakeupsLoseNoSend) {
    Owner owner;
    Stream stream = MakeStream();
    StreamPeer peer(std::move(stream.peer), {});
    const ConnId id = owner.engine.Add(stream.engine.Release(), EngineKind::Stream);
    constexpr std::size_t kSends = 20000;
    std::size_t total = 0;
    for (std::size_t i = 0; i < kSends; ++i)
        total += 1 + i % 13;
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        std::size_t offset = 0;
        for (std::size_t i = 0; i < kSends; ++i) {
            const std::size_t size = 1 + i % 13;
            if (!owner.engine.Send(id, PatternBytes(offset, size), 0))
                ADD_FAILURE() << "send " << i << " refused";
            offset += size;
            if (i % 16 == 0)
                std::this_thread::yield();
        }
        posted = true;
    });
    const bool arrived = owner.StepUntil([&] { return posted && peer.Read() >= total; });
    poster.join();
    ASSERT_TRUE(arrived) << "read " << peer.Read() << " of " << total;
    const std::vector<unsigned char> data = peer.Stop();
    EXPECT_EQ(data.size(), total);
    EXPECT_EQ(FirstMismatch(data), data.size());
}

} // namespace
