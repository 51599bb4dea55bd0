#pragma once
// Platform-internal: the network engine. One epoll loop owns every socket handed to it and does
// all of their reads, writes and echoes, so that no send waits on a peer and no reply waits on
// whoever shows the data. It runs on a thread of its own (Start), or on the caller's thread one
// turn at a time (Turn); either way the owner talks to it only through commands (Add, Send,
// SetEcho, Consumed, Close) and reads what it did with TakeEvents once EventFd is readable.
//
// What crosses between the two sides is owned data only: ids, counts, and byte buffers that
// neither side changes once made. No pointer into the engine ever reaches the owner.
//
// The rules it keeps:
//  - Sends of one connection go out in the order they were given, each whole, as the kernel
//    takes them; every byte the kernel takes is reported (Taken), when it is taken.
//  - A failure (a reset, a closed connection, or a stream peer that took nothing for the
//    stall bound while data waited) is reported once (Failed) and drops what was queued.
//  - Received blocks are reported in order (Received); reading a connection pauses while the
//    owner has more than kEngineWindowHighBytes of it unconsumed (see Consumed), and while an
//    echo queue is above kEngineEchoHighBytes, until they fall below the low marks.
//  - Events for a connection the owner has closed are never reported.
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

using ConnId = std::uint64_t;

// Leaves bytes it makes room for as they are: a buffer a socket read fills is not cleared first.
template <class T> struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitializedAllocator<U>; };
    UninitializedAllocator() = default;
    template <class U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using EngineBuffer = std::vector<unsigned char, UninitializedAllocator<unsigned char>>;
using EngineBytes = std::shared_ptr<const EngineBuffer>;

// The bytes of a send, copied.
inline EngineBytes CopyEngineBytes(const unsigned char* data, std::size_t size) {
    return std::make_shared<const EngineBuffer>(data, data + size);
}

// Reading pauses above the high mark of bytes the owner has not consumed, and resumes below
// the low one; the owner's queue of a connection stays bounded however far it falls behind.
inline constexpr std::size_t kEngineWindowHighBytes = 8u << 20;
inline constexpr std::size_t kEngineWindowLowBytes = 2u << 20;
// An echo that cannot go whole pauses reading above this many queued bytes, until the queue
// drains below the low mark, so the peer's own sends back up as TCP intends.
inline constexpr std::size_t kEngineEchoHighBytes = 1u << 20;
inline constexpr std::size_t kEngineEchoLowBytes = 256u << 10;
// Most bytes queued for sending on one connection; a send beyond it is refused whole.
inline constexpr std::size_t kEngineSendQueueLimit = 16u << 20;
// A stream peer that takes nothing for this long while data waits fails the send.
inline constexpr int kEngineSendStallMs = 30000;
// The largest read of a stream; a read of exactly this size is followed by another.
inline constexpr std::size_t kEngineStreamBlock = 204800;

// A Connecting stream reports Connected once its connection is made or refused, and is a Stream
// from then on.
enum class EngineKind { Stream, Datagram, Listener, Connecting };

// The owner's marks on a send, handed back with what the engine reports of it.
enum EngineSendFlag : unsigned {
    kEngineSendEcho = 1u << 0,          // an echo the engine made itself
    kEngineSendReportFailure = 1u << 1, // the owner shows a failure of this send
    kEngineSendMarksTime = 1u << 2,     // the owner starts its stopwatch when it goes out
};

// A datagram's address (either family), as the system gives it.
struct EngineAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// Looks a name up into an address; false when it is not found.
using EngineResolve = std::function<bool(EngineAddress& to)>;

struct EngineEvent {
    enum class Type {
        Received, // bytes (and from, for a datagram) read at timeTicks
        Taken,    // count bytes of a send, from offset, taken by the kernel; timeTicks of the first
        Failed,   // error: the send with flags failed; what was queued is dropped
        Closed,   // error: the peer closed (0) or reset the stream; no more Received
        Arrival,  // a client arrived on a listener
        Connected, // error: a Connecting stream's connection was made (0) or failed
    };
    Type type = Type::Received;
    ConnId id = 0;
    EngineBytes bytes;
    EngineAddress from;
    std::size_t offset = 0;
    std::size_t count = 0;
    unsigned flags = 0;
    int error = 0;
    // On the performance counter (QueryPerformanceCounter).
    long long timeTicks = 0;
};

class NetEngine {
public:
    NetEngine();
    ~NetEngine(); // stops the thread, closes every handle it holds
    NetEngine(const NetEngine&) = delete;
    NetEngine& operator=(const NetEngine&) = delete;

    // The engine of the program, started on its own thread at first use, unless the program
    // said before that it turns the engine itself.
    static NetEngine& Instance();
    // For a program whose one thread runs its own loop around Turn: Instance() starts no
    // thread. Called before the first Instance().
    static void TurnedByCaller();

    // Runs the loop on a thread of its own until destruction.
    void Start();
    // One turn on the caller's thread: waits at most timeoutMs (-1: until something happens)
    // for sockets or commands, and handles them. Only when not started.
    void Turn(int timeoutMs);
    // For a caller's loop: readable when a turn has something to do, and the longest the
    // loop may wait before the next turn (at most timeoutMs; -1: no bound) so that stalled
    // sends are still looked at.
    int PollFd() const { return m_epoll; }
    int TurnWaitMs(int timeoutMs) const;

    // Commands, from the owner's thread. Add takes ownership of a non-blocking handle; echo
    // is on from its first read when asked here (a SetEcho after it may come after a read).
    ConnId Add(int fd, EngineKind kind, bool echo = false);
    // Queues a send; a datagram goes to `to`. Refused (false, nothing queued) past the limit.
    bool Send(ConnId id, EngineBytes bytes, unsigned flags, const EngineAddress* to = nullptr);
    // Queues a datagram to a name: resolve runs on a thread of its own, and the sends behind
    // it wait in order. Consecutive sends with the same key share one lookup, and fail together
    // (one Failed event, WSAHOST_NOT_FOUND) when it finds nothing or takes over timeoutMs.
    bool SendToName(ConnId id, EngineBytes bytes, unsigned flags, std::string key,
                    EngineResolve resolve, int timeoutMs);
    void SetEcho(ConnId id, bool on);
    // The owner has taken bytes of what was Received; reading may resume.
    void Consumed(ConnId id, std::size_t bytes);
    // Drops what is queued and closes the handle at once: when it returns, the handle is
    // closed (its port free again) if the engine runs on its own thread, or at the next turn.
    void Close(ConnId id);

    // Readable while events wait; TakeEvents empties it.
    int EventFd() const { return m_eventFd; }
    void TakeEvents(std::vector<EngineEvent>& out);
    // Makes EventFd readable, so that the owner looks again without an event from the engine.
    void WakeOwner();
    // Bytes of a connection queued for sending and not yet taken by the kernel (an empty send
    // counts one), as the owner sees them: added by Send, removed as Taken or Failed events
    // are taken. A Failed event's count is what it dropped, in the same measure.
    std::size_t Queued(ConnId id) const;
    // Bytes the engine has read of a connection that the owner has not yet consumed, whether
    // or not it has taken the events that carry them.
    std::size_t Unconsumed(ConnId id) const;
    // Whether the engine has read the peer's orderly close of a stream. Every byte before it
    // was published first: once Unconsumed is 0, nothing is left before the end.
    bool EndRead(ConnId id) const;

    // Test seam: the stall bound of sends from now on.
    void SetStallMsForTest(int ms);

private:
    struct Conn;
    struct Command;
    struct PendingName;

    std::uint64_t Post(Command command);
    bool Queue(ConnId id, unsigned flags, Command command);
    void Loop();
    void Handle(Command& command);
    void HandleReady(ConnId id, std::uint32_t events);
    void FinishConnect(Conn& c);
    bool ReadStream(Conn& c);
    void ReadMore();
    void ReadDatagrams(Conn& c);
    void Flush(Conn& c);
    bool AwaitName(Conn& c, long long nowTicks);
    void StartLookup(const std::shared_ptr<PendingName>& name, EngineResolve resolve);
    void Fail(Conn& c, int error, unsigned flags);
    void CheckStalls(long long nowTicks);
    void ApplyMask(Conn& c);
    void Emit(EngineEvent event);
    void EmitFailed(ConnId id, unsigned flags, std::size_t count, int error);
    void CloseConn(ConnId id);
    int WaitMs(int timeoutMs) const;

    int m_epoll = -1;
    int m_wakeFd = -1;  // owner → engine: commands wait
    int m_eventFd = -1; // engine → owner: events wait
    std::atomic<ConnId> m_nextId{1};
    std::atomic<int> m_stallMs{kEngineSendStallMs};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    mutable std::mutex m_mutex; // guards the inbox, the outbox, m_views and the sequence
    std::condition_variable m_commandsHandled;
    std::uint64_t m_postedSeq = 0;  // commands posted so far
    std::uint64_t m_handledSeq = 0; // of them, those the engine has handled
    std::vector<Command> m_inbox;
    std::vector<EngineEvent> m_outbox;
    // What the owner sees of each open connection.
    struct OwnerView {
        std::size_t queued = 0;     // see Queued
        std::size_t unconsumed = 0; // see Unconsumed
        bool ended = false;         // see EndRead
    };
    std::unordered_map<ConnId, OwnerView> m_views;

    // The engine's own state, touched only on its thread.
    std::unordered_map<ConnId, std::unique_ptr<Conn>> m_conns;
    std::vector<ConnId> m_moreToRead; // streams of this turn that gave a full block
    std::vector<Command> m_handling;
    std::vector<EngineEvent> m_events;          // made in this turn, published at its end
    std::vector<unsigned char> m_scratch;       // a datagram read
    std::shared_ptr<EngineBuffer> m_spareBlock; // the next stream read
};
