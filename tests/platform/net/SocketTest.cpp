// CSocket's blocking Connect and Send on 127.0.0.1: outcomes, their bounds, and the hold that
// keeps input and notifications for after the call returns.
// System socket headers come before the platform's, which declares some of their names too.
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "Pump.h"
#include "platform/core/BlockingHold.h"
#include "platform/net/Resolver.h"
#include "platform/net/Socket.h"

namespace {

// Counts calls, not bytes. The hook is optional and runs after the count has gone up, so a hook
// that looks at receives sees its own notification included.
class CountingSocket : public CSocket {
public:
    int receives = 0;
    int connects = 0;
    std::function<void()> onReceive;

protected:
    void OnReceive(int) override {
        ++receives;
        // Calling an empty std::function throws, and most sockets here set no hook.
        if (onReceive)
            onReceive();
    }
    void OnConnect(int) override { ++connects; }
};

class SocketTest : public ::testing::Test {
protected:
    // Puts in a resolver that knows a single name, so no test depends on a real name server.
    // SIGPIPE gets its default action, which ends the process: a send that raised the signal would
    // stop the test program instead of passing unnoticed.
    void SetUp() override {
        SetResolverForTest([](const std::string& host, std::uint32_t& ipv4) {
            if (host != "peer.test")
                return false;
            // The address is handed over in network byte order.
            ipv4 = htonl(INADDR_LOOPBACK);
            return true;
        });
        previousSigpipe = std::signal(SIGPIPE, SIG_DFL);
    }
    // Resolver, timeouts and signal handler belong to the whole process, so what one test sets
    // would otherwise carry over into the next.
    void TearDown() override {
        SetResolverForTest({});
        CSocket::SetTimeoutsForTest({});
        std::signal(SIGPIPE, previousSigpipe);
    }

    void (*previousSigpipe)(int) = nullptr;
};

// A connection made by CSocket::Connect, with the accepted peer end.
struct ConnectedPair {
    // Members are destroyed in reverse order: the peer end closes first, then the socket, then the
    // listener.
    LoopbackListener listener;
    CountingSocket socket;
    UniqueFd peer;

    // With 0 the system's buffer sizes stay. The checks are EXPECT because the ASSERT macros
    // return from the function, which a constructor does not allow.
    explicit ConnectedPair(int bufferBytes = 0) {
        // The accepted socket inherits the listener's sizes, so they are set before the connection
        // is made.
        if (bufferBytes > 0)
            SetBufferSizes(listener.Fd(), bufferBytes, bufferBytes);
        EXPECT_TRUE(socket.Create());
        if (bufferBytes > 0)
            SetBufferSizes(static_cast<int>(socket.m_hSocket), bufferBytes, bufferBytes);
        // One thread can connect first and accept afterwards, because the system completes the
        // handshake for a listening socket by itself.
        EXPECT_TRUE(socket.Connect("127.0.0.1", listener.Port()));
        peer = listener.Accept();
        EXPECT_TRUE(peer.Valid());
    }
};

// Keeps a lookup waiting until the test lets it go (or a few seconds have passed).
class Gate {
public:
    void Wait() {
        std::unique_lock lock(m_mutex);
        // The predicate covers spurious wakeups and an Open that came before the Wait. The limit
        // lets the waiting thread end even if the gate is never opened.
        m_cv.wait_for(lock, std::chrono::seconds(5), [this] { return m_open; });
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so that a waiter cannot miss the change between testing the flag
        // and going to sleep.
        m_open = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Repeatable bytes: index 1 gives 131, index 2 gives 262 & 0xFF = 6, index 7 gives 918 & 0xFF =
// 150. Without the i / 7 term the sequence would repeat every 256 bytes, and a block displaced by
// that much would look right.
std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return s;
}

// Queues a press and a release at the widget's centre and returns; the click happens when the
// event loop delivers both. Qt owns posted events and deletes them, so they must come from new.
void PostClick(QWidget* target) {
    QPointF at(target->width() / 2.0, target->height() / 2.0);
    QPointF global = target->mapToGlobal(at);
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // For a release, the second button argument names what is still held down afterwards, hence
    // NoButton.
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

} // namespace

namespace {
struct BlockingConnectCase {
    const char* name;
    const char* host;
    bool listening;
    // Added to the listener's port. With port 40000 and offset 65536 the sum is 105536, whose low
    // 16 bits are 40000 again, so a port cut to 16 bits would reach the listener and the case
    // would fail.
    UINT portOffset;
    int expectedError; // 0: connected
};
} // namespace

class SocketConnect : public SocketTest,
                      public ::testing::WithParamInterface<BlockingConnectCase> {};

TEST_P(SocketConnect, WaitsForTheOutcome) {
    const BlockingConnectCase c = GetParam();
    // On the heap so that it can be closed before the connect while its port number, read first,
    // stays known: nothing listens there any more and the connection is refused.
    auto listener = std::make_unique<LoopbackListener>();
    UINT port = listener->Port() + c.portOffset;
    if (!c.listening)
        listener.reset();

    CountingSocket socket;
    ASSERT_TRUE(socket.Create());
    BOOL connected = socket.Connect(c.host, port);
    // The cases that expect 0 are listening ones, so the listener still exists for the code after
    // this block.
    if (c.expectedError != 0) {
        EXPECT_FALSE(connected);
        EXPECT_EQ(WSAGetLastError(), c.expectedError);
        return;
    }
    ASSERT_TRUE(connected) << WSAGetLastError();
    CString peer;
    UINT peerPort = 0;
    ASSERT_TRUE(socket.GetPeerName(peer, peerPort));
    // The address is expected for the named host too, since the resolver maps it to loopback.
    EXPECT_EQ(peer, "127.0.0.1");
    EXPECT_EQ(peerPort, port);

    // The connection notifies like any other; the blocking connect reports no OnConnect.
    UniqueFd accepted = listener->Accept();
    ASSERT_TRUE(SendAll(accepted.Get(), "hi"));
    EXPECT_TRUE(PumpUntil([&] { return socket.receives == 1; }));
    // Looked at after the event loop has run, so that a queued OnConnect would have had its chance
    // to arrive.
    EXPECT_EQ(socket.connects, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SocketConnect,
    ::testing::Values(BlockingConnectCase{"Dotted", "127.0.0.1", true, 0, 0},
                      BlockingConnectCase{"Name", "peer.test", true, 0, 0},
                      BlockingConnectCase{"ClosedPort", "127.0.0.1", false, 0, WSAECONNREFUSED},
                      BlockingConnectCase{"UnknownName", "nowhere.test", true, 0,
                                          WSAHOST_NOT_FOUND},
                      BlockingConnectCase{"PortAbove65535", "127.0.0.1", true, 65536, WSAEINVAL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketTest, ConnectToAPeerThatNeverAnswersGivesUpAtTheBound) {
    // Shortens the connect bound to 300 ms and leaves the send bound at its default.
    CSocket::SetTimeoutsForTest({300, SocketTimeouts::kDefaultSendStallMs});
    SilentLoopbackListener silent;
    CSocket socket;
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.Connect("127.0.0.1", silent.listener.Port()));
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

namespace {
struct HeldOrderCase {
    const char* name;
    int clickAtMs;
    int dataAtMs;
    std::vector<std::string> expected;
};
} // namespace

class SocketHeldDuringConnect : public SocketTest,
                                public ::testing::WithParamInterface<HeldOrderCase> {};

// The timers are armed before Connect and come due at 30 to 150 ms, well within its 1000 ms bound,
// so click, data and key arrive while it waits for a peer that stays silent.
TEST_P(SocketHeldDuringConnect, InputAndNotificationsComeAfterItInOrder) {
    const HeldOrderCase c = GetParam();
    CSocket::SetTimeoutsForTest({1000, SocketTimeouts::kDefaultSendStallMs});
    SilentLoopbackListener silent;
    // A second socket, already connected, shows that the hold covers notifications of sockets
    // other than the one that is connecting.
    ConnectedPair other;
    QPushButton button("Send");
    button.resize(80, 30);
    button.show();
    QLineEdit edit;
    edit.show();
    PumpPending();

    std::vector<std::string> order;
    // Gathered with |=, so one handler run under the hold is remembered whatever follows.
    bool handledDuringHold = false;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        order.push_back("click");
        handledDuringHold |= CBlockingHold::IsActive();
    });
    other.socket.onReceive = [&] {
        order.push_back("receive");
        handledDuringHold |= CBlockingHold::IsActive();
    };
    QTimer::singleShot(c.clickAtMs, &button, [&] { PostClick(&button); });
    QTimer::singleShot(c.dataAtMs, &button, [&] { SendAll(other.peer.Get(), "during"); });
    // The key is not entered in the order list; the text of the edit tells whether it was handled.
    QTimer::singleShot(150, &edit, [&] {
        QCoreApplication::postEvent(
            &edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k"));
    });

    CSocket socket;
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.Connect("127.0.0.1", silent.listener.Port()));
    // Must be checked before anything pumps events, since pumping delivers what was held.
    EXPECT_TRUE(order.empty()) << "handled while Connect waited";
    EXPECT_EQ(edit.text(), "");

    EXPECT_TRUE(PumpUntil([&] { return order.size() == 2 && edit.text() == "k"; }));
    EXPECT_EQ(order, c.expected);
    EXPECT_FALSE(handledDuringHold);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SocketHeldDuringConnect,
    ::testing::Values(HeldOrderCase{"ClickThenData", 30, 90, {"click", "receive"}},
                      // The user's input goes first, whenever it came.
                      HeldOrderCase{"DataThenClick", 90, 30, {"click", "receive"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two MiB cannot fit in buffers of about 16 KiB, so Send has to wait for the peer. The peer is
// read by a timer on the same thread, so Send can finish only if timers run during its wait.
TEST_F(SocketTest, SendDeliversEveryByteWhileThePeerDrainsDuringTheWait) {
    ConnectedPair pair(16 * 1024);
    const std::string data = Pattern(2 * 1024 * 1024);
    std::string received;
    QTimer drain;
    QObject::connect(&drain, &QTimer::timeout, [&] { received += ReadWaiting(pair.peer.Get()); });
    drain.start(2);

    EXPECT_EQ(pair.socket.Send(data.data(), static_cast<int>(data.size())),
              static_cast<int>(data.size()));
    drain.stop();
    // Bytes may still be on their way when Send returns; this reads exactly the number
    // outstanding.
    received += ReadCount(pair.peer.Get(), data.size() - received.size());
    // A plain comparison, so that a failure prints a byte count and not two MiB of binary data.
    EXPECT_TRUE(received == data) << "received " << received.size() << " bytes";
}

// Zero is a success distinct from SOCKET_ERROR, and the peer must see no data.
TEST_F(SocketTest, SendOfNothingGivesZero) {
    ConnectedPair pair;
    EXPECT_EQ(pair.socket.Send("", 0), 0);
    EXPECT_EQ(ReadWaiting(pair.peer.Get()), "");
}

TEST_F(SocketTest, SendOnAResetConnectionFailsAtOnceWithoutSigpipe) {
    ConnectedPair pair;
    CloseWithReset(pair.peer);
    // Small sends, so that the queue's bound is far off however late a loaded machine lets the
    // engine see the reset.
    const std::string data = Pattern(1024);
    int result = 0;
    // The sends are queued until the engine has seen the reset; then they fail at once.
    QDeadlineTimer deadline(5000);
    // Starts from 0 so that at least one send is made. If no error comes within five seconds the
    // loop ends and the check below fails.
    while (result != SOCKET_ERROR && !deadline.hasExpired()) {
        result = pair.socket.Send(data.data(), static_cast<int>(data.size()));
        // Lets the engine run between sends, so that it can notice the reset.
        PumpPending();
    }
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(SocketTest, NameWhoseAnswerDoesNotComeInTimeFailsAtTheBound) {
    // Shared with the resolver, because the lookup can still be waiting in the gate after Connect
    // has given up.
    auto gate = std::make_shared<Gate>();
    SetResolverForTest(
        [gate](const std::string&, std::uint32_t& ipv4) {
            gate->Wait();
            // A usable address with a listener behind it: had Connect waited for the answer it
            // would have succeeded, so the failure comes from the bound of 200 set here.
            ipv4 = htonl(INADDR_LOOPBACK);
            return true;
        },
        200);
    LoopbackListener listener;
    CSocket socket;
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.Connect("slow.test", listener.Port()));
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    // Releases the lookup now instead of leaving it to the gate's own five-second limit.
    gate->Open();
}
