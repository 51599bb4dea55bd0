// What both pages save at exit and load at start at the edges: a control that does not convert
// when the window goes, and flags outside 0 and 1 in the file.
#include <gtest/gtest.h>
#include <string>

#include "res/resource.h"
#include "settings/Ini.h"
#include "tcp/TcpPageFixture.h"
#include "udp/UdpPageFixture.h"

namespace {

// The page's section of the settings file, by fixture.
template <class Fixture> constexpr const char* kSectionOf = nullptr;
template <> constexpr const char* kSectionOf<TcpPageTest> = kTcpSettingsSection;
template <> constexpr const char* kSectionOf<UdpPageTest> = kUdpSettingsSection;

template <class Fixture> class PageExitSaveTest : public Fixture {
protected:
    const char* Section() const { return kSectionOf<Fixture>; }

    std::int32_t Saved(const char* key) {
        std::int32_t value = -12345;
        IniReadValue("config.ini", Section(), key, &value, 4);
        return value;
    }
    // Changes a check box without any handler running, as a click that is not read yet.
    void Tick(int id) { this->Page().GetDlgItem(id)->SendMessage(BM_SETCHECK, BST_CHECKED); }
};

using Pages = ::testing::Types<TcpPageTest, UdpPageTest>;
TYPED_TEST_SUITE(PageExitSaveTest, Pages);

TYPED_TEST(PageExitSaveTest, AControlThatDoesNotConvertAtExitCostsOnlyItsOwnField) {
    // The port comes before the interval and the boxes in the exchange: all of them are saved,
    // the port keeps its last good value, and nothing is shown while the window goes.
    this->OpenPage();
    this->SetText(IDC_PORT, "80x");
    this->SetText(IDC_INTERVAL, "250");
    this->SetText(IDC_REMOTE_HOST, "peer.test");
    this->Tick(IDC_AUTOACK);
    this->Tick(IDC_NO_VIEW);
    this->ClosePage();
    EXPECT_TRUE(this->m_boxes.Texts().empty()) << this->m_boxes.Texts().front();
    EXPECT_EQ(this->Saved("m_nPort"), 2400);
    EXPECT_EQ(this->Saved("m_nSendInterval"), 250);
    EXPECT_EQ(this->Saved("m_bAutoAck"), 1);
    EXPECT_EQ(this->Saved("m_bNoView"), 1);
    char host[64] = "";
    IniReadValue("config.ini", this->Section(), "m_remoteIp", host, 0, sizeof host);
    EXPECT_STREQ(host, "peer.test");
}

TYPED_TEST(PageExitSaveTest, ABadIntervalAtExitKeepsItsLastGoodValue) {
    this->OpenPage();
    this->SetText(IDC_PORT, "6001");
    this->SetText(IDC_INTERVAL, "fast");
    this->ClosePage();
    EXPECT_TRUE(this->m_boxes.Texts().empty());
    EXPECT_EQ(this->Saved("m_nPort"), 6001);
    EXPECT_EQ(this->Saved("m_nSendInterval"), 100);
}

TYPED_TEST(PageExitSaveTest, AFlagOutsideZeroAndOneIsLoadedAsItsBoxShowsIt) {
    // What the box shows, what the page acts on and what it saves agree.
    const std::string section = this->Section();
    WriteWholeFile("config.ini", "[" + section +
                                     "]\nm_bContinuous = 2\nm_nSendInterval = 5\n"
                                     "m_bHexView = -1\nm_bAutoAck = 255\nm_bHexSend = 1\n");
    this->OpenPage();
    auto& page = this->Page();
    const struct {
        int id;
        int value;
    } flags[] = {{IDC_AUTO, page.m_bContinuous},
                 {IDC_HEX_VIEW, page.m_bHexView},
                 {IDC_AUTOACK, page.m_bAutoAck},
                 {IDC_HEX_SEND, page.m_bHexSend}};
    for (const auto& f : flags)
        EXPECT_EQ(f.value, this->Checked(f.id) ? 1 : 0) << "control " << f.id;
    EXPECT_EQ(page.m_bContinuous, 0);
    EXPECT_EQ(page.m_bHexSend, 1);
    this->ClosePage();
    EXPECT_EQ(this->Saved("m_bContinuous"), 0);
    EXPECT_EQ(this->Saved("m_bHexSend"), 1);
}

} // namespace

TEST_F(UdpPageTest, BindOnPortZeroShowsThePortTheSystemChose) {
    OpenPage();
    SetText(IDC_PORT, "0");
    Click(IDC_CONNECT);
    ASSERT_EQ(Page().m_nState, 1);
    const std::uint16_t port = PagePort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(Text(IDC_PEER), "正在监听端口：" + std::to_string(port));
}

namespace {

// 你好 and 中文测试 as a system with the GBK code page writes them, and in UTF-8.
const std::string kGbkHost = "\xC4\xE3\xBA\xC3";
const std::string kGbkText = "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4";
const std::string kUtf8Host = "\xE4\xBD\xA0\xE5\xA5\xBD";
const std::string kUtf8Text = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95";

TYPED_TEST(PageExitSaveTest, GbkTextsAreShownDecodedAndSavedBackByteForByte) {
    const std::string section = this->Section();
    const std::string file =
        "[" + section + "]\nm_remoteIp = " + kGbkHost + "\nm_sendData = " + kGbkText + "\n";
    WriteWholeFile("config.ini", file);
    this->OpenPage();
    EXPECT_EQ(this->Text(IDC_REMOTE_HOST), kUtf8Host);
    EXPECT_EQ(this->Text(IDC_SEND_DATA), kUtf8Text);
    this->ClosePage();
    const std::string saved = ReadWholeFile("config.ini");
    EXPECT_NE(saved.find("m_remoteIp = " + kGbkHost + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("m_sendData = " + kGbkText + "\n"), std::string::npos) << saved;
}

TYPED_TEST(PageExitSaveTest, AChangedGbkTextIsSavedAsUtf8) {
    const std::string section = this->Section();
    WriteWholeFile("config.ini", "[" + section + "]\nm_sendData = " + kGbkText + "\n");
    this->OpenPage();
    this->SetText(IDC_SEND_DATA, kUtf8Text + "!");
    this->ClosePage();
    const std::string saved = ReadWholeFile("config.ini");
    EXPECT_NE(saved.find("m_sendData = " + kUtf8Text + "!\n"), std::string::npos) << saved;
}

} // namespace
