// The UDP page's eleven settings: loaded in its initial update, saved when its window goes.
#include "UdpPageFixture.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "res/resource.h"

namespace {

// The order is part of what is checked: the list is compared as a whole with the keys as they
// stand in the file.
const std::vector<std::string> kKeysInOrder = {
    "m_nUdpType", "m_nPort",    "m_bHexView", "m_bAutoClear", "m_bContinuous", "m_nSendInterval",
    "m_bAutoAck", "m_bHexSend", "m_bNoView",  "m_remoteIp",   "m_sendData"};

// Replaces config.ini in the current directory. It has to run before OpenPage, since the page
// loads its settings in the initial update.
void WriteFile(const std::string& text) {
    std::ofstream out("config.ini", std::ios::binary);
    out << text;
}

// The keys of a section, in file order.
std::vector<std::string> KeysOf(const std::string& section) {
    // A file that cannot be opened gives an empty list, which then fails the comparison with the
    // expected keys.
    std::ifstream in("config.ini");
    std::vector<std::string> keys;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // getline leaves the CR of a CR LF line in place, and with it "[UdpSettings]" would not be
        // recognised.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Each section header decides anew, so the keys of a later section are not counted.
            inside = line == "[" + section + "]";
            continue;
        }
        // The first " = " ends the key, so a value may hold the same characters.
        const std::size_t equals = line.find(" = ");
        if (inside && equals != std::string::npos)
            keys.push_back(line.substr(0, equals));
    }
    return keys;
}

} // namespace

// The peer is made before the file is written because its port is one of the stored values.
TEST_F(UdpPageTest, LoadsEveryKeyAndStartsAutomaticSendingWhenStoredOn) {
    UdpPeer peer;
    WriteFile("[UdpSettings]\n"
              "m_nUdpType = 1\n"
              "m_nPort = " +
              std::to_string(peer.Port()) +
              "\n"
              "m_bHexView = 0\n"
              "m_bAutoClear = 0\n"
              "m_bContinuous = 1\n"
              "m_nSendInterval = 5\n"
              "m_bAutoAck = 1\n"
              "m_bHexSend = 1\n"
              "m_bNoView = 1\n"
              "m_remoteIp = peer.test\n"
              "m_sendData = 41 42\n");
    OpenPage();
    EXPECT_TRUE(Checked(IDC_SEND_DIRECT));
    EXPECT_EQ(Text(IDC_PORT), std::to_string(peer.Port()));
    EXPECT_FALSE(Checked(IDC_HEX_VIEW));
    // This box belongs to m_bAutoClear, which the file sets to 0.
    EXPECT_FALSE(Checked(IDC_TO_FILE));
    EXPECT_TRUE(Checked(IDC_AUTO));
    EXPECT_EQ(Text(IDC_INTERVAL), "5");
    EXPECT_TRUE(Checked(IDC_AUTOACK));
    EXPECT_TRUE(Checked(IDC_HEX_SEND));
    EXPECT_TRUE(Checked(IDC_NO_VIEW));
    EXPECT_EQ(Text(IDC_REMOTE_HOST), "peer.test");
    EXPECT_EQ(Text(IDC_SEND_DATA), "41 42");
    // Automatic sending stored as on does not open a socket: the page is still in state 0 until
    // Start.
    ExpectLooks(0);
    // The timer runs from the initial update and sends as soon as the state allows.
    Click(IDC_CONNECT);
    ASSERT_EQ(Page().m_nState, 2);
    // Nobody clicks Send here, so both datagrams come from the timer. Their bytes are "AB" because
    // the stored hex option turns "41 42" into two bytes.
    for (int i = 0; i < 2; ++i) {
        auto datagram = peer.Receive();
        ASSERT_TRUE(datagram);
        EXPECT_EQ(datagram->bytes, "AB");
    }
}

TEST_F(UdpPageTest, SavesTheElevenKeysInOrderWhateverTheState) {
    OpenPage();
    UdpPeer peer;
    StartSendDirect(peer.Port());
    // The settings are written when the window goes, so the file is read only after this.
    ClosePage();
    EXPECT_EQ(KeysOf("UdpSettings"), kKeysInOrder);
}

// What is typed comes back exactly on the next start.
struct RoundTrip {
    const char* name;
    std::string remoteHost;
    std::string sendData;
};

class UdpSettingsRoundTripTest : public UdpPageTest,
                                 public ::testing::WithParamInterface<RoundTrip> {};

// The first page saves and a second one loads, so a value passes only if writing and reading agree
// on it.
TEST_P(UdpSettingsRoundTripTest, SavedFieldsComeBackAsTheyWere) {
    const RoundTrip& c = GetParam();
    OpenPage();
    Click(IDC_SEND_DIRECT);
    SetText(IDC_PORT, "65000");
    SetText(IDC_INTERVAL, "250");
    SetText(IDC_REMOTE_HOST, c.remoteHost);
    SetText(IDC_SEND_DATA, c.sendData);
    SetCheck(IDC_HEX_VIEW, false);
    SetCheck(IDC_AUTOACK, true);
    SetCheck(IDC_HEX_SEND, true);
    SetCheck(IDC_NO_VIEW, true);
    Page().m_bAutoClear = FALSE; // its box is hidden; the field is kept all the same
    // Copies the fields into the controls, so the hidden box agrees with m_bAutoClear and a later
    // read of the controls does not bring the old value back.
    Page().UpdateData(FALSE);
    ClosePage();

    // The first page object is dropped, so the values below can only come from the file.
    m_page.reset();
    OpenPage();
    EXPECT_EQ(Page().m_nUdpType, 1);
    EXPECT_EQ(Page().m_nPort, 65000u);
    EXPECT_EQ(Page().m_nSendInterval, 250);
    EXPECT_EQ(Page().m_bHexView, FALSE);
    EXPECT_EQ(Page().m_bAutoClear, FALSE);
    // The test never switches automatic sending on, so it must come back off.
    EXPECT_EQ(Page().m_bContinuous, FALSE);
    EXPECT_EQ(Page().m_bAutoAck, TRUE);
    EXPECT_EQ(Page().m_bHexSend, TRUE);
    EXPECT_EQ(Page().m_bNoView, TRUE);
    EXPECT_EQ(Text(IDC_REMOTE_HOST), c.remoteHost);
    EXPECT_EQ(Text(IDC_SEND_DATA), c.sendData);
}

// These are values a settings file can easily spoil: blanks at the ends, a leading quote,
// semicolons, percent signs, empty text and characters outside ASCII.
INSTANTIATE_TEST_SUITE_P(Cases, UdpSettingsRoundTripTest,
                         ::testing::Values(RoundTrip{"Plain", "127.0.0.1", "hello"},
                                           RoundTrip{"Empty", "", ""},
                                           RoundTrip{"Semicolons", "peer.test", "a;b;c"},
                                           RoundTrip{"Blanks", " 127.0.0.1 ", "  two blanks  "},
                                           RoundTrip{"LeadingQuote", "peer.test", "\"quoted\""},
                                           RoundTrip{"Percent", "peer.test", "100% %d %s"},
                                           RoundTrip{"Cjk", "peer.test", "中文"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdpPageTest, ANewDocumentKeepsWhatIsOnScreenAndClosesTheSocket) {
    WriteWholeFile("config.ini", "[UdpSettings]\nm_nPort = 1111\nm_sendData = from file\n");
    OpenPage();
    ASSERT_EQ(Page().m_nPort, 1111u);
    // Start now uses a free port in place of the 1111 from the file, so the two can be told apart
    // below.
    const std::uint16_t port = StartBind();
    SetText(IDC_SEND_DATA, "typed since start");
    // The second initial update runs on the same page with the socket open. It must close the
    // socket but not load the file again, or "from file" would replace the typed text.
    Page().OnInitialUpdate(); // what Ctrl+N and Ctrl+O do
    EXPECT_EQ(Page().m_nState, 0);
    EXPECT_EQ(Page().m_nPort, port) << "the port on screen, not the one in the file";
    EXPECT_EQ(Text(IDC_SEND_DATA), "typed since start");
    // The bind succeeds only if the first socket has let the port go; otherwise the page would not
    // reach state 1.
    Click(IDC_CONNECT); // Start binds the same port again: nothing of the first holds it
    EXPECT_EQ(Page().m_nState, 1);
    EXPECT_TRUE(m_boxes.Texts().empty()) << "the first socket is still open";
}
