// The Messages menu of the whole program: Save send box as... with its name box, the saved
// messages as items (the first 30), each sent on the page shown through the same path as Send
// with its own Hex flag, line end and escapes, Ctrl+1 to Ctrl+9, greyed while Send is, and Shift
// putting the text in the send box; all input through the window system's queue.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <vector>

#include "LoopbackPeer.h"
#include "MessagesFixture.h"
#include "WindowSystemInput.h"
#include "common/MessageList.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "platform/controls/Button.h"
#include "res/resource.h"

namespace {

class MessagesMenuTest : public MessagesTest {
protected:
    CTcpPage& Tcp() { return *View()->m_pTcpPage; }
    CUdpPage& Udp() { return *View()->m_pUdpPage; }

    // Chooses Save send box as... by its mnemonic; each step runs on the name box while it is
    // open, one step at each new look at it, and Enter closes it after the last.
    void SaveSendBoxAs(std::vector<std::function<void(QWidget*)>> steps) {
        std::vector<Step> onBox;
        for (auto& step : steps)
            onBox.push_back([step](CWnd* box) { step(box->m_hWnd); });
        DriveFromMessagesMenu("s", Qt::Key_S, std::move(onBox));
    }

    void Connect(LoopbackListener& listener, UniqueFd& peer) {
        Tcp().SetDlgItemText(IDC_PORT, std::to_string(listener.Port()).c_str());
        ClickControl(&Tcp(), IDC_CONNECT);
        peer = listener.Accept();
        ASSERT_TRUE(peer.Valid());
    }

    void Press(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        CWnd* box = Tcp().GetDlgItem(IDC_SEND_DATA);
        QueueKey(box->m_hWnd, key, modifiers, text);
        PumpPending();
    }
};

constexpr const char* kThree =
    "{\"name\":\"hello\",\"text\":\"hi\",\"line_end\":\"lf\"}\n"
    "{\"name\":\"frame\",\"text\":\"41 42 00\",\"hex\":true,\"line_end\":\"crlf\"}\n"
    "{\"name\":\"tab & co\",\"text\":\"a\\\\tb\",\"escapes\":true}\n";

TEST_F(MessagesMenuTest, SaveSendBoxAsKeepsTheTextWithHowItIsSentAndTheMenuShowsIt) {
    Start();
    EXPECT_EQ(Items(), (std::vector<std::pair<QString, bool>>{{"(no saved messages)", false}}));
    View()->m_sendOptions.lineEnd = LineEnd::CrLf;
    Tcp().SetDlgItemText(IDC_SEND_DATA, "  user 管理员; a=b \"q\" ");
    SaveSendBoxAs({
        [](QWidget* box) { QueueKey(box, Qt::Key_Return); }, // no name yet: refused
        [](QWidget* box) { Type(box, "login"); },
        [](QWidget* box) { QueueKey(box, Qt::Key_Return); },
    });
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"A message needs a name."}));
    ASSERT_EQ(View()->m_messages.Count(), 1u);
    const SavedMessage& saved = View()->m_messages.Messages()[0];
    EXPECT_EQ(saved.name, "login");
    EXPECT_EQ(saved.text, "  user 管理员; a=b \"q\" ") << "every byte";
    EXPECT_EQ(saved.lineEnd, LineEnd::CrLf);
    EXPECT_FALSE(saved.hex);
    EXPECT_EQ(ReadWholeFile(DefaultMessagesPath()), View()->m_messages.Stored());

    // A second one of that name is refused in the box, which stays open to mend it.
    m_boxes.Clear();
    SaveSendBoxAs({
        [](QWidget* box) { Type(box, "login"); },
        [](QWidget* box) { QueueKey(box, Qt::Key_Return); },
        [](QWidget* box) { QueueKey(box, Qt::Key_Escape); },
    });
    EXPECT_EQ(m_boxes.Texts(),
              (std::vector<std::string>{"There is a message named \"login\" already."}));
    EXPECT_EQ(View()->m_messages.Count(), 1u);
    Tcp().SetDlgItemText(IDC_SEND_DATA, "");
    CloseAndEnd();

    Start();
    OpenAndCloseMessagesMenu();
    EXPECT_EQ(Items(), (std::vector<std::pair<QString, bool>>{{"login", false}}))
        << "kept for the next start; greyed while Send is";
    CloseAndEnd();
}

// A message written to the file while the program runs (by hand, or by another instance) is
// kept by the next save, and its name is taken.
TEST_F(MessagesMenuTest, SaveSendBoxAsKeepsWhatWasWrittenToTheFileSince) {
    Start();
    WriteMessages("{\"name\":\"by hand\",\"text\":\"typed\"}\n");
    Tcp().SetDlgItemText(IDC_SEND_DATA, "status?");
    SaveSendBoxAs({
        [](QWidget* box) { Type(box, "by hand"); },
        [](QWidget* box) { QueueKey(box, Qt::Key_Return); }, // taken: refused
        [](QWidget* box) { QueueKey(box, Qt::Key_Escape); },
    });
    EXPECT_EQ(m_boxes.Texts(),
              (std::vector<std::string>{"There is a message named \"by hand\" already."}));
    SaveSendBoxAs({
        [](QWidget* box) { Type(box, "status"); },
        [](QWidget* box) { QueueKey(box, Qt::Key_Return); },
    });
    ASSERT_EQ(View()->m_messages.Count(), 2u);
    EXPECT_EQ(View()->m_messages.Messages()[0].name, "by hand");
    EXPECT_EQ(View()->m_messages.Messages()[1].name, "status");
    EXPECT_EQ(MessagesFile(), View()->m_messages.Stored());
    Tcp().SetDlgItemText(IDC_SEND_DATA, "");
    CloseAndEnd();
}

TEST_F(MessagesMenuTest, AChosenMessageGoesOutWithItsOwnHexLineEndAndEscapes) {
    WriteMessages(kThree);
    Start();
    LoopbackListener listener;
    UniqueFd peer;
    Connect(listener, peer);
    OpenAndCloseMessagesMenu();
    EXPECT_EQ(Items(), (std::vector<std::pair<QString, bool>>{
                           {"hello", true}, {"frame", true}, {"tab && co", true}}));
    Press(Qt::Key_1, Qt::ControlModifier, "1");
    EXPECT_EQ(ReadCount(peer.Get(), 3), "hi\n");
    Press(Qt::Key_2, Qt::ControlModifier, "2");
    EXPECT_EQ(ReadCount(peer.Get(), 3), std::string("AB\0", 3)) << "hex: no line end";
    // The third through the menu, chosen with the arrows and Enter.
    QueueKey(Frame()->m_hWnd, Qt::Key_M, Qt::AltModifier, "m");
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QMenu* menu = MessagesMenu();
    for (int i = 0;
         i < 8 && (menu->activeAction() == nullptr || menu->activeAction()->text() != "tab && co");
         ++i) {
        QueueKey(QApplication::activePopupWidget(), Qt::Key_Down);
        PumpPending();
    }
    ASSERT_NE(menu->activeAction(), nullptr);
    QueueKey(QApplication::activePopupWidget(), Qt::Key_Return);
    EXPECT_EQ(ReadCount(peer.Get(), 3), "a\tb");
    Reactivate();
    EXPECT_TRUE(PumpUntil([this] { return Tcp().m_nTx == 9; })) << "TX counts as for Send";
    EXPECT_FALSE(Tcp().m_bHexSend) << "the page's own flag stays";
    EXPECT_EQ(Tcp().m_core.SendChoices().lineEnd, LineEnd::None) << "and the Send menu's";
    EXPECT_FALSE(Tcp().m_core.SendChoices().escapes);
    CloseAndEnd();
}

TEST_F(MessagesMenuTest, TheUdpPageSendsTheMessageOfTheKeyAsOneDatagram) {
    WriteMessages(kThree);
    Start();
    View()->SetActivePage(1);
    PumpPending();
    UdpPeer peer;
    ClickControl(&Udp(), IDC_SEND_DIRECT);
    Udp().SetDlgItemText(IDC_REMOTE_HOST, "127.0.0.1");
    Udp().SetDlgItemText(IDC_PORT, std::to_string(peer.Port()).c_str());
    ClickControl(&Udp(), IDC_CONNECT);
    CWnd* box = Udp().GetDlgItem(IDC_SEND_DATA);
    QueueKey(box->m_hWnd, Qt::Key_1, Qt::ControlModifier, "1");
    const std::optional<Datagram> got = peer.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "hi\n");
    EXPECT_EQ(Tcp().m_nTx, 0) << "only the page shown sends";
    Udp().SetDlgItemText(IDC_REMOTE_HOST, "");
    CloseAndEnd();
}

TEST_F(MessagesMenuTest, WhileSendIsGreyedTheItemsAreAndTheKeysSendNothing) {
    WriteMessages(kThree);
    Start();
    OpenAndCloseMessagesMenu();
    for (const auto& item : Items())
        EXPECT_FALSE(item.second) << item.first.toStdString();
    Press(Qt::Key_1, Qt::ControlModifier, "1");
    EXPECT_EQ(Tcp().m_nTx, 0);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{}) << "no failure either";
    CloseAndEnd();
}

// Shift with the key puts the text in the send box instead (line breaks as escapes) and the
// message's Hex flag in Transmit Hex, on the US layout's Shift+1 too, which Qt names "!".
TEST_F(MessagesMenuTest, ShiftPutsTheMessageInTheSendBoxInsteadOfSendingIt) {
    WriteMessages("{\"name\":\"two lines\",\"text\":\"one\\r\\ntwo \\\\ three\"}\n"
                  "{\"name\":\"frame\",\"text\":\"41 42\",\"hex\":true}\n");
    Start();
    LoopbackListener listener;
    UniqueFd peer;
    Connect(listener, peer);
    Press(Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, "!");
    EXPECT_TRUE(PumpUntil([this] {
        return WindowText(&Tcp(), IDC_SEND_DATA) == "one\\r\\ntwo \\\\ three";
    })) << WindowText(&Tcp(), IDC_SEND_DATA).Str();
    Press(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier, "@");
    EXPECT_EQ(WindowText(&Tcp(), IDC_SEND_DATA), "41 42");
    EXPECT_EQ(Tcp().GetDlgItem(IDC_HEX_SEND)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(ReadWaiting(peer.Get()), "") << "nothing was sent";
    EXPECT_EQ(Tcp().m_nTx, 0);
    Tcp().SetDlgItemText(IDC_SEND_DATA, "");
    Tcp().GetDlgItem(IDC_HEX_SEND)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    CloseAndEnd();
}

// Past thirty, More... ends the items; Manage messages... is the last item, after a separator.
TEST_F(MessagesMenuTest, TheMenuShowsTheFirstThirtyWithTheKeysOfTheFirstNineThenMore) {
    std::string lines;
    for (int i = 1; i <= 35; ++i)
        lines += "{\"name\":\"m" + std::to_string(i) + "\",\"text\":\"x\"}\n";
    WriteMessages(lines);
    Start();
    const auto items = Items();
    ASSERT_EQ(items.size(), 31u);
    EXPECT_EQ(items.front().first, "m1");
    EXPECT_EQ(items[29].first, "m30");
    EXPECT_EQ(items.back(), (std::pair<QString, bool>{"M&ore...", true}))
        << "not greyed with Send: it only opens the dialog";
    for (QAction* a : MessagesMenu()->actions()) {
        if (a->text() == "m9") {
            EXPECT_EQ(a->shortcut().toString(), "Ctrl+9");
        }
        if (a->text() == "m10") {
            EXPECT_TRUE(a->shortcut().isEmpty());
        }
    }
    std::vector<QString> layout;
    for (QAction* a : MessagesMenu()->actions())
        layout.push_back(a->isSeparator() ? "-" : a->text());
    ASSERT_EQ(layout.size(), 35u);
    EXPECT_EQ(std::vector<QString>(layout.begin(), layout.begin() + 3),
              (std::vector<QString>{"&Save send box as...", "-", "m1"}));
    EXPECT_EQ(std::vector<QString>(layout.end() - 3, layout.end()),
              (std::vector<QString>{"M&ore...", "-", "Mana&ge messages..."}));
    CloseAndEnd();
}

} // namespace
