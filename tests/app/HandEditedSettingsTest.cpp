// The program with a config.ini edited by hand: what it shows of the file at start, and what the
// save at exit keeps of it (its line ends, byte order mark, comments and lines the user wrote), or
// leaves alone when the user made the file read-only.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "AppFixture.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "res/resource.h"

namespace {

// Each test writes config.ini before Start, since that is when the program reads it, and compares
// the controls with the values in the file. SetTcpPort makes a change where the save needs one.
// Only after CloseAndEnd does ConfigFile give the text the save left behind. kMark holds the three
// bytes of the UTF-8 byte order mark.
const std::string kMark = "\xEF\xBB\xBF";

// The search goes on one character after each hit, so matches that share a character both count.
// Equal lines in a row need this: in "\nx\r\nx\r\n" the pattern "\nx\r\n" is found twice, the
// middle line feed ending one match and starting the next.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// True if every line feed of text follows a carriage return.
bool OnlyCrLf(const std::string& text) {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r')
            return false;
    return true;
}

class HandEditedSettingsTest : public AppTest {
protected:
    // Types a port into the TCP page and clicks, so that the page reads its controls.
    void SetTcpPort(const char* port) {
        TypeIntoControl(View()->m_pTcpPage.get(), IDC_PORT, port);
        ClickControl(View()->m_pTcpPage.get(), IDC_HEX_VIEW);
        // The second click undoes the first, so the port is the only setting left changed.
        ClickControl(View()->m_pTcpPage.get(), IDC_HEX_VIEW);
        PumpPending();
    }
};

TEST_F(HandEditedSettingsTest, TheSaveKeepsLineEndsMarkCommentsAndTheLinesLeftAsTheyWere) {
    // The second m_nPort of the TCP section is the one read, so it is also the one the save must
    // rewrite; the 2401 above it has to come back untouched.
    const std::string lines[] = {
        "; Tarvex, edited by hand",
        "[GeneralSettings]",
        "n_activeIndex = 0 ; the TCP page",
        "",
        "[TcpClientSettings]",
        "m_nPort = 2401",
        "m_nPort   =   2402   ; my port",
        "m_remoteIp   =   10.0.0.1 ; lab",
        "[UdpSettings]",
        "m_nPort = 3000 ; udp",
    };
    std::string file = kMark;
    for (const std::string& line : lines)
        file += line + "\r\n";
    WriteConfig(file);
    Start();
    EXPECT_EQ(WindowText(View()->m_pTcpPage.get(), IDC_PORT), "2402") << "the last one is read";
    EXPECT_EQ(WindowText(View()->m_pTcpPage.get(), IDC_REMOTE_HOST), "10.0.0.1");
    EXPECT_EQ(WindowText(View()->m_pUdpPage.get(), IDC_PORT), "3000");
    SetTcpPort("8123");
    CloseAndEnd();

    const std::string saved = ConfigFile();
    // rfind from position 0 can match only at the very start, so this asks whether the file begins
    // with one mark and the user's first two lines.
    EXPECT_EQ(saved.rfind(kMark + "; Tarvex, edited by hand\r\n[GeneralSettings]\r\n", 0), 0u)
        << saved;
    EXPECT_TRUE(OnlyCrLf(saved)) << saved;
    // The changed line gets plain spacing around its equals sign but keeps the three spaces and
    // the comment behind the value. The unchanged m_remoteIp line keeps even its wide spacing.
    for (const char* kept : {"\nn_activeIndex = 0 ; the TCP page\r\n", "\nm_nPort = 2401\r\n",
                             "\nm_remoteIp   =   10.0.0.1 ; lab\r\n", "\nm_nPort = 3000 ; udp\r\n",
                             "\nm_nPort = 8123   ; my port\r\n"})
        EXPECT_EQ(Count(saved, kept), 1) << kept << " in\n" << saved;
    for (const char* header : {"[GeneralSettings]", "[TcpClientSettings]", "[UdpSettings]"})
        EXPECT_EQ(Count(saved, header), 1) << header;
    EXPECT_EQ(Count(saved, "\nm_sendData = \r\n"), 2) << "the keys the file lacked are added";

    Start();
    EXPECT_EQ(WindowText(View()->m_pTcpPage.get(), IDC_PORT), "8123") << "the change came back";
    CloseAndEnd();
    EXPECT_EQ(ConfigFile(), saved) << "a second save with nothing changed changes nothing";
}

TEST_F(HandEditedSettingsTest, AFileOfLoneCrLineEndsIsReadAndGetsNoSecondSetOfSections) {
    WriteConfig("[GeneralSettings]\rn_activeIndex = 1\r[TcpClientSettings]\rm_nPort = 2500\r"
                "m_remoteIp = 10.1.1.1\r[UdpSettings]\rm_nPort = 2600\r");
    Start();
    EXPECT_EQ(View()->GetActiveIndex(), 1);
    EXPECT_EQ(WindowText(View()->m_pTcpPage.get(), IDC_PORT), "2500");
    EXPECT_EQ(WindowText(View()->m_pTcpPage.get(), IDC_REMOTE_HOST), "10.1.1.1");
    EXPECT_EQ(WindowText(View()->m_pUdpPage.get(), IDC_PORT), "2600");
    CloseAndEnd();
    const std::string saved = ConfigFile();
    // Lines the save adds must end in a lone carriage return too; one line feed anywhere fails
    // this.
    EXPECT_EQ(saved.find('\n'), std::string::npos) << saved;
    for (const char* header : {"[GeneralSettings]", "[TcpClientSettings]", "[UdpSettings]"})
        EXPECT_EQ(Count(saved, header), 1) << header;
    EXPECT_EQ(Count(saved, "\rm_nPort = 2500\r"), 1) << saved;
}

TEST_F(HandEditedSettingsTest, AReadOnlyFileIsReadAndLeftAsItIsWithOneNote) {
    const std::string file = "[TcpClientSettings]\nm_nPort = 2401\n";
    WriteConfig(file);
    ASSERT_EQ(::chmod(m_work.File("config.ini").c_str(), 0444), 0);
    Start();
    EXPECT_EQ(WindowText(View()->m_pTcpPage.get(), IDC_PORT), "2401");
    // The new port gives the save something to write, so the unchanged file below shows that it
    // held back.
    SetTcpPort("8123");
    ::testing::internal::CaptureStderr();
    CloseAndEnd();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ConfigFile(), file);
    EXPECT_EQ(Count(said, "config.ini is read-only"), 1) << said;
    struct stat st {};
    ASSERT_EQ(::stat(m_work.File("config.ini").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, which the save must not have
    // changed either.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

} // namespace
