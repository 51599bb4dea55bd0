// The numbers the pages show and read under a user's locale whose decimal mark is a comma. The
// program is run once more by ctest under de_DE.UTF-8 (made in the build tree when the system
// lacks it); outside that run these tests are skipped.
#include <clocale>
#include <cstdlib>
#include <regex>
#include <string>

#include "res/resource.h"
#include "settings/Ini.h"
#include "tcp/TcpPageFixture.h"
#include "udp/UdpPageFixture.h"

namespace {

// Skips the test outside the run under the user's locale; fails it when that run could not
// get the locale, since it would then prove nothing.
void RequireUserLocale() {
    const char* wanted = std::getenv("TARVEX_TEST_LOCALE");
    if (wanted == nullptr)
        GTEST_SKIP() << "runs only in ctest's de_DE.UTF-8 entries";
    // The categories the program leaves to the user keep the locale the start-up set.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    ASSERT_NE(messages, nullptr);
    ASSERT_EQ(std::string(messages), wanted)
        << "the locale " << wanted << " is missing: install the locales package";
}

bool IsCTimeLabel(const std::string& label) {
    return std::regex_match(label, std::regex(R"(\d+\.\d{6}ms)"));
}

class UserLocaleUdpTest : public UdpPageTest {
protected:
    void SetUp() override {
        UdpPageTest::SetUp();
        RequireUserLocale();
    }
};

class UserLocaleTcpTest : public TcpPageTest {
protected:
    void SetUp() override {
        TcpPageTest::SetUp();
        RequireUserLocale();
    }
};

class UserLocaleSettingsTest : public UiTest {
protected:
    void SetUp() override { RequireUserLocale(); }
};

TEST_F(UserLocaleUdpTest, TheTimeLabelTakesAPoint) {
    OpenPage();
    StartBind();
    UdpPeer sender;
    Deliver(sender, "ABC");
    EXPECT_TRUE(IsCTimeLabel(Text(IDC_TIME))) << Text(IDC_TIME);
}

TEST_F(UserLocaleTcpTest, TheTimeLabelTakesAPoint) {
    OpenPage();
    LoopbackListener listener;
    UniqueFd peer = ConnectToPeer(listener);
    ASSERT_TRUE(peer.Valid());
    Click(IDC_SEND);
    Deliver(peer.Get(), "a");
    EXPECT_TRUE(IsCTimeLabel(Text(IDC_TIME))) << Text(IDC_TIME);
}

TEST_F(UserLocaleSettingsTest, AFloatingPointSettingIsReadWithAPoint) {
    WriteWholeFile("config.ini", "[S]\nratio = 2.75\n");
    double ratio = 0;
    ASSERT_EQ(IniReadValue("config.ini", "S", "ratio", &ratio, 6), 1);
    EXPECT_EQ(ratio, 2.75);
}

} // namespace
