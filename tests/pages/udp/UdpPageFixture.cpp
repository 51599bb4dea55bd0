// System socket headers come before the platform's, which declares some of their names too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "UdpPageFixture.h"

#include "platform/controls/Button.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/net/Resolver.h"
#include "res/resource.h"

namespace udptest {

// Supplies the ports, payloads and page steps that the UDP tests are built from. StartBind and
// StartSendDirect bring the page to state 1 or 2, Deliver and SendText move data in and out, and
// ExpectLooks compares the controls with a table row for the state. FreeUdpPort binds to port 0 so
// that the system picks a number, and returns 0 if the bind fails. The number is not reserved for
// the caller, so another socket could take it before the page does.
std::uint16_t FreeUdpPort() {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin) != 0)
        return 0;
    return LocalPort(fd.Get());
}

// Repeats a to z, so lost or shifted bytes show by position: a size of 28 gives the alphabet
// followed by "ab".
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

bool Readable(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    // A timeout of 0 makes poll answer at once. An event without POLLIN, such as an error alone,
    // counts as not readable.
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0;
}

} // namespace udptest

namespace {

struct ExpectedLooks {
    int state;
    bool startEnabled;
    bool stopEnabled;
    // When true, the host box is enabled only in send-direct mode; when false, it is disabled in
    // both modes.
    bool hostFollowsMode;
    bool portEnabled;
    bool modeEnabled;
    bool sendEnabled;
};

constexpr ExpectedLooks kExpected[] = {
    {0, true, false, true, true, true, false},
    {1, false, true, false, false, false, false},
    {2, false, true, false, false, false, true},
};

} // namespace

void UdpPageTest::TearDown() {
    PageTest::TearDown();
    // Clears a counter source that a test may have set, so that it does not carry over into the
    // next test.
    SetPerformanceCounterSourceForTest(nullptr, 0);
}

void UdpPageTest::ExpectLooks(int state) {
    SCOPED_TRACE("state " + std::to_string(state));
    const ExpectedLooks* e = nullptr;
    for (const ExpectedLooks& row : kExpected)
        if (row.state == state)
            e = &row;
    // Stops before the null row is used when the state is not in the table. It leaves only this
    // helper; the calling test goes on.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(m_page->m_nState, state);
    EXPECT_EQ(Enabled(IDC_CONNECT), e->startEnabled);
    EXPECT_EQ(Enabled(IDC_CLOSE_CONNECT), e->stopEnabled);
    // In state 0 this gives false for m_nUdpType 0 and true for 1; in states 1 and 2 it is false
    // for both.
    EXPECT_EQ(Enabled(IDC_REMOTE_HOST), e->hostFollowsMode && m_page->m_nUdpType != 0);
    EXPECT_EQ(Enabled(IDC_PORT), e->portEnabled);
    EXPECT_EQ(Enabled(IDC_BIND), e->modeEnabled);
    EXPECT_EQ(Enabled(IDC_SEND_DIRECT), e->modeEnabled);
    EXPECT_EQ(Enabled(IDC_SEND), e->sendEnabled);
    switch (state) {
    case 0:
        EXPECT_EQ(Text(IDC_PEER), "空闲状态");
        break;
    case 1:
        EXPECT_EQ(Text(IDC_PEER), "正在监听端口：" + std::to_string(m_page->m_nPort));
        break;
    default:
        EXPECT_EQ(Text(IDC_PEER), std::string("已连接：") + static_cast<LPCTSTR>(m_page->m_peerIp) +
                                      ":" + std::to_string(m_page->m_nPeerPort));
        break;
    }
    EXPECT_EQ(Text(IDC_STATUS), "Status: " + std::to_string(state));
    // The refresh never touches these: enabled in every state.
    for (int id : {IDC_HEX_VIEW, IDC_AUTO, IDC_AUTOACK, IDC_HEX_SEND, IDC_NO_VIEW, IDC_SEND_DATA,
                   IDC_INTERVAL, IDC_LOG, IDC_CLEAR})
        EXPECT_TRUE(Enabled(id)) << id;
}

std::uint16_t UdpPageTest::StartBind() {
    const std::uint16_t port = udptest::FreeUdpPort();
    Click(IDC_BIND);
    SetText(IDC_PORT, std::to_string(port));
    Click(IDC_CONNECT);
    EXPECT_EQ(m_page->m_nState, 1);
    return port;
}

void UdpPageTest::StartSendDirect(std::uint16_t port) {
    Click(IDC_SEND_DIRECT);
    // Set after the mode click, which is what enables the host box.
    SetText(IDC_REMOTE_HOST, "127.0.0.1");
    SetText(IDC_PORT, std::to_string(port));
    Click(IDC_CONNECT);
    EXPECT_EQ(m_page->m_nState, 2);
}

std::uint16_t UdpPageTest::PagePort() {
    CString address;
    UINT port = 0;
    EXPECT_TRUE(m_page->m_pSocket->GetSockName(address, port));
    return static_cast<std::uint16_t>(port);
}

bool UdpPageTest::PageHasWaiting() {
    // An invalid handle must not reach poll as a descriptor; a closed socket simply has nothing
    // waiting.
    if (m_page->m_pSocket->m_hSocket == INVALID_SOCKET)
        return false;
    return udptest::Readable(static_cast<int>(m_page->m_pSocket->m_hSocket));
}

void UdpPageTest::Deliver(UdpPeer& peer, const std::string& bytes, std::function<bool()> done) {
    if (!done) {
        // The total is worked out before sending: with m_nRx at 10 and 5 bytes to come, it waits
        // for 15. The lambda copies rx, which is gone once this block ends.
        const int rx = m_page->m_nRx + static_cast<int>(bytes.size());
        done = [this, rx] { return m_page->m_nRx == rx; };
    }
    ASSERT_TRUE(peer.SendTo(PagePort(), bytes));
    // Both conditions are needed: an empty queue shows that the page has read the datagram, done()
    // that it has dealt with it.
    ASSERT_TRUE(PumpUntil([&] { return !PageHasWaiting() && done(); }));
}

void UdpPageTest::SendText(const std::string& text) {
    SetText(IDC_SEND_DATA, text);
    // Needs state 2, the only one in which Send is enabled.
    Click(IDC_SEND);
}
