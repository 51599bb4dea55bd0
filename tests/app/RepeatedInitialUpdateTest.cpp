// Ctrl+N (and Ctrl+O) give every page a new initial update while the program runs: whatever
// the first made must not stay open or be lost.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "AppFixture.h"
#include "LoopbackPeer.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "res/resource.h"

namespace {

// Binds a UDP socket of the test to the port on all addresses, as the page binds; 0 if that fails.
UniqueFd BindUdp(std::uint16_t port) {
    UniqueFd fd(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        fd.Reset();
    return fd;
}

// A UDP port that nothing holds now.
std::uint16_t FreeUdpPort() {
    return LocalPort(BindUdp(0).Get());
}

bool PortIsFree(std::uint16_t port) {
    return BindUdp(port).Valid();
}

// True once the peer has seen the connection end (data before the end is read and dropped).
bool PeerSeesTheEnd(int fd) {
    return PumpUntil(
        [fd] {
            char buffer[4096];
            return recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) == 0;
        },
        5000);
}

TEST_F(AppTest, ANewDocumentDropsTheConnectionAndLeavesNothingOpen) {
    Start();
    CTcpPage* tcp = View()->m_pTcpPage.get();
    {
        LoopbackListener listener;
        TypeIntoControl(tcp, IDC_PORT, QString::number(listener.Port()));
        TypeIntoControl(tcp, IDC_SEND_DATA, "ping");
        TypeIntoControl(tcp, IDC_INTERVAL, "20");
        ClickControl(tcp, IDC_CONNECT);
        UniqueFd peer = listener.Accept();
        ASSERT_TRUE(peer.Valid());
        ASSERT_TRUE(PumpUntil([tcp] { return tcp->m_nState == 1; }, 5000));
        ClickControl(tcp, IDC_AUTO); // automatic sending on its timer
        EXPECT_EQ(ReadCount(peer.Get(), 4), "ping");

        tcp->GetDlgItem(IDC_SEND_DATA)->SetFocus();
        PressKey(Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(tcp->m_nState, 0) << "the page starts again as at start-up";
        EXPECT_TRUE(PeerSeesTheEnd(peer.Get())) << "the connection of the first is closed";
        EXPECT_EQ(WindowText(tcp, IDC_SEND_DATA), "ping") << "what the user typed is kept";
    }
    EXPECT_TRUE(tcp->m_pDataSocket == nullptr || tcp->m_pDataSocket->m_hSocket == INVALID_SOCKET)
        << "no socket of the first is left open";
    CloseAndEnd();
}

TEST_F(AppTest, ANewDocumentUnbindsTheUdpPort) {
    Start();
    ASSERT_TRUE(View()->SetActivePage(1));
    CUdpPage* udp = View()->m_pUdpPage.get();
    const std::uint16_t port = FreeUdpPort();
    TypeIntoControl(udp, IDC_PORT, QString::number(port));
    ClickControl(udp, IDC_CONNECT); // binds the port
    ASSERT_TRUE(PumpUntil([udp] { return udp->m_nState == 1; }, 5000));
    udp->GetDlgItem(IDC_SEND_DATA)->SetFocus();
    PressKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(udp->m_nState, 0);
    EXPECT_TRUE(PortIsFree(port)) << "the bound socket is closed";
    ClickControl(udp, IDC_CONNECT);
    EXPECT_TRUE(PumpUntil([udp] { return udp->m_nState == 1; }, 5000)) << "the port is free again";
    CloseAndEnd();
}

} // namespace
