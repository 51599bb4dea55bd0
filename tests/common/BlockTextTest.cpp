// The log's text of a block without the log control: the lines it gives are the lines the
// receive log shows for the same blocks, in hex and in text view.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "LogHost.h"
#include "UiFixture.h"
#include "common/BlockDisplay.h"
#include "common/BlockText.h"
#include "common/LogEdit.h"
#include "common/LogRecord.h"

namespace {

constexpr int kDisplaySize = 204800;

// Blocks whose text is easy to show wrong: line ends, zero bytes, bytes that are not UTF-8.
const std::vector<std::string> kBlocks = {
    "",
    "ABC",
    std::string("ab\0cd", 5),
    std::string("\0tail", 5),
    "one\r\ntwo",
    "ends with a line end\r\n",
    "\r\n\r\n",
    "lone\rreturn",
    "lone\nfeed",
    "return at the end\r",
    "\r\r\n",
    "\n starts with a feed",
    "\xE4\xB8\xAD\xE6\x96\x87 text",
    "\x80 continuation alone",
    "cut lead \xC3",
    "overlong \xC0\xAF",
    "surrogate \xED\xA0\x80",
    "past the last \xF4\x90\x80\x80",
    "bad second \xE2\x82\x41",
    "\xEF\xBB\xBF byte order mark",
    "mark \xEF\xBB\xBF inside",
    "\xEF\xBB\xBF\xEF\xBB\xBF two marks",
    "\xFF\xFE",
    "four \xF0\x9F\x98\x80 bytes",
    std::string(68266, 'x'),
    std::string(68267, 'y'),
};

class BlockTextTest : public UiTest {
protected:
    void SetUp() override {
        RegisterLogHostTemplate();
        ASSERT_TRUE(m_host.Create(IDD_LOGHOST, &m_top));
        m_host.m_log.SendMessage(EM_LIMITTEXT, 0x7FFFFFFE);
    }

    // The lines the log holds after it showed the block, without the empty last line.
    std::vector<std::string> LogLines(const std::string& block, bool hex) {
        m_host.m_log.SetWindowText("");
        CString text;
        ShowBlockInLog(m_host.m_log, reinterpret_cast<const unsigned char*>(block.data()),
                       static_cast<int>(block.size()), hex, m_display.data(), kDisplaySize, text);
        CString all;
        m_host.m_log.GetWindowText(all);
        std::vector<std::string> lines;
        std::string rest = all.Str();
        for (std::size_t end; (end = rest.find("\r\n")) != std::string::npos;) {
            lines.push_back(rest.substr(0, end));
            rest.erase(0, end + 2);
        }
        EXPECT_EQ(rest, "") << "the log ends with the block's line end";
        return lines;
    }

    // The lines the log holds after the record showed the block with the time and the marker
    // on, each without its time, which must start it.
    std::vector<std::string> RecordLines(const std::string& block, bool hex, bool dump = false) {
        m_host.m_log.SetWindowText("");
        CLogRecord record;
        const LogOptions options = [dump] {
            LogOptions o;
            o.timestamps = true;
            o.sentData = true;
            o.hexDump = dump;
            return o;
        }();
        record.SetOptions(&options);
        record.ShowData(m_host.m_log, LineKind::Received,
                        reinterpret_cast<const unsigned char*>(block.data()),
                        static_cast<int>(block.size()), hex, m_display.data(), kDisplaySize);
        CString all;
        m_host.m_log.GetWindowText(all);
        std::vector<std::string> lines;
        const std::regex time(R"(^\d\d:\d\d:\d\d\.\d{3} )");
        std::string rest = all.Str();
        for (std::size_t end; (end = rest.find("\r\n")) != std::string::npos;) {
            std::string line = rest.substr(0, end);
            EXPECT_TRUE(std::regex_search(line, time)) << "no time: " << line;
            lines.push_back(line.substr(std::min<std::size_t>(line.size(), 13)));
            rest.erase(0, end + 2);
        }
        EXPECT_EQ(rest, "") << "the log ends with the block's line end";
        return lines;
    }

    std::vector<std::string> Lines(const std::string& block, bool hex) {
        std::vector<std::string> lines;
        LogLinesOf(BlockLogText(reinterpret_cast<const unsigned char*>(block.data()),
                                static_cast<int>(block.size()), hex, m_display.data(),
                                kDisplaySize),
                   lines);
        return lines;
    }

    CHostWindow m_top;
    CLogHost<CLogEdit> m_host;
    std::vector<char> m_display = std::vector<char>(kDisplaySize);
};

TEST_F(BlockTextTest, TheLinesAreTheLogsLinesInBothViews) {
    for (bool hex : {false, true}) {
        for (const std::string& block : kBlocks) {
            EXPECT_EQ(Lines(block, hex), LogLines(block, hex))
                << (hex ? "hex" : "text") << " view of a block of " << block.size()
                << " bytes starting '" << block.substr(0, 24) << "'";
        }
    }
}

// With the time and the marker on, every line a block adds starts with them, and the rest of
// it is the line the log shows without them: the rule the command-line program prints its
// lines by, after their time.
TEST_F(BlockTextTest, EachLineOfABlockGetsTheTimeAndTheMarkerInBothViews) {
    for (bool hex : {false, true}) {
        for (const std::string& block : kBlocks) {
            std::vector<std::string> expected;
            for (const std::string& line : Lines(block, hex))
                expected.push_back(kReceivedMarker + line);
            EXPECT_EQ(RecordLines(block, hex), expected)
                << (hex ? "hex" : "text") << " view of a block of " << block.size()
                << " bytes starting '" << block.substr(0, 24) << "'";
        }
    }
}

TEST_F(BlockTextTest, HexTextAndItsErrorLine) {
    EXPECT_EQ(Lines("A\n\xFF", true), std::vector<std::string>{"41 0A FF "});
    EXPECT_EQ(Lines(std::string(68267, 'y'), true), std::vector<std::string>{kHexTooLong});
    EXPECT_EQ(Lines("", true), std::vector<std::string>{""});
}

// --- The dump view ---

std::vector<std::string> DumpLines(const std::string& block, int displaySize = kDisplaySize) {
    std::string made;
    std::vector<std::string> lines;
    LogLinesOf(BlockDumpText(reinterpret_cast<const unsigned char*>(block.data()),
                             static_cast<int>(block.size()), displaySize, made),
               lines);
    return lines;
}

TEST(BlockDumpText, LinesOf16BytesWithTheirOffsetAndTheirPrintableCharacters) {
    using Lines = std::vector<std::string>;
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    const struct {
        const char* what;
        std::string block;
        Lines lines;
    } cases[] = {
        {"text and a line end",
         "Hello\r\n",
         {"0000  48 65 6C 6C 6F 0D 0A                             Hello.."}},
        {"an empty block", "", {""}},
        {"one full line",
         "0123456789abcdef",
         {"0000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef"}},
        {"one byte on the next line",
         std::string("0123456789abcdef") + '\xFF',
         {"0000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef",
          "0010  FF                                               ."}},
        {"the edges of printable ASCII",
         std::string("\x1F \x7E\x7F\x80\0", 6),
         {"0000  1F 20 7E 7F 80 00                                . ~..."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DumpLines(c.block), c.lines) << c.what;

    const Lines bytes = DumpLines(all);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[2], "0020  20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F   !\"#$%&'()*+,-./");
    EXPECT_EQ(bytes[15], "00F0  F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF  ................");
}

TEST(BlockDumpText, APastSixtyFourKiBHasWiderOffsetsAndATooLongOneTheHexErrorLine) {
    const std::vector<std::string> wide = DumpLines(std::string(0x10001, 'z'));
    ASSERT_EQ(wide.size(), 0x1001u);
    EXPECT_EQ(wide.front().substr(0, 7), "00000  ");
    EXPECT_EQ(wide.back(), "10000  7A " + std::string(3 * 15, ' ') + " z");
    EXPECT_EQ(DumpLines(std::string(68267, 'y')), std::vector<std::string>{kHexTooLong});
    EXPECT_EQ(DumpLines(std::string(68266, 'y')).size(), 4267u) << "what the hex view shows";
}

// In the record every dump line starts with the time and the marker.
TEST_F(BlockTextTest, EachDumpLineGetsTheTimeAndTheMarker) {
    const std::string block = "0123456789abcdef!";
    std::vector<std::string> expected;
    for (const std::string& line : DumpLines(block))
        expected.push_back(kReceivedMarker + line);
    EXPECT_EQ(RecordLines(block, true, true), expected);
    EXPECT_EQ(RecordLines(block, false, true), RecordLines(block, false))
        << "the text view is not a dump";
}

} // namespace
