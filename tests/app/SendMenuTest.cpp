// The Send menu of the whole program: where it stands, its check marks, its options kept in the
// per-user profile's [Send] section (never in the settings file) and followed by both pages,
// chosen through the window system's input.
#include <QApplication>
#include <QSettings>

#include "AppFixture.h"
#include "LoopbackPeer.h"
#include "WindowSystemInput.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "res/resource.h"

namespace {

class SendMenuTest : public AppTest {
protected:
    CTcpPage& Tcp() { return *View()->m_pTcpPage; }
    CUdpPage& Udp() { return *View()->m_pUdpPage; }

    // Opens the Send menu with Alt+S and chooses an item by its mnemonic.
    void ChooseFromSendMenu(int qtKey, const char* letter) {
        ChooseFromMenu(Qt::Key_S, "s", qtKey, letter);
    }

    int ProfileSendEntry(const char* entry) {
        return ReadProfileIn(kSendOptionsSection, entry, -1);
    }

    static constexpr UINT kLineEnds[] = {ID_SEND_LINE_END_NONE, ID_SEND_LINE_END_CR,
                                         ID_SEND_LINE_END_LF, ID_SEND_LINE_END_CRLF};
    // The one line end item that is checked.
    void ExpectLineEnd(UINT checked) {
        for (UINT id : kLineEnds)
            EXPECT_EQ(IsChecked(id), id == checked) << id;
    }
};

TEST_F(SendMenuTest, OptionsChosenByKeyboardAreKeptInTheProfileAndBothPagesFollowThem) {
    Start();
    ExpectLineEnd(ID_SEND_LINE_END_NONE);
    EXPECT_FALSE(IsChecked(ID_SEND_ESCAPES));
    EXPECT_FALSE(IsChecked(ID_SEND_AUTO_SENDS_BOX));
    EXPECT_FALSE(IsChecked(ID_SEND_ENTER_SENDS));
    CloseAndEnd();
    const std::string untouched = ConfigFile();

    Start();
    const struct {
        int key;
        const char* letter;
        UINT lineEnd;
        int stored;
    } ends[] = {
        {Qt::Key_C, "c", ID_SEND_LINE_END_CR, 1},
        {Qt::Key_L, "l", ID_SEND_LINE_END_LF, 2},
        {Qt::Key_N, "n", ID_SEND_LINE_END_NONE, 0},
        {Qt::Key_F, "f", ID_SEND_LINE_END_CRLF, 3},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.letter);
        ChooseFromSendMenu(e.key, e.letter);
        ExpectLineEnd(e.lineEnd);
        EXPECT_EQ(ProfileSendEntry("LineEnd"), e.stored);
    }
    ChooseFromSendMenu(Qt::Key_E, "e");
    EXPECT_TRUE(IsChecked(ID_SEND_ESCAPES));
    EXPECT_EQ(ProfileSendEntry("Escapes"), 1);
    ChooseFromSendMenu(Qt::Key_A, "a");
    EXPECT_TRUE(IsChecked(ID_SEND_AUTO_SENDS_BOX));
    EXPECT_EQ(ProfileSendEntry("AutoSendsBox"), 1);
    for (CPageCore* core : {&Tcp().m_core, &Udp().m_core}) {
        EXPECT_EQ(core->SendChoices().lineEnd, LineEnd::CrLf);
        EXPECT_TRUE(core->SendChoices().escapes);
        EXPECT_TRUE(core->SendChoices().autoSendsBox);
    }

    // The TCP page's Send carries them.
    LoopbackListener listener;
    Tcp().SetDlgItemText(IDC_PORT, std::to_string(listener.Port()).c_str());
    ClickControl(&Tcp(), IDC_CONNECT);
    UniqueFd peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());
    Tcp().SetDlgItemText(IDC_SEND_DATA, R"(AT\x21)");
    ClickControl(&Tcp(), IDC_SEND);
    EXPECT_EQ(ReadCount(peer.Get(), 5), "AT!\r\n");
    // The page's own fields as they were, so that the file can only differ by the menu.
    Tcp().SetDlgItemText(IDC_PORT, "2400");
    Tcp().SetDlgItemText(IDC_SEND_DATA, "");
    CloseAndEnd();
    EXPECT_EQ(ConfigFile(), untouched) << "nothing of the Send menu goes to config.ini";

    Start();
    ExpectLineEnd(ID_SEND_LINE_END_CRLF);
    EXPECT_TRUE(IsChecked(ID_SEND_ESCAPES)) << "restored from the profile";
    EXPECT_TRUE(IsChecked(ID_SEND_AUTO_SENDS_BOX));
    ChooseFromSendMenu(Qt::Key_E, "e");
    EXPECT_FALSE(IsChecked(ID_SEND_ESCAPES));
    EXPECT_EQ(ProfileSendEntry("Escapes"), 0);
    CloseAndEnd();
}

// The texts Send sent are kept per user and per page: after a restart, Up in the TCP page's
// send box recalls the TCP page's, and the UDP page has none of them.
TEST_F(SendMenuTest, TheTextsSentAreRecalledAfterARestartOnTheirOwnPage) {
    Start();
    ChooseFromSendMenu(Qt::Key_S, "s");
    EXPECT_TRUE(IsChecked(ID_SEND_ENTER_SENDS));
    EXPECT_EQ(ProfileSendEntry("EnterSends"), 1);
    LoopbackListener listener;
    Tcp().SetDlgItemText(IDC_PORT, std::to_string(listener.Port()).c_str());
    ClickControl(&Tcp(), IDC_CONNECT);
    UniqueFd peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());
    const std::string tooLong(4097, 'x');
    for (const std::string& text : {std::string("first"), std::string("second"), tooLong}) {
        Tcp().SetDlgItemText(IDC_SEND_DATA, text.c_str());
        ClickControl(&Tcp(), IDC_SEND);
    }
    EXPECT_EQ(ReadCount(peer.Get(), 11 + tooLong.size()).size(), 11 + tooLong.size());
    Tcp().SetDlgItemText(IDC_SEND_DATA, "");
    CloseAndEnd();

    Start();
    EXPECT_TRUE(IsChecked(ID_SEND_ENTER_SENDS));
    CWnd* box = Tcp().GetDlgItem(IDC_SEND_DATA);
    box->SetFocus();
    ASSERT_TRUE(PumpUntil([box] { return QApplication::focusWidget() == box->m_hWnd; }));
    QueueKey(box->m_hWnd, Qt::Key_Up);
    EXPECT_TRUE(PumpUntil([this] { return WindowText(&Tcp(), IDC_SEND_DATA) == "second"; }))
        << "4 KiB and more is not kept: " << WindowText(&Tcp(), IDC_SEND_DATA).GetLength();
    QueueKey(box->m_hWnd, Qt::Key_Up);
    EXPECT_TRUE(PumpUntil([this] { return WindowText(&Tcp(), IDC_SEND_DATA) == "first"; }));
    EXPECT_TRUE(Udp().m_core.History().Texts().empty()) << "the UDP page keeps its own";
    Tcp().SetDlgItemText(IDC_SEND_DATA, "");
    CloseAndEnd();
}

TEST_F(SendMenuTest, ALineEndTheProfileDoesNotNameIsNone) {
    {
        QSettings profile(QSettings::NativeFormat, QSettings::UserScope, kProfileRegistryKey,
                          "tarvex");
        profile.setValue(QString(kSendOptionsSection) + "/LineEnd", 9);
        profile.sync();
    }
    Start();
    ExpectLineEnd(ID_SEND_LINE_END_NONE);
    EXPECT_EQ(Tcp().m_core.SendChoices().lineEnd, LineEnd::None);
    CloseAndEnd();
}

} // namespace
