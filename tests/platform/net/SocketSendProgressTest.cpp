// Queued sends and a peer that reads slowly or not at all: a send never waits, any byte the peer
// takes is progress, so a steady reader never makes a send fail, however large; a peer that
// takes nothing for the bound fails the send once, and what the reports counted as taken is
// exactly what reaches the peer.
#include <sys/socket.h>

#include <string>

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "LoopbackPeer.h"
#include "PacedPeer.h"
#include "Pump.h"
#include "platform/net/Socket.h"

namespace {

std::string Pattern(std::size_t size) {
    std::string s(size, 'x');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + i % 23);
    return s;
}

// Adds up what the reports say.
class CountingSocket : public CSocket {
public:
    long long taken = 0;
    int firsts = 0;
    std::vector<int> failures;
    std::vector<bool> reported;

protected:
    void OnSent(const SentBytes& sent) override {
        taken += sent.count;
        firsts += sent.first ? 1 : 0;
    }
    void OnSendFailed(int nErrorCode, BOOL bReport) override {
        failures.push_back(nErrorCode);
        reported.push_back(bReport != FALSE);
    }
};

class SocketSendProgress : public ::testing::Test {
protected:
    void TearDown() override { CSocket::SetTimeoutsForTest({}); }

    // The socket connected to a peer of the test; a size of 0 leaves the system's own.
    UniqueFd Connect(int sendBytes, int peerReceiveBytes) {
        if (peerReceiveBytes > 0)
            SetBufferSizes(m_listener.Fd(), peerReceiveBytes, peerReceiveBytes);
        EXPECT_TRUE(m_socket.Create());
        if (sendBytes > 0)
            SetBufferSizes(static_cast<int>(m_socket.m_hSocket), sendBytes, sendBytes);
        EXPECT_TRUE(m_socket.Connect("127.0.0.1", m_listener.Port()));
        return m_listener.Accept();
    }

    LoopbackListener m_listener;
    CountingSocket m_socket;
};

struct SteadyReaderCase {
    const char* name;
    std::size_t bytes;
    int sendBytes; // 0: the system's own, grown by the system as it sees fit
    int peerReceiveBytes;
    PeerPace pace;
};

class SocketSendToASteadyReader : public SocketSendProgress,
                                  public ::testing::WithParamInterface<SteadyReaderCase> {};

// The bound is far shorter than the time the whole send takes, and than the time the peer
// needs to free a third of the send buffer: only the bytes it takes keep the send going.
TEST_P(SocketSendToASteadyReader, SucceedsWhateverItsSize) {
    const SteadyReaderCase& c = GetParam();
    CSocket::SetTimeoutsForTest({SocketTimeouts::kDefaultConnectMs, 300});
    PacedPeer peer(Connect(c.sendBytes, c.peerReceiveBytes), c.pace);
    const std::string data = Pattern(c.bytes);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(m_socket.Send(data.data(), static_cast<int>(data.size())),
              static_cast<int>(data.size()));
    // The peer takes seconds to read it all; the send only copies it into the queue.
    EXPECT_LT(timer.elapsed(), 1000) << "the send waited for the peer";
    EXPECT_TRUE(
        PumpUntil([&] { return m_socket.taken == static_cast<long long>(data.size()); }, 60000))
        << "the peer had read " << peer.Received();
    EXPECT_TRUE(m_socket.failures.empty());
    EXPECT_EQ(m_socket.firsts, 1);
    EXPECT_EQ(m_socket.GetQueuedSendCount(), 0);
    peer.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Readers, SocketSendToASteadyReader,
    ::testing::Values(
        SteadyReaderCase{"SixteenMegabytesToAReaderOf406KiloBytesPer50ms", 16u << 20, 0, 0,
                         PeerPace{406 * 1024, 50}},
        // A third of the send buffer takes this reader far longer than the bound to free.
        SteadyReaderCase{"FourMegabytesToAReaderOf64KiBPer50ms", 4u << 20, 1 << 20, 64 * 1024,
                         PeerPace{64 * 1024, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketSendProgress, APeerThatTakesNothingFailsTheSendsOnceAndTakenIsWhatItGets) {
    CSocket::SetTimeoutsForTest({SocketTimeouts::kDefaultConnectMs, 200});
    UniqueFd peer = Connect(16 * 1024, 16 * 1024);
    const std::string data = Pattern(4u << 20);
    // Two sends queued behind each other; the first is shown, the second is not.
    ASSERT_EQ(
        m_socket.SendMarked(data.data(), static_cast<int>(data.size()), kSendMarkReportFailure),
        static_cast<int>(data.size()));
    ASSERT_EQ(m_socket.SendMarked(data.data(), static_cast<int>(data.size()), 0),
              static_cast<int>(data.size()));
    EXPECT_TRUE(PumpUntil([&] { return !m_socket.failures.empty(); }));
    EXPECT_TRUE(PumpUntil([&] { return m_socket.GetQueuedSendCount() == 0; }));
    EXPECT_EQ(m_socket.failures, std::vector<int>{WSAETIMEDOUT});
    EXPECT_EQ(m_socket.reported, std::vector<bool>{true});
    EXPECT_GT(m_socket.taken, 0);
    EXPECT_LT(m_socket.taken, static_cast<long long>(data.size()));
    const auto sent = static_cast<std::size_t>(m_socket.taken);
    const std::string got = ReadCount(peer.Get(), sent);
    EXPECT_EQ(got.size(), sent);
    EXPECT_TRUE(got == data.substr(0, got.size()));
    EXPECT_EQ(ReadWaiting(peer.Get()), "") << "more reached the peer than was counted";
}

// Beyond the queue's bound a send is refused whole; what was queued before goes on.
TEST_F(SocketSendProgress, ASendBeyondTheQueueBoundIsRefusedAndNothingOfItQueued) {
    UniqueFd peer = Connect(16 * 1024, 16 * 1024);
    const std::string data = Pattern(6u << 20);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(m_socket.Send(data.data(), static_cast<int>(data.size())),
                  static_cast<int>(data.size()));
    const int queued = m_socket.GetQueuedSendCount();
    EXPECT_EQ(m_socket.Send(data.data(), static_cast<int>(data.size())), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOBUFS);
    EXPECT_LE(m_socket.GetQueuedSendCount(), queued);
    EXPECT_TRUE(m_socket.failures.empty());
}

// Closes itself from the report of its send, as a program that ends once its send is out.
class ClosingOnSentSocket : public CSocket {
public:
    int reports = 0;

protected:
    void OnSent(const SentBytes&) override {
        ++reports;
        Close();
    }
};

TEST(SocketSendReport, ASocketMayCloseItselfFromTheReportOfItsSend) {
    LoopbackListener listener;
    ClosingOnSentSocket socket;
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", listener.Port()));
    UniqueFd peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());
    ASSERT_EQ(socket.Send("ping", 4), 4);
    EXPECT_TRUE(PumpUntil([&] { return socket.reports == 1; }));
    EXPECT_EQ(ReadCount(peer.Get(), 4), "ping");
    EXPECT_EQ(socket.m_hSocket, INVALID_SOCKET);
}

} // namespace
