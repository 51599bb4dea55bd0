// System socket headers come before the platform's, which declares some of their names too.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TcpPageFixture.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <iterator>

#include "platform/controls/Button.h"
#include "platform/net/Resolver.h"
#include "platform/net/Socket.h"
#include "res/resource.h"

namespace {

// Values are positional in the order of the ExpectedLooks fields, and most are bools, so a field
// added in the middle of the struct can shift every row and still compile. Each mode and state
// pair occurs once. State 4 is a client still served after listening stopped: it looks like state
// 3 except that the first button is back to "Listen" and disabled.
constexpr ExpectedLooks kExpected[] = {
    {0, 0, true, "Connect", false, true, true, true, false, ExpectedLooks::Idle},
    {0, 1, false, "Connect", true, false, false, false, true, ExpectedLooks::Connected},
    {1, 0, true, "Listen", false, false, true, true, false, ExpectedLooks::Idle},
    {1, 2, true, "Stop", false, false, false, false, false, ExpectedLooks::Listening},
    {1, 3, true, "Stop", true, false, false, false, true, ExpectedLooks::Connected},
    {1, 4, false, "Listen", true, false, false, false, true, ExpectedLooks::Connected},
};

// Large enough for several full blocks to wait on the page's socket unread.
constexpr int kPageReceiveBuffer = 4 << 20;

// The system's cap on buffer sizes does not bind root (the CI runs as root).
void SetLargeReceiveBuffer(int fd) {
    int bytes = kPageReceiveBuffer;
    // SO_RCVBUFFORCE needs a privilege and fails without it; SO_RCVBUF then takes the size as far
    // as the system's cap allows.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

} // namespace

const ExpectedLooks& ExpectedLooksFor(int mode, int state) {
    for (const ExpectedLooks& e : kExpected)
        if (e.mode == mode && e.state == state)
            return e;
    // ADD_FAILURE does not end the test and a reference must be returned, so the first row stands
    // in and the caller's comparisons may fail as well.
    ADD_FAILURE() << "no row for mode " << mode << " state " << state;
    return kExpected[0];
}

void TcpPageTest::SetUp() {
    PageTest::SetUp();
    // A SIGPIPE would end the test program: the socket layer must never raise one.
    m_previousSigpipe = std::signal(SIGPIPE, SIG_DFL);
}

void TcpPageTest::TearDown() {
    PageTest::TearDown();
    // Puts default timeouts back, so that a bound one test shortened, such as a 400 ms connect,
    // does not reach the next test.
    CSocket::SetTimeoutsForTest({});
    // Restored last, so a SIGPIPE raised during the base's teardown still ends the program.
    std::signal(SIGPIPE, m_previousSigpipe);
}

void TcpPageTest::ExpectLooks(int state, std::uint16_t peerPort) {
    const int mode = m_page->m_TcpType == 0 ? 0 : 1;
    const ExpectedLooks& e = ExpectedLooksFor(mode, state);
    SCOPED_TRACE("mode " + std::to_string(mode) + ", state " + std::to_string(state));
    EXPECT_EQ(m_page->m_nState, state);
    EXPECT_EQ(Enabled(IDC_CONNECT), e.connectEnabled);
    EXPECT_EQ(Text(IDC_CONNECT), e.connectText);
    EXPECT_EQ(Enabled(IDC_CLOSE_CONNECT), e.closeConnectEnabled);
    EXPECT_EQ(Enabled(IDC_REMOTE_HOST), e.remoteHostEnabled);
    EXPECT_EQ(Enabled(IDC_PORT), e.portEnabled);
    EXPECT_EQ(Enabled(IDC_CLIENT), e.modeEnabled);
    EXPECT_EQ(Enabled(IDC_SERVER), e.modeEnabled);
    EXPECT_EQ(Enabled(IDC_SEND), e.sendEnabled);
    switch (e.peer) {
    case ExpectedLooks::Idle:
        EXPECT_EQ(Text(IDC_PEER), "空闲状态");
        break;
    case ExpectedLooks::Listening:
        EXPECT_EQ(Text(IDC_PEER), "正在监听...");
        break;
    case ExpectedLooks::Connected:
        // peerPort defaults to 0, so a caller expecting a connected state has to pass the real
        // port or the label cannot match.
        EXPECT_EQ(Text(IDC_PEER), "已连接：127.0.0.1:" + std::to_string(peerPort));
        break;
    }
    EXPECT_EQ(Text(IDC_STATUS), "Status: " + std::to_string(state));
    // The refresh never touches these: enabled in every state.
    for (int id : {IDC_HEX_VIEW, IDC_AUTO, IDC_AUTOACK, IDC_HEX_SEND, IDC_NO_VIEW, IDC_SEND_DATA,
                   IDC_INTERVAL, IDC_LOG, IDC_CLEAR})
        EXPECT_TRUE(Enabled(id)) << id;
}

UniqueFd TcpPageTest::ConnectToPeer(LoopbackListener& listener) {
    SetText(IDC_REMOTE_HOST, "127.0.0.1");
    SetText(IDC_PORT, std::to_string(listener.Port()));
    Click(IDC_CONNECT);
    // The state is checked without pumping: connect completes against the listener's queue, before
    // Accept takes the connection from it.
    EXPECT_EQ(m_page->m_nState, 1);
    UniqueFd peer = listener.Accept();
    EXPECT_TRUE(peer.Valid());
    if (m_page->m_pDataSocket->m_hSocket != INVALID_SOCKET)
        SetLargeReceiveBuffer(static_cast<int>(m_page->m_pDataSocket->m_hSocket));
    return peer;
}

std::uint16_t TcpPageTest::StartListening() {
    Click(IDC_SERVER);
    EXPECT_EQ(m_page->m_TcpType, 1);
    // Another test program may take the free port first: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint16_t port = FreePort();
        SetText(IDC_PORT, std::to_string(port));
        // Drops the message of a failed attempt, which would otherwise count in a test's own check
        // of the boxes.
        m_boxes.Clear();
        Click(IDC_CONNECT);
        if (m_page->m_nState == 2)
            return port;
    }
    ADD_FAILURE() << "the page did not listen";
    return 0;
}

UniqueFd TcpPageTest::ClientArrives(std::uint16_t port) {
    UniqueFd client = ConnectLoopback(port);
    EXPECT_TRUE(client.Valid());
    // The system completes the client's connect by itself; the page takes the connection only once
    // events are pumped.
    EXPECT_TRUE(PumpUntil([this] { return m_page->m_nState == 3; }));
    if (m_page->m_pDataSocket->m_hSocket != INVALID_SOCKET)
        SetLargeReceiveBuffer(static_cast<int>(m_page->m_pDataSocket->m_hSocket));
    return client;
}

std::size_t TcpPageTest::WaitingOnPage() {
    // What the page can read: in the system and what the engine has read for it.
    ULONG waiting = 0;
    if (ioctlsocket(m_page->m_pDataSocket->m_hSocket, FIONREAD, &waiting) != 0)
        return 0;
    return static_cast<std::size_t>(waiting);
}

void TcpPageTest::PutWaiting(int peerFd, const std::string& bytes) {
    // Taken before the send, because the engine may read new bytes at once. With 10 waiting and 5
    // sent, the wait below is for 15.
    const std::size_t before = WaitingOnPage();
    ASSERT_TRUE(SendWithoutPumping(peerFd, bytes));
    // Waiting means read by the engine: nothing of it is left in the system's buffer.
    const int fd = static_cast<int>(m_page->m_pDataSocket->m_hSocket);
    auto inSystem = [fd] {
        int n = 0;
        // A failed query gives -1, which never passes for an empty buffer.
        return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
    };
    auto allRead = [&] { return inSystem() == 0 && WaitingOnPage() == before + bytes.size(); };
    QDeadlineTimer deadline(5000);
    while (!allRead() && !deadline.hasExpired())
        ::poll(nullptr, 0, 1);
    ASSERT_TRUE(allRead()) << WaitingOnPage() << " waiting, " << inSystem() << " in the system";
}

void TcpPageTest::Deliver(int peerFd, const std::string& bytes) {
    // RX is a 32-bit counter that wraps around.
    const auto expected =
        static_cast<std::uint32_t>(m_page->m_nRx) + static_cast<std::uint32_t>(bytes.size());
    PutWaiting(peerFd, bytes);
    EXPECT_TRUE(PumpUntil([&] { return static_cast<std::uint32_t>(m_page->m_nRx) == expected; }));
    EXPECT_EQ(static_cast<std::uint32_t>(m_page->m_nRx), expected);
}

void TcpPageTest::SetPageSendBuffer(int bytes) {
    ::setsockopt(static_cast<int>(m_page->m_pDataSocket->m_hSocket), SOL_SOCKET, SO_SNDBUF, &bytes,
                 sizeof bytes);
}

std::uint16_t TcpPageTest::PageLocalPort() {
    return LocalPort(static_cast<int>(m_page->m_pDataSocket->m_hSocket));
}

// Gives false on a send error too, not just at the deadline. MSG_DONTWAIT keeps a blocking fd from
// stalling past the deadline, and MSG_NOSIGNAL turns a closed connection into an error where
// SIGPIPE would end the program. Empty input succeeds without a send.
bool SendWithoutPumping(int fd, const std::string& bytes, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // Checked only when a send made no progress, so a transfer that keeps moving may run past
        // the deadline.
        if (deadline.hasExpired())
            return false;
        // Waits for room in slices of at most 50 ms; the result is not needed, since the next send
        // reports any error.
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, static_cast<int>(std::min<qint64>(deadline.remainingTime(), 50)));
    }
    return true;
}

std::string PatternBytes(std::size_t size) {
    std::string s(size, 'a');
    // The step of 7 shares no factor with 26, so each run of 26 holds every letter once, and i /
    // 26 shifts the next run by one: index 0 gives 'A', 1 gives 'H', 26 gives 'B'. The pattern
    // repeats after 676 bytes, so a lost or swapped piece shows up in a comparison.
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('A' + (i * 7 + i / 26) % 26);
    return s;
}

UniqueFd ConnectWithBuffers(std::uint16_t port, int bytes) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Set before connect, because TCP settles its window scaling from the receive buffer during
    // the handshake.
    SetBufferSizes(fd.Get(), bytes, bytes);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(port);
    // A refused connection comes back as an empty UniqueFd, so callers check Valid() before using
    // it.
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin) != 0)
        fd.Reset();
    return fd;
}
