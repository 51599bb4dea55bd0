// A blocking send and a peer that reads slowly: any byte the peer takes is progress, so a
// steady reader never makes a send fail, however large; a send that fails part-way tells how
// much of it went out, and exactly that much reaches the peer.
#include <sys/socket.h>

#include <string>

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
    CSocket m_socket;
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
    EXPECT_EQ(m_socket.Send(data.data(), static_cast<int>(data.size())),
              static_cast<int>(data.size()))
        << "failed after the peer had read " << peer.Received();
    EXPECT_EQ(m_socket.GetLastSentCount(), static_cast<int>(data.size()));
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

TEST_F(SocketSendProgress, ASendCutOffPartWayCountsWhatWentOutAndThatIsWhatThePeerGets) {
    CSocket::SetTimeoutsForTest({SocketTimeouts::kDefaultConnectMs, 200});
    UniqueFd peer = Connect(16 * 1024, 16 * 1024);
    const std::string data = Pattern(4u << 20);
    EXPECT_EQ(m_socket.Send(data.data(), static_cast<int>(data.size())), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    const int sent = m_socket.GetLastSentCount();
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, static_cast<int>(data.size()));
    const std::string got = ReadCount(peer.Get(), static_cast<std::size_t>(sent));
    EXPECT_EQ(got.size(), static_cast<std::size_t>(sent));
    EXPECT_TRUE(got == data.substr(0, got.size()));
    EXPECT_EQ(ReadWaiting(peer.Get()), "") << "more reached the peer than was counted";
}

} // namespace
