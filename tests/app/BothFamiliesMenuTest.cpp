// The Send menu's Both families, chosen through the window system's input: off by default, kept
// in the per-user profile, and followed by the sockets both pages make from then on (a TCP
// server then takes IPv6 clients as well, and shows them "[::1]:port").
#include <QApplication>

#include "AppFixture.h"
#include "Loopback6Peer.h"
#include "LoopbackPeer.h"
#include "WindowSystemInput.h"
#include "common/PageState.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "res/resource.h"

namespace {

class BothFamiliesMenuTest : public AppTest {
protected:
    CTcpPage& Tcp() { return *View()->m_pTcpPage; }
    CUdpPage& Udp() { return *View()->m_pUdpPage; }
    void ToggleBothFamilies() { ChooseFromMenu(Qt::Key_S, "s", Qt::Key_B, "b"); }
    int ProfileEntry() { return ReadProfileIn(kSendOptionsSection, "BothFamilies", -1); }
};

TEST_F(BothFamiliesMenuTest, IsKeptInTheProfileAndTheTcpServerTakesIpv6ClientsOnceOn) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    Start();
    EXPECT_FALSE(IsChecked(ID_SEND_BOTH_FAMILIES));
    EXPECT_FALSE(Tcp().m_core.SendChoices().bothFamilies);
    ToggleBothFamilies();
    EXPECT_TRUE(IsChecked(ID_SEND_BOTH_FAMILIES));
    EXPECT_EQ(ProfileEntry(), 1);
    EXPECT_TRUE(Tcp().m_core.SendChoices().bothFamilies);
    EXPECT_TRUE(Udp().m_core.SendChoices().bothFamilies);

    const std::uint16_t port = FreePort();
    ClickControl(&Tcp(), IDC_SERVER);
    Tcp().SetDlgItemText(IDC_PORT, std::to_string(port).c_str());
    ClickControl(&Tcp(), IDC_CONNECT);
    ASSERT_EQ(Tcp().m_nState, kTcpListening);
    UniqueFd six = ConnectLoopback6(port);
    ASSERT_TRUE(six.Valid());
    ASSERT_TRUE(PumpUntil([this] { return Tcp().m_nState == kTcpServing; }));
    EXPECT_EQ(WindowText(&Tcp(), IDC_PEER).Str(),
              "已连接：[::1]:" + std::to_string(LocalPort(six.Get())));
    six.Reset();
    ASSERT_TRUE(PumpUntil([this] { return Tcp().m_nState == kTcpListening; }));
    ClickControl(&Tcp(), IDC_CONNECT);
    ClickControl(&Tcp(), IDC_CLIENT);
    Tcp().SetDlgItemText(IDC_PORT, "2400");
    CloseAndEnd();

    Start();
    EXPECT_TRUE(IsChecked(ID_SEND_BOTH_FAMILIES)) << "restored from the profile";
    ToggleBothFamilies();
    EXPECT_FALSE(IsChecked(ID_SEND_BOTH_FAMILIES));
    EXPECT_EQ(ProfileEntry(), 0);
    CloseAndEnd();
}

} // namespace
