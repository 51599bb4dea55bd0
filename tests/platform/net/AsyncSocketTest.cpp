// CAsyncSocket on real sockets on 127.0.0.1: the notification rules of asynchronous Windows
// Sockets, binding rules, stream and datagram transfers, errors as Windows codes.
// System socket headers come before the platform's, which declares some of their names too.
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "Pump.h"
#include "platform/core/BlockingHold.h"
#include "platform/net/AsyncSocket.h"
#include "platform/net/Resolver.h"

namespace {

// One value for each callback whose arrival the tests count. A failed queued send has no value
// here because it is recorded in a separate list.
enum class Ev { Receive, Send, Oob, Accept, Connect, Close };

// The error is kept exactly as the callback received it. Tests expect 0 for success and a Windows
// Sockets code otherwise.
struct Notification {
    Ev event;
    int error;
};

// Turns callbacks into data: the overrides below pass through Record, so a test can pump the event
// loop until Count reaches the number it expects and then check that the number stays there.
class RecordingSocket : public CAsyncSocket {
public:
    std::vector<Notification> seen;
    // Filled by OnSendFailed without going through Record, so a failed send neither changes Count
    // nor runs react.
    std::vector<int> sendFailures;
    // Runs after recording; may close or delete the socket.
    std::function<void(RecordingSocket&, Ev)> react;

    int Count(Ev ev) const {
        int n = 0;
        for (const Notification& s : seen)
            n += s.event == ev ? 1 : 0;
        return n;
    }
    // Gives the error of the first notification of this kind. The -1 for "none came" keeps a
    // missing notification apart from one that reported success with 0.
    int ErrorOf(Ev ev) const {
        for (const Notification& s : seen) {
            if (s.event == ev)
                return s.error;
        }
        return -1;
    }

protected:
    void OnReceive(int e) override { Record(Ev::Receive, e); }
    void OnSend(int e) override { Record(Ev::Send, e); }
    void OnOutOfBandData(int e) override { Record(Ev::Oob, e); }
    void OnAccept(int e) override { Record(Ev::Accept, e); }
    void OnConnect(int e) override { Record(Ev::Connect, e); }
    void OnClose(int e) override { Record(Ev::Close, e); }
    void OnSendFailed(int e, BOOL) override { sendFailures.push_back(e); }

private:
    // The entry is stored before react runs, because react may delete this object. The call to
    // react must stay the last step: nothing here may touch a member after it returns.
    void Record(Ev ev, int e) {
        seen.push_back({ev, e});
        if (react)
            react(*this, ev);
    }
};

// Tests create sockets with port 0 and let the system choose, so the real port has to be read
// back. EXPECT is used because a gtest ASSERT cannot return from a function that yields a value;
// on failure the result is 0.
std::uint16_t BoundPort(CAsyncSocket& socket) {
    CString address;
    UINT port = 0;
    EXPECT_TRUE(socket.GetSockName(address, port));
    return static_cast<std::uint16_t>(port);
}

// Runs a real, blocking event loop for ms and counts how often it woke. A notifier that
// fires without end keeps it awake thousands of times; an idle loop wakes for its timer.
int WakeupsDuring(int ms) {
    int wakeups = 0;
    // The dispatcher of the calling thread emits awake when its wait ends, so counting that signal
    // exposes a busy loop even when no callback of the socket is run.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    auto connection =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // The dispatcher outlives this call while the lambda refers to the local counter, so the
    // connection must be gone before returning.
    QObject::disconnect(connection);
    return wakeups;
}

// Upper bound for a loop counted as idle: far above the few wakeups a timer causes, far below what
// a notifier firing without end produces in 200 or 300 ms.
constexpr int kIdleWakeups = 50;

// A listening CAsyncSocket on a free port, put into listening state the way the pages do it:
// with the free function on its handle.
void ListenOnFreePort(CAsyncSocket& server) {
    // A failed ASSERT leaves just this helper; the calling test goes on with a server that does
    // not listen.
    ASSERT_TRUE(server.Create(0, SOCK_STREAM));
    ASSERT_EQ(listen(server.m_hSocket, 5), 0);
}

// A connected pair: our socket accepted from a plain client.
struct AcceptedPair {
    RecordingSocket listener;
    RecordingSocket conn;
    UniqueFd client;

    // The client connects first and the accept waits for the notification, as a program would do
    // it. The checks are EXPECT because ASSERT cannot be used in a constructor. conn must hold no
    // handle when it is passed to Accept.
    AcceptedPair() {
        ListenOnFreePort(listener);
        client = ConnectLoopback(BoundPort(listener));
        EXPECT_TRUE(PumpUntil([&] { return listener.Count(Ev::Accept) == 1; }));
        EXPECT_TRUE(listener.Accept(conn));
    }
};

// Fixture for sends on a broken connection: with the default action in place, a SIGPIPE raised by
// a send kills the process instead of passing unnoticed.
class SigpipeIsFatal : public ::testing::Test {
protected:
    // A SIGPIPE must end the test program, so it is not masked by accident.
    void SetUp() override { previous = std::signal(SIGPIPE, SIG_DFL); }
    // Signal handling belongs to the whole process, so the earlier handler is put back for the
    // tests that follow.
    void TearDown() override { std::signal(SIGPIPE, previous); }
    void (*previous)(int) = nullptr;
};

} // namespace

TEST(AsyncSocketAccept, WaitingClientGivesOneNotificationAndTheLoopStaysIdle) {
    RecordingSocket server;
    ListenOnFreePort(server);
    UniqueFd client = ConnectLoopback(BoundPort(server));
    ASSERT_TRUE(client.Valid());
    ASSERT_TRUE(PumpUntil([&] { return server.Count(Ev::Accept) == 1; }));

    // The client is deliberately left unaccepted, so the listening descriptor stays readable. A
    // notifier still armed after its one notification would keep waking the loop here.
    EXPECT_LT(WakeupsDuring(300), kIdleWakeups);
    EXPECT_EQ(server.Count(Ev::Accept), 1);
}

TEST(AsyncSocketAccept, AcceptingReenablesTheNotificationForTheNextClient) {
    RecordingSocket server;
    ListenOnFreePort(server);
    UniqueFd first = ConnectLoopback(BoundPort(server));
    UniqueFd second = ConnectLoopback(BoundPort(server));
    // Two clients may have produced one or two notifications by now, depending on when the loop
    // saw them. The idle run below lets that settle, and later checks compare with the settled
    // count instead of a fixed number.
    ASSERT_TRUE(PumpUntil([&] { return server.Count(Ev::Accept) >= 1; }));
    EXPECT_LT(WakeupsDuring(200), kIdleWakeups);
    int beforeAccept = server.Count(Ev::Accept);

    // The second client was already waiting: accepting the first brings its notification.
    RecordingSocket conn;
    ASSERT_TRUE(server.Accept(conn));
    EXPECT_TRUE(PumpUntil([&] { return server.Count(Ev::Accept) == beforeAccept + 1; }));
    EXPECT_LT(WakeupsDuring(200), kIdleWakeups);
    EXPECT_EQ(server.Count(Ev::Accept), beforeAccept + 1);

    // The target of an accept must hold no handle.
    EXPECT_FALSE(server.Accept(conn));
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

    CString peer;
    UINT peerPort = 0;
    ASSERT_TRUE(conn.GetPeerName(peer, peerPort));
    EXPECT_EQ(peer, "127.0.0.1");
    // Both clients share one address, so the port is what shows that the accept took the client
    // that connected first.
    EXPECT_EQ(peerPort, LocalPort(first.Get()));
}

TEST(AsyncSocketAccept, ClientArrivingWhileAnotherWaitsUnacceptedBringsOneMore) {
    RecordingSocket server;
    ListenOnFreePort(server);
    UniqueFd waiting = ConnectLoopback(BoundPort(server));
    ASSERT_TRUE(PumpUntil([&] { return server.Count(Ev::Accept) == 1; }));

    // This client connects after the first notification was seen, so its arrival cannot be merged
    // with that one, and the count must go from 1 to 2 without any accept.
    UniqueFd next = ConnectLoopback(BoundPort(server));
    EXPECT_TRUE(PumpUntil([&] { return server.Count(Ev::Accept) == 2; }));
    EXPECT_LT(WakeupsDuring(200), kIdleWakeups);
    EXPECT_EQ(server.Count(Ev::Accept), 2);

    // Both are still there to be accepted, oldest first.
    RecordingSocket conn;
    ASSERT_TRUE(server.Accept(conn));
    CString peer;
    UINT peerPort = 0;
    ASSERT_TRUE(conn.GetPeerName(peer, peerPort));
    EXPECT_EQ(peerPort, LocalPort(waiting.Get()));
}

TEST(AsyncSocketAccept, AcceptedConnectionGetsOneWriteNotification) {
    AcceptedPair pair;
    // Nothing was sent or received here: being accepted is enough to report that the connection
    // can be written to.
    EXPECT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Send) == 1; }));
    EXPECT_LT(WakeupsDuring(200), kIdleWakeups);
    EXPECT_EQ(pair.conn.Count(Ev::Send), 1);
}

TEST(AsyncSocketReceive, NotificationIsNotRepeatedUntilTheProgramReads) {
    AcceptedPair pair;
    ASSERT_TRUE(SendAll(pair.client.Get(), "abc"));
    ASSERT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Receive) == 1; }));
    EXPECT_LT(WakeupsDuring(200), kIdleWakeups);
    EXPECT_EQ(pair.conn.Count(Ev::Receive), 1);

    // A partial read leaves data waiting: the next notification comes.
    char buf[8] = {};
    // Takes "a" out of "abc". The two bytes left over must bring a second notification although
    // the peer sends nothing more.
    ASSERT_EQ(pair.conn.Receive(buf, 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Receive) == 2; }));
    ASSERT_EQ(pair.conn.Receive(buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "bc");

    // Nothing waits now: the read fails at once, and no notification follows.
    EXPECT_EQ(pair.conn.Receive(buf, sizeof buf), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_LT(WakeupsDuring(200), kIdleWakeups);
    // The failed read must not bring a notification by itself, and an empty but open connection
    // must not be taken for a closed one.
    EXPECT_EQ(pair.conn.Count(Ev::Receive), 2);
    EXPECT_EQ(pair.conn.Count(Ev::Close), 0);
}

namespace {
// A way for the peer to end: an orderly close is reported with error 0, a reset with
// WSAECONNRESET.
struct PeerEnding {
    const char* name;
    bool reset;
    int expectedError;
};
} // namespace

class AsyncSocketPeerEnds : public ::testing::TestWithParam<PeerEnding> {};

TEST_P(AsyncSocketPeerEnds, IsOneCloseNotificationAfterTheDataIsRead) {
    AcceptedPair pair;
    // The 64-byte buffer holds the ten bytes of "last words", so one read empties the stream and
    // the ending is then the sole thing left to report.
    pair.conn.react = [](RecordingSocket& s, Ev ev) {
        char buf[64];
        if (ev == Ev::Receive)
            s.Receive(buf, sizeof buf);
    };
    ASSERT_TRUE(SendAll(pair.client.Get(), "last words"));
    // The data has to be read before the peer ends, or the order of data and ending would depend
    // on timing.
    ASSERT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Receive) == 1; }));
    if (GetParam().reset)
        CloseWithReset(pair.client);
    else
        pair.client.Reset();

    ASSERT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Close) == 1; }));
    EXPECT_EQ(pair.conn.ErrorOf(Ev::Close), GetParam().expectedError);
    EXPECT_LT(WakeupsDuring(200), kIdleWakeups);
    EXPECT_EQ(pair.conn.Count(Ev::Close), 1);
    // The end of a stream makes a descriptor readable too. It must be reported as a close, not as
    // a second receive.
    EXPECT_EQ(pair.conn.Count(Ev::Receive), 1);
}

// The name field becomes the suffix of the test's name, so it must be unique within the suite and
// made of letters, digits or underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Endings, AsyncSocketPeerEnds,
                         ::testing::Values(PeerEnding{"Orderly", false, 0},
                                           PeerEnding{"Reset", true, WSAECONNRESET}),
                         [](const auto& info) { return std::string(info.param.name); });

// Urgent data is not supported: the urgent byte is left out of the stream, brings no
// notification, and the stream goes on.
TEST(AsyncSocketReceive, UrgentDataIsLeftOutOfTheStream) {
    AcceptedPair pair;
    // MSG_OOB marks "!" as urgent. The read below must return the five bytes of "after", not six
    // bytes that begin with the urgent one.
    ASSERT_EQ(::send(pair.client.Get(), "!", 1, MSG_OOB), 1);
    ASSERT_TRUE(SendAll(pair.client.Get(), "after"));
    ASSERT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Receive) == 1; }));
    char buf[16] = {};
    EXPECT_EQ(pair.conn.Receive(buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "after");
    // An explicit request for urgent data is refused with an error instead of returning the byte
    // that was left out.
    EXPECT_EQ(pair.conn.Receive(buf, 1, MSG_OOB), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_LT(WakeupsDuring(200), kIdleWakeups);
    EXPECT_EQ(pair.conn.Count(Ev::Oob), 0);
}

TEST(AsyncSocketReceive, DataBeforeAnOrderlyCloseComesFirstThenTheClose) {
    AcceptedPair pair;
    ASSERT_TRUE(SendAll(pair.client.Get(), "xyz"));
    // The peer closes before the loop runs, so data and end of stream may both be waiting when the
    // socket is first looked at.
    pair.client.Reset();
    ASSERT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Receive) == 1; }));
    EXPECT_EQ(pair.conn.Count(Ev::Close), 0) << "the close overtook the data";
    char buf[16];
    // Reading the three bytes is what lets the held-back close through.
    ASSERT_EQ(pair.conn.Receive(buf, sizeof buf), 3);
    EXPECT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Close) == 1; }));
}

TEST(AsyncSocketReceive, ClosedSocketSendsNothingMore) {
    AcceptedPair pair;
    ASSERT_TRUE(SendAll(pair.client.Get(), "unread"));
    PumpUntil([&] { return pair.conn.Count(Ev::Receive) == 1; });
    pair.conn.Close();
    EXPECT_EQ(pair.conn.m_hSocket, INVALID_SOCKET);
    pair.client.Reset();
    // The count returned is not needed here; the call runs the event loop for 100 ms so that a
    // late notification would be recorded.
    WakeupsDuring(100);
    EXPECT_EQ(pair.conn.Count(Ev::Close), 0);
    pair.conn.Close(); // closing again does nothing
}

namespace {
// Names the callback in which the handler ends its socket and whether it does so with delete or
// Close.
struct HandlerEnding {
    const char* name;
    Ev on;
    bool deleteSocket; // else Close()
};
} // namespace

class AsyncSocketHandlerEnds : public ::testing::TestWithParam<HandlerEnding> {};

TEST_P(AsyncSocketHandlerEnds, ItsOwnSocketSafely) {
    RecordingSocket listener;
    ListenOnFreePort(listener);
    UniqueFd client = ConnectLoopback(BoundPort(listener));
    ASSERT_TRUE(PumpUntil([&] { return listener.Count(Ev::Accept) == 1; }));
    // Allocated on the heap because in some cases the handler deletes the socket from inside its
    // own callback.
    auto* conn = new RecordingSocket;
    ASSERT_TRUE(listener.Accept(*conn));

    const HandlerEnding ending = GetParam();
    int handled = 0;
    bool deleted = false;
    conn->react = [&](RecordingSocket& s, Ev ev) {
        // Other notifications also arrive, such as the write notification of a new connection;
        // they must not end the socket in the cases for receive and close.
        if (ev != ending.on)
            return;
        ++handled;
        if (ending.deleteSocket) {
            // The flags are set before the delete because this lambda is stored in the socket's
            // react member and is destroyed with it. After the delete, its captured references
            // must not be used.
            deleted = true;
            delete &s;
        } else {
            s.Close();
        }
    };
    // Sets off the notification the case waits for. The case for Send needs no help, as an
    // accepted connection gets its write notification unasked.
    if (ending.on == Ev::Receive) {
        ASSERT_TRUE(SendAll(client.Get(), "data"));
    }
    if (ending.on == Ev::Close)
        client.Reset();
    ASSERT_TRUE(PumpUntil([&] { return handled == 1; }));
    client.Reset();
    // Gives the ending of the peer time to arrive at a socket that is already closed or deleted;
    // handled must still be 1 afterwards.
    WakeupsDuring(100);
    EXPECT_EQ(handled, 1);
    // Ownership depends on the case: if the handler deleted the socket, conn dangles and must be
    // neither read nor deleted again.
    if (!deleted) {
        EXPECT_EQ(conn->m_hSocket, INVALID_SOCKET);
        delete conn;
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, AsyncSocketHandlerEnds,
                         ::testing::Values(HandlerEnding{"CloseInReceive", Ev::Receive, false},
                                           HandlerEnding{"DeleteInReceive", Ev::Receive, true},
                                           HandlerEnding{"DeleteInClose", Ev::Close, true},
                                           HandlerEnding{"DeleteInSend", Ev::Send, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SigpipeIsFatal, SendOnAConnectionThePeerResetFailsWithoutSigpipe) {
    AcceptedPair pair;
    CloseWithReset(pair.client);
    // Waits until the reset has been noticed on our side, so the sends below meet a connection
    // known to be broken.
    ASSERT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Close) == 1; }));
    const char data[] = "into the void";
    int result = 0;
    // Tolerates sends that are still accepted before the error shows, but gives up after 100 so
    // that a send that never fails ends in a failed check, not an endless loop.
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i)
        result = pair.conn.Send(data, sizeof data);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

// A send never waits and never fails for a full buffer: what the peer does not take yet is
// queued, goes out in order as it reads, and brings no further write notification.
TEST(AsyncSocketSend, FullBufferQueuesTheRestWithoutAnotherWriteNotification) {
    AcceptedPair pair;
    // Takes the one write notification of the new connection first, so the final count of 1 means
    // that draining the queue added none.
    ASSERT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Send) == 1; }));

    // More than the system's buffers of both ends hold while the peer reads nothing.
    constexpr int kChunk = 64 * 1024;
    std::string data(16u << 20, 'q');
    // The pattern repeats after 19 letters, which does not divide the chunk size: 65536 leaves a
    // remainder of 5, so the first chunk starts with 'a' and the second with 'f'. A lost chunk or
    // two neighbours swapped would therefore show in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 19);
    // 16 MiB is exactly 256 chunks of 64 KiB, so no send reaches past the end of data. Each must
    // report its full size even when the system takes less.
    for (std::size_t at = 0; at < data.size(); at += kChunk)
        ASSERT_EQ(pair.conn.Send(data.data() + at, kChunk), kChunk);
    // Proves that the test reached the queue; had the system's buffers taken everything, the
    // checks below would show nothing about queueing.
    EXPECT_GT(pair.conn.GetQueuedSendCount(), 0);

    std::string got;
    // The client reads inside the condition because both sides must advance in turn: reading makes
    // room, and the event loop then sends more of the queue.
    EXPECT_TRUE(PumpUntil([&] {
        got += ReadWaiting(pair.client.Get());
        return got.size() >= data.size();
    }));
    // Compared as a truth value so that a failure prints the two sizes instead of 16 MiB of text.
    EXPECT_TRUE(got == data) << got.size() << " of " << data.size();
    EXPECT_TRUE(PumpUntil([&] { return pair.conn.GetQueuedSendCount() == 0; }));
    EXPECT_EQ(pair.conn.Count(Ev::Send), 1);
}

namespace {
struct ConnectCase {
    const char* name;
    bool listening;
    int expectedError;
};
} // namespace

class AsyncSocketConnect : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(AsyncSocketConnect, ReportsTheOutcomeInOnConnect) {
    // A port that was just free: listened on, or left closed.
    auto listener = std::make_unique<LoopbackListener>();
    // Read before the listener may be destroyed below; in the closed case the port number is all
    // that remains of it.
    std::uint16_t port = listener->Port();
    if (!GetParam().listening)
        listener.reset();

    RecordingSocket socket;
    ASSERT_TRUE(socket.Create());
    BOOL immediate = socket.Connect("127.0.0.1", port);
    // A connect on the local machine may finish at once or be left pending. Both are accepted, and
    // in both the outcome must still arrive in OnConnect.
    if (!immediate) {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    ASSERT_TRUE(PumpUntil([&] { return socket.Count(Ev::Connect) == 1; }));
    EXPECT_EQ(socket.ErrorOf(Ev::Connect), GetParam().expectedError);

    // Marker values: a failed GetPeerName must leave its output arguments as they were.
    CString peer = "untouched";
    UINT peerPort = 7;
    if (GetParam().listening) {
        ASSERT_TRUE(socket.GetPeerName(peer, peerPort));
        EXPECT_EQ(peer, "127.0.0.1");
        EXPECT_EQ(peerPort, port);
        EXPECT_TRUE(PumpUntil([&] { return socket.Count(Ev::Send) == 1; }));
    } else {
        EXPECT_FALSE(socket.GetPeerName(peer, peerPort));
        EXPECT_EQ(peer, "untouched");
        EXPECT_EQ(peerPort, 7u);
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AsyncSocketConnect,
                         ::testing::Values(ConnectCase{"Listening", true, 0},
                                           ConnectCase{"ClosedPort", false, WSAECONNREFUSED}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AsyncSocketBind, StreamPortHeldOnlyByClosedConnectionsCanBeBoundAgain) {
    std::uint16_t port = 0;
    {
        // The inner block destroys the whole pair before the port is bound again, so no live
        // socket of the test holds it.
        AcceptedPair pair;
        port = BoundPort(pair.listener);
        // The accepted side closes first, so the port is left in TIME_WAIT on our side.
        pair.conn.Close();
        ReadCount(pair.client.Get(), 1);
        pair.listener.Close();
    }
    CAsyncSocket again;
    EXPECT_TRUE(again.Create(port, SOCK_STREAM)) << WSAGetLastError();
    EXPECT_EQ(listen(again.m_hSocket, 5), 0);
}

namespace {
struct BindRefusal {
    const char* name;
    int type;
    bool otherListens; // stream: the holder listens; datagram: the holder is bound
    UINT portOffset;   // added to the held port
    int expectedError;
};
} // namespace

class AsyncSocketBindRefused : public ::testing::TestWithParam<BindRefusal> {};

// Create makes a handle and binds it; when it refuses the port, m_hSocket must be INVALID_SOCKET
// and the caller has nothing to close.
TEST_P(AsyncSocketBindRefused, LeavesNoHandle) {
    const BindRefusal c = GetParam();
    CAsyncSocket holder;
    ASSERT_TRUE(holder.Create(0, c.type));
    if (c.type == SOCK_STREAM && c.otherListens) {
        ASSERT_EQ(listen(holder.m_hSocket, 5), 0);
    }
    // Added as UINT so that the offset survives: a held port 40000 gives 105536, which would
    // become 40000 again if cut to 16 bits. The error then tells a range check from a port in use.
    UINT port = BoundPort(holder) + c.portOffset;

    CAsyncSocket second;
    EXPECT_FALSE(second.Create(port, c.type));
    EXPECT_EQ(WSAGetLastError(), c.expectedError);
    EXPECT_EQ(second.m_hSocket, INVALID_SOCKET);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AsyncSocketBindRefused,
    ::testing::Values(BindRefusal{"LiveListener", SOCK_STREAM, true, 0, WSAEADDRINUSE},
                      BindRefusal{"BoundDatagramPort", SOCK_DGRAM, false, 0, WSAEADDRINUSE},
                      // Cut to 16 bits, these would be the held port.
                      BindRefusal{"StreamPortAbove65535", SOCK_STREAM, true, 65536, WSAEINVAL},
                      BindRefusal{"DatagramPortAbove65535", SOCK_DGRAM, false, 65536, WSAEINVAL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AsyncSocketBind, ConnectAndSendToRefuseAPortAbove65535) {
    LoopbackListener listener;
    CAsyncSocket stream;
    ASSERT_TRUE(stream.Create());
    // Cut to 16 bits this is the listener's own port, so without the range check the connect would
    // find a listener.
    EXPECT_FALSE(stream.Connect("127.0.0.1", listener.Port() + 65536u));
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

    UdpPeer peer;
    CAsyncSocket datagram;
    ASSERT_TRUE(datagram.Create(0, SOCK_DGRAM));
    EXPECT_EQ(datagram.SendTo("x", 1, peer.Port() + 65536u, "127.0.0.1"), SOCKET_ERROR);
    // A cut port number would have brought the datagram to this peer.
    EXPECT_FALSE(peer.Receive(100).has_value());
}

// A bound datagram socket and a plain peer. The resolver is replaced by one that knows a single
// name, so lookups give the same result without a name server.
class AsyncSocketDatagram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
        port = BoundPort(socket);
        SetResolverForTest([](const std::string& host, std::uint32_t& ipv4) {
            if (host != "peer.test")
                return false;
            // The address is handed over in network byte order, hence htonl.
            ipv4 = htonl(INADDR_LOOPBACK);
            return true;
        });
    }
    // The replacement is not tied to the fixture object, so it has to be taken away here or it
    // would reach into later tests.
    void TearDown() override { SetResolverForTest({}); }

    RecordingSocket socket;
    std::uint16_t port = 0;
    UdpPeer peer;
};

TEST_F(AsyncSocketDatagram, ReceiveFromGivesEachDatagramAndItsSender) {
    char buf[64];
    CString address = "untouched";
    UINT from = 7;
    EXPECT_EQ(socket.ReceiveFrom(buf, sizeof buf, address, from), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(address, "untouched");
    EXPECT_EQ(from, 7u);

    ASSERT_TRUE(peer.SendTo(port, "hello"));
    // Two datagrams wait, yet one notification is expected until the program reads.
    ASSERT_TRUE(peer.SendTo(port, ""));
    ASSERT_TRUE(PumpUntil([&] { return socket.Count(Ev::Receive) == 1; }));
    EXPECT_LT(WakeupsDuring(200), kIdleWakeups);
    EXPECT_EQ(socket.Count(Ev::Receive), 1);

    ASSERT_EQ(socket.ReceiveFrom(buf, sizeof buf, address, from), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(from, peer.Port());
    // Set back to a marker, since both datagrams have the same sender and an unwritten port would
    // otherwise look right.
    from = 7;
    EXPECT_EQ(socket.ReceiveFrom(buf, sizeof buf, address, from), 0) << "the empty datagram";
    EXPECT_EQ(from, peer.Port());
    // The result 0 above was an empty datagram, not the end of anything; with nothing left the
    // call fails instead.
    EXPECT_EQ(socket.ReceiveFrom(buf, sizeof buf, address, from), SOCKET_ERROR);
}

// Lets the socket's notifier fire inside a hold (so its delivery is held), then runs what
// the program does before the hold ends.
void HoldUntilNotified(int fd, const std::function<void()>& beforeTheHoldEnds) {
    // The hold covers the whole function, so the callback runs while delivery is still held.
    // WaitFd returns when data is there or after 5 seconds, and the pumping afterwards lets the
    // notifier fire inside the hold.
    CBlockingHold hold;
    CBlockingHold::WaitFd(fd, POLLIN, 5000);
    PumpPending();
    beforeTheHoldEnds();
}

TEST_F(AsyncSocketDatagram, DatagramThatCameDuringAHoldIsGivenOnceAfterIt) {
    {
        CBlockingHold hold;
        ASSERT_TRUE(peer.SendTo(port, "early"));
        QDeadlineTimer deadline(5000);
        ULONG waiting = 0;
        // Pumps until the datagram has really arrived, so that the zero count below means "held"
        // and not "not there yet". The deadline and a failing ioctlsocket both end the loop.
        while (waiting == 0 && !deadline.hasExpired() &&
               ioctlsocket(socket.m_hSocket, FIONREAD, &waiting) == 0)
            PumpPending();
        EXPECT_EQ(waiting, 5u);
        EXPECT_EQ(socket.Count(Ev::Receive), 0) << "given during the hold";
    }
    EXPECT_TRUE(PumpUntil([&] { return socket.Count(Ev::Receive) == 1; }));
    char buf[16];
    CString address;
    UINT from = 0;
    EXPECT_EQ(socket.ReceiveFrom(buf, sizeof buf, address, from), 5);
    WakeupsDuring(100);
    EXPECT_EQ(socket.Count(Ev::Receive), 1);
}

TEST_F(AsyncSocketDatagram, HeldNotificationOfASocketClosedMeanwhileIsDropped) {
    ASSERT_TRUE(peer.SendTo(port, "unread"));
    HoldUntilNotified(static_cast<int>(socket.m_hSocket), [&] { socket.Close(); });
    // The same object gets a new handle on the same port. A held notification tied just to the
    // object would now reach the new handle, for which no datagram has come.
    ASSERT_TRUE(socket.Create(port, SOCK_DGRAM)) << "the port is free again";
    WakeupsDuring(100);
    EXPECT_EQ(socket.Count(Ev::Receive), 0);
}

TEST_F(AsyncSocketDatagram, DatagramTooLargeForTheBufferFails) {
    ASSERT_TRUE(peer.SendTo(port, std::string(100, 'z')));
    ASSERT_TRUE(PumpUntil([&] { return socket.Count(Ev::Receive) == 1; }));
    char buf[10];
    CString address;
    UINT from = 0;
    // A datagram of 100 bytes does not fit into 10. The call reports an error instead of passing
    // the cut data off as a complete datagram.
    EXPECT_EQ(socket.ReceiveFrom(buf, sizeof buf, address, from), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
}

namespace {
// FailsLater means that SendTo accepts the data and OnSendFailed reports the error afterwards;
// FailsAtOnce means that SendTo itself returns the error.
enum class SendToOutcome { Delivered, FailsLater, FailsAtOnce };

struct SendToCase {
    const char* name;
    const char* host;
    SendToOutcome outcome;
};
} // namespace

class AsyncSocketSendTo : public AsyncSocketDatagram,
                          public ::testing::WithParamInterface<SendToCase> {};

// A name is looked up without waiting: the send is queued at once, and a name not found comes
// back as one send failure.
TEST_P(AsyncSocketSendTo, SendsOneDatagramToADottedAddressOrAName) {
    // The length is given because the payload starts with a zero byte, at which a plain C string
    // would end: 2 control bytes, 13 characters of text with its spaces and the final byte make
    // 16.
    const std::string payload("\x00\x01 exact bytes \xff", 16);
    const SendToOutcome outcome = GetParam().outcome;
    int result = socket.SendTo(payload.data(), static_cast<int>(payload.size()), peer.Port(),
                               GetParam().host);
    if (outcome == SendToOutcome::FailsAtOnce) {
        EXPECT_EQ(result, SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
        return;
    }
    // An unknown name also reports the full size here, as its lookup has not failed yet.
    EXPECT_EQ(result, static_cast<int>(payload.size()));
    if (outcome == SendToOutcome::Delivered) {
        std::optional<Datagram> got = peer.Receive(5000);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->bytes, payload);
        // The datagram must leave from the port the socket is bound to, so that the peer can
        // answer it.
        EXPECT_EQ(got->port, port);
        return;
    }
    EXPECT_TRUE(PumpUntil([&] { return !socket.sendFailures.empty(); }));
    EXPECT_EQ(socket.sendFailures, std::vector<int>{WSAHOST_NOT_FOUND});
    EXPECT_FALSE(peer.Receive(100).has_value());
    // The failed send must leave the queue, or it would block the ones after it.
    EXPECT_EQ(socket.GetQueuedSendCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, AsyncSocketSendTo,
    ::testing::Values(SendToCase{"Dotted", "127.0.0.1", SendToOutcome::Delivered},
                      SendToCase{"Name", "peer.test", SendToOutcome::Delivered},
                      SendToCase{"UnknownName", "nowhere.test", SendToOutcome::FailsLater},
                      SendToCase{"Empty", "", SendToOutcome::FailsAtOnce}),
    [](const auto& info) { return std::string(info.param.name); });

// A lookup that takes its time holds neither the caller nor the sends' order; the sends
// queued behind a name that is not found fail together, with one report.
TEST_F(AsyncSocketDatagram, ALookupHoldsNothingAndItsSendsKeepTheirOrder) {
    // The gate keeps lookups unfinished until the test opens it. The shared future can be copied,
    // which a lambda stored in std::function needs.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    SetResolverForTest([opened](const std::string& host, std::uint32_t& ipv4) {
        opened.wait();
        ipv4 = htonl(INADDR_LOOPBACK);
        return host == "slow.test";
    });
    QElapsedTimer timer;
    timer.start();
    for (const char* text : {"one", "two"})
        ASSERT_EQ(socket.SendTo(text, 3, peer.Port(), "slow.test"), 3);
    // A dotted address needs no lookup, but this send must still wait behind "one" and "two".
    ASSERT_EQ(socket.SendTo("three", 5, peer.Port(), "127.0.0.1"), 5);
    // Three sends to one unknown name, for which the list of failures must hold a single entry at
    // the end.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(socket.SendTo("lost", 4, peer.Port(), "gone.test"), 4);
    // A send that waited would wait for the lookup, which never ends before the gate opens.
    EXPECT_LT(timer.elapsed(), 2000) << "a send waited for its lookup";
    EXPECT_FALSE(peer.Receive(50).has_value()) << "a send overtook the lookup before it";
    gate->set_value();
    for (const char* text : {"one", "two", "three"}) {
        std::optional<Datagram> got = peer.Receive(5000);
        ASSERT_TRUE(got.has_value()) << text;
        EXPECT_EQ(got->bytes, text);
    }
    EXPECT_TRUE(PumpUntil([&] { return socket.GetQueuedSendCount() == 0; }));
    EXPECT_EQ(socket.sendFailures, std::vector<int>{WSAHOST_NOT_FOUND});
    EXPECT_FALSE(peer.Receive(50).has_value());
}

TEST_F(AsyncSocketDatagram, EmptyDatagramIsSent) {
    // The result is the number of bytes sent, so 0 is success here; failure would be SOCKET_ERROR.
    EXPECT_EQ(socket.SendTo("", 0, peer.Port(), "127.0.0.1"), 0);
    std::optional<Datagram> got = peer.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "");
}

TEST(AsyncSocketIoctl, NonBlockingSwitchAndBytesWaiting) {
    AcceptedPair pair;
    ULONG on = 1;
    EXPECT_EQ(ioctlsocket(pair.conn.m_hSocket, FIONBIO, &on), 0);
    ULONG off = 0;
    // Turning non-blocking mode off is refused: these sockets work through notifications and do
    // not offer blocking calls.
    EXPECT_EQ(ioctlsocket(pair.conn.m_hSocket, FIONBIO, &off), SOCKET_ERROR);

    ASSERT_TRUE(SendAll(pair.client.Get(), "12345"));
    ASSERT_TRUE(PumpUntil([&] { return pair.conn.Count(Ev::Receive) == 1; }));
    DWORD waiting = 0;
    EXPECT_TRUE(pair.conn.IOCtl(FIONREAD, &waiting));
    EXPECT_EQ(waiting, 5u);

    // The argument is valid, so the missing handle is what makes this call fail.
    EXPECT_EQ(ioctlsocket(INVALID_SOCKET, FIONBIO, &on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(AsyncSocketListen, FailsOnAHandleThatCannotListen) {
    EXPECT_EQ(listen(INVALID_SOCKET, 5), SOCKET_ERROR);
    CAsyncSocket datagram;
    ASSERT_TRUE(datagram.Create(0, SOCK_DGRAM));
    // The handle is open but of the datagram type, which gives a different error than having no
    // handle.
    EXPECT_EQ(listen(datagram.m_hSocket, 5), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEOPNOTSUPP);
}

TEST(AsyncSocketLifetime, OperationsWithoutAHandleFail) {
    CAsyncSocket socket;
    char buf[4];
    CString address = "untouched";
    UINT port = 7;
    EXPECT_EQ(socket.Receive(buf, sizeof buf), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(socket.Send(buf, sizeof buf), SOCKET_ERROR);
    EXPECT_FALSE(socket.Connect("127.0.0.1", 1));
    EXPECT_FALSE(socket.GetPeerName(address, port));
    EXPECT_EQ(address, "untouched");
    EXPECT_EQ(port, 7u);
    // Closing without a handle must return quietly.
    socket.Close();
}

TEST(AsyncSocketLifetime, CreateAgainAfterClose) {
    CAsyncSocket socket;
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.Create()) << "a socket that holds a handle is not created twice";
    socket.Close();
    // Close must leave the object ready for a new handle, so the refusal above lasts just as long
    // as the old one is held.
    EXPECT_TRUE(socket.Create());
}
