// The Log menu of the whole program: where it stands, its check marks, the options kept in the
// per-user profile (never in the settings file), the log byte for byte as before with every
// option off, Save log as (Ctrl+S) and the capture, through the window system's input.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "AppFixture.h"
#include "FileDialogRecorder.h"
#include "LoopbackPeer.h"
#include "WindowSystemInput.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "res/resource.h"

namespace {

class LogMenuTest : public AppTest {
protected:
    // Looked up at each call, because a test that restarts the program gets new pages. Valid only
    // between Start and CloseAndEnd.
    CTcpPage& Tcp() { return *View()->m_pTcpPage; }
    CUdpPage& Udp() { return *View()->m_pUdpPage; }

    // Opens the Log menu with Alt+L and chooses an item by its mnemonic.
    void ChooseFromLogMenu(int qtKey, const char* letter) {
        ChooseFromMenu(Qt::Key_L, "l", qtKey, letter);
    }

    int ProfileLogEntry(const char* entry) { return ReadProfileIn(kLogOptionsSection, entry, -1); }

    // The TCP page connects to the listener; the peer of the test sends, the page sends "hi".
    std::string ClientSession(LoopbackListener& listener) {
        Tcp().SetDlgItemText(IDC_PORT, std::to_string(listener.Port()).c_str());
        ClickControl(&Tcp(), IDC_CONNECT);
        UniqueFd peer = listener.Accept();
        EXPECT_TRUE(peer.Valid());
        // The length is given because the zero byte in the middle would end a plain string after
        // "AB".
        EXPECT_TRUE(SendAll(peer.Get(), std::string("AB\0C", 4)));
        // Waiting for all four bytes before sending fixes the order of the log: received data
        // first, then sent data if it is shown.
        EXPECT_TRUE(PumpUntil([this] { return Tcp().m_nRx == 4; }));
        Tcp().SetDlgItemText(IDC_SEND_DATA, "hi");
        ClickControl(&Tcp(), IDC_SEND);
        EXPECT_EQ(ReadCount(peer.Get(), 2), "hi");
        peer.Reset();
        // Closing the peer ends the session from its side; the page must be back in state 0 so
        // that a later session can connect again.
        EXPECT_TRUE(PumpUntil([this] { return Tcp().m_nState == 0; }));
        // Log and counters in one string, so that one comparison covers both.
        return WindowText(&Tcp(), IDC_LOG).Str() + "|" + WindowText(&Tcp(), IDC_RXTX).Str();
    }

    FileDialogRecorder m_files;
};

TEST_F(LogMenuTest, TheLogMenuStandsBeforeHelpWithEveryOptionOff) {
    Start();
    QStringList titles;
    for (QAction* a : static_cast<QMainWindow*>(Frame()->m_hWnd)->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"&Send", "&Messages", "&Log", "&Help"}));
    for (UINT id : {ID_LOG_TIMESTAMPS, ID_LOG_SENT_DATA, ID_LOG_EVENTS, ID_LOG_HEX_DUMP,
                    ID_LOG_ENCODING_GBK, ID_LOG_ENCODING_LATIN1, ID_LOG_SAVE_AS, ID_LOG_CAPTURE})
        EXPECT_FALSE(IsChecked(id)) << id;
    EXPECT_TRUE(IsChecked(ID_LOG_ENCODING_UTF8));
    CloseAndEnd();
}

// Failure reasons are on at first (they show only with events on); turned off by the keyboard
// they stay off at the next start, through the profile.
TEST_F(LogMenuTest, FailureReasonsAreOnAtFirstAndTurnedOffForGood) {
    Start();
    EXPECT_TRUE(IsChecked(ID_LOG_FAILURE_REASONS));
    EXPECT_TRUE(Tcp().m_record.Options().failureReasons);
    ChooseFromLogMenu(Qt::Key_R, "r");
    EXPECT_FALSE(IsChecked(ID_LOG_FAILURE_REASONS));
    EXPECT_EQ(ProfileLogEntry("FailureReasons"), 0);
    CloseAndEnd();
    Start();
    EXPECT_FALSE(IsChecked(ID_LOG_FAILURE_REASONS));
    EXPECT_FALSE(Udp().m_record.Options().failureReasons);
    CloseAndEnd();
}

TEST_F(LogMenuTest, OptionsChosenByKeyboardAreKeptInTheProfileAndNotInTheSettingsFile) {
    Start();
    CloseAndEnd();
    const std::string untouched = ConfigFile();

    Start();
    const struct {
        int key;
        const char* letter;
        UINT id;
        const char* entry;
        int stored;
    } choices[] = {
        {Qt::Key_T, "t", ID_LOG_TIMESTAMPS, "Timestamps", 1},
        {Qt::Key_S, "s", ID_LOG_SENT_DATA, "SentData", 1},
        {Qt::Key_E, "e", ID_LOG_EVENTS, "Events", 1},
        {Qt::Key_G, "g", ID_LOG_ENCODING_GBK, "Encoding", 1},
        {Qt::Key_H, "h", ID_LOG_HEX_DUMP, "HexDump", 1},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.entry);
        ChooseFromLogMenu(c.key, c.letter);
        EXPECT_TRUE(IsChecked(c.id));
        EXPECT_EQ(ProfileLogEntry(c.entry), c.stored);
    }
    EXPECT_FALSE(IsChecked(ID_LOG_ENCODING_UTF8)) << "one encoding at a time";
    EXPECT_TRUE(Tcp().m_record.Options().timestamps && Udp().m_record.Options().events);
    // Both send boxes now count GBK bytes: 30000 Chinese characters fill one; the next is cut.
    std::string chinese;
    for (int i = 0; i < 30001; ++i)
        chinese += "中";
    for (CPropertyViewPage* page :
         {static_cast<CPropertyViewPage*>(&Tcp()), static_cast<CPropertyViewPage*>(&Udp())}) {
        page->GetDlgItem(IDC_SEND_DATA)
            ->SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(chinese.c_str()));
        EXPECT_EQ(WindowText(page, IDC_SEND_DATA).GetLength(), 90000);
        page->SetDlgItemText(IDC_SEND_DATA, "");
    }
    CloseAndEnd();
    EXPECT_EQ(ConfigFile(), untouched);

    Start();
    for (const auto& c : choices)
        EXPECT_TRUE(IsChecked(c.id)) << c.entry << " is restored";
    EXPECT_EQ(Udp().m_record.Options().encoding, TextEncoding::Gbk);
    ChooseFromLogMenu(Qt::Key_T, "t");
    EXPECT_FALSE(IsChecked(ID_LOG_TIMESTAMPS));
    EXPECT_EQ(ProfileLogEntry("Timestamps"), 0);
    CloseAndEnd();
}

TEST_F(LogMenuTest, WithEveryOptionOffTheLogCountersAndFileAreAsTheyWere) {
    // One listener serves all three sessions, so the port typed into the page, which goes into the
    // settings file, is the same in both runs.
    LoopbackListener listener;
    Start();
    const std::string before = ClientSession(listener);
    EXPECT_EQ(before, "41 42 00 43 \r\n|RX:4, TX:2");
    CloseAndEnd();
    const std::string file = ConfigFile();

    // Every option on, then off again: the same session gives the same log, counters and file.
    Start();
    const std::pair<int, const char*> toggles[] = {
        {Qt::Key_T, "t"}, {Qt::Key_S, "s"}, {Qt::Key_E, "e"}};
    for (const auto& [key, letter] : toggles)
        ChooseFromLogMenu(key, letter);
    EXPECT_NE(ClientSession(listener), before) << "the options show";
    // The lines logged with the options on must go, or the last session would be added after them
    // and could not equal the first.
    ClickControl(&Tcp(), IDC_CLEAR);
    for (const auto& [key, letter] : toggles)
        ChooseFromLogMenu(key, letter);
    EXPECT_EQ(ClientSession(listener), before);
    CloseAndEnd();
    EXPECT_EQ(ConfigFile(), file);
}

TEST_F(LogMenuTest, CtrlSWritesTheShownLogAsUtf8LinesToTheChosenFile) {
    Start();
    Tcp().m_editLog.AppendLine("41 42 ");
    // 0xFF never occurs in valid UTF-8, so the saved file holds the replacement character, EF BF
    // BD, in its place. Each line ends with a single line feed.
    Tcp().m_editLog.AppendLine("中文 \xFF");
    const std::string path = m_work.File("log.txt");
    m_files.Answer(path);
    QueueKey(Frame()->m_hWnd, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([this] { return !m_files.Prompts().empty(); }));
    EXPECT_FALSE(m_files.Prompts()[0].open);
    EXPECT_EQ(ReadWholeFile(path), "41 42 \n中文 \xEF\xBF\xBD\n");

    // The page shown is the one saved; a file that cannot be written says so.
    View()->SetActivePage(1);
    Udp().m_editLog.AppendLine("udp");
    m_files.Answer(m_work.File("no-such-dir/log.txt"));
    QueueKey(Frame()->m_hWnd, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([this] { return m_boxes.Texts().size() == 1; }));
    EXPECT_EQ(m_boxes.Texts()[0],
              "Cannot write the log to " + m_work.File("no-such-dir/log.txt") + ".");
    m_files.Answer(path);
    QueueKey(Frame()->m_hWnd, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([this] { return m_files.Prompts().size() == 3; }));
    // The same path as the first save: the old content is replaced, not added to, and the TCP log
    // is not in it.
    EXPECT_EQ(ReadWholeFile(path), "udp\n");
    CloseAndEnd();
}

TEST_F(LogMenuTest, CaptureIsChosenStoppedAndRefusedFromTheMenu) {
    Start();
    // A directory that does not exist makes the opening fail, which must give a message and leave
    // the item unchecked.
    m_files.Answer(m_work.File("no-such-dir/capture.bin"));
    ChooseFromLogMenu(Qt::Key_C, "c");
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0],
              "Cannot open " + m_work.File("no-such-dir/capture.bin") + " for the capture.");
    EXPECT_FALSE(IsChecked(ID_LOG_CAPTURE));

    // An empty answer stands for a cancelled dialog.
    m_files.Answer("");
    ChooseFromLogMenu(Qt::Key_C, "c");
    EXPECT_FALSE(IsChecked(ID_LOG_CAPTURE)) << "cancelled";

    const std::string path = m_work.File("capture.bin");
    m_files.Answer(path);
    ChooseFromLogMenu(Qt::Key_C, "c");
    EXPECT_TRUE(IsChecked(ID_LOG_CAPTURE));
    EXPECT_TRUE(Tcp().m_record.IsCapturing()) << "the page shown";
    LoopbackListener listener;
    ClientSession(listener);
    ChooseFromLogMenu(Qt::Key_C, "c");
    EXPECT_FALSE(IsChecked(ID_LOG_CAPTURE));
    // The capture holds the bytes as received, with the zero byte: neither the hex text of the log
    // nor the "hi" that the page sent.
    EXPECT_EQ(ReadWholeFile(path), std::string("AB\0C", 4));
    // Still the one message from the failed opening: cancelling and stopping say nothing.
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
    CloseAndEnd();
}

TEST_F(LogMenuTest, ACaptureIsCompleteWhenTheProgramEnds) {
    Start();
    const std::string path = m_work.File("capture.bin");
    m_files.Answer(path);
    ChooseFromLogMenu(Qt::Key_C, "c");
    LoopbackListener listener;
    ClientSession(listener);
    // The capture is still running here; ending the program has to write out and close its file.
    CloseAndEnd();
    EXPECT_EQ(ReadWholeFile(path), std::string("AB\0C", 4));
}

} // namespace
