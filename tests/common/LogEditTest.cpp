// The receive log: appending, trimming the older half, and leaving the user's view alone.
#include <QAbstractScrollArea>
#include <algorithm>
#include <string>
#include <vector>

#include "LogHost.h"
#include "UiFixture.h"
#include "common/LogEdit.h"
#include "platform/controls/LogTextView.h"

namespace {

// The log, watched: for every message that changes the text, the selection or the view, whether
// the control was repainting at that moment.
class CWatchedLog : public CLogEdit {
public:
    struct Step {
        UINT message;
        bool repainting;
    };
    std::vector<Step> m_steps;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == EM_REPLACESEL || message == EM_SETSEL || message == EM_LINESCROLL)
            m_steps.push_back({message, Repainting()});
        return CLogEdit::WindowProc(message, wParam, lParam);
    }

public:
    bool Repainting() const {
        const auto* view = dynamic_cast<const CLogTextView*>(m_hWnd);
        return view != nullptr && view->RedrawOn();
    }
};

class LogEditTest : public UiTest {
protected:
    void SetUp() override {
        RegisterLogHostTemplate();
        ASSERT_TRUE(m_host.Create(IDD_LOGHOST, &m_top));
        ShowAndActivate(&m_top);
        ASSERT_NE(m_host.m_log.m_hWnd, nullptr) << "the log is attached by the exchange";
        m_host.m_log.SendMessage(EM_LIMITTEXT, 60000);
        m_host.m_log.SetTrimReserve(300);
    }
    CWatchedLog& Log() { return m_host.m_log; }
    std::string Text() {
        CString s;
        Log().GetWindowText(s);
        return s.Str();
    }
    int Length() { return Log().GetWindowTextLength(); }
    // A log of `lines` lines of `width` characters (each with CR LF), plus the empty last line.
    void Fill(int lines, int width) {
        std::string all;
        for (int i = 0; i < lines; ++i)
            all += std::string(static_cast<std::size_t>(width), static_cast<char>('a' + i % 26)) +
                   "\r\n";
        Log().SetWindowText(all.c_str());
        Log().SetSel(Length(), Length());
    }
    CHostWindow m_top;
    CLogHost<CWatchedLog> m_host;
};

TEST_F(LogEditTest, AnEmptyLogIsAtTheEndAndFollowsNewLines) {
    EXPECT_EQ(Log().GetTrimReserve(), 300);
    Log().AppendLine("first");
    EXPECT_EQ(Text(), "first\r\n");
    int s = 0, e = 0;
    Log().GetSel(s, e);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(e, 7);
    for (int i = 0; i < 100; ++i)
        Log().AppendLine("more");
    EXPECT_GT(Log().GetFirstVisibleLine(), 50) << "the view follows the log";
    EXPECT_EQ(Log().GetLineCount(), 102);
}

TEST_F(LogEditTest, TheUsersSelectionAndViewStayWhileLinesArrive) {
    for (int i = 0; i < 100; ++i)
        Log().AppendLine("line");
    Log().SetSel(12, 20, TRUE);
    Log().LineScroll(-60);
    const int top = Log().GetFirstVisibleLine();
    ASSERT_GT(top, 10);
    for (int i = 0; i < 50; ++i) {
        Log().m_steps.clear();
        Log().AppendLine("new");
        Log().GetWindowTextLength(); // a line held back goes in now
        // The insertion scrolls to the new line and the view is then scrolled back: no step of
        // that may be painted.
        ASSERT_FALSE(Log().m_steps.empty());
        for (const CWatchedLog::Step& step : Log().m_steps)
            EXPECT_FALSE(step.repainting) << "message " << step.message << " while repainting";
        EXPECT_TRUE(Log().Repainting()) << "repainting resumed";
    }
    int s = 0, e = 0;
    Log().GetSel(s, e);
    EXPECT_EQ(s, 12);
    EXPECT_EQ(e, 20);
    EXPECT_EQ(Log().GetFirstVisibleLine(), top);
}

TEST_F(LogEditTest, TheOlderHalfGoesWhenLessThanTheReserveIsFree) {
    // 199 lines of 298 + CR LF = 59700 characters: exactly at the reserve, not trimmed.
    // 199 lines of 298 + CR LF plus one more character of a 200th line: 59701, trimmed.
    Fill(199, 298);
    ASSERT_EQ(Length(), 59700);
    Log().AppendLine("x");
    EXPECT_EQ(Log().GetLineCount(), 201);

    Fill(199, 298);
    Log().SetSel(0, 0);
    Log().ReplaceSel("y"); // 59701 characters, and the user's caret is not at the end
    ASSERT_EQ(Length(), 59701);
    Log().SetSel(3, 9);
    const int lines = Log().GetLineCount(); // 200 with the empty last one
    Log().AppendLine("after trim");
    EXPECT_EQ(Log().GetLineCount(), lines - lines / 2 + 1);
    const std::string t = Text();
    EXPECT_EQ(t.substr(t.size() - 12), "after trim\r\n");
    int s = 0, e = 0;
    Log().GetSel(s, e);
    EXPECT_EQ(s, Length()) << "after a trim the caret is after the new line break";
    EXPECT_EQ(e, Length());
}

TEST_F(LogEditTest, ALineThatDoesNotFitIsCutAndItsLineBreakStillEndsTheLog) {
    Fill(150, 298);                                    // 45000 characters, far from the reserve
    Log().AppendLine(std::string(20000, 'Z').c_str()); // hits the limit mid-insertion
    const std::string t = Text();
    EXPECT_LE(Length(), 60000);
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n") << "the line break went somewhere else";
    EXPECT_NE(t.substr(0, 2), "\r\n");
    EXPECT_NE(t.find('Z'), std::string::npos);
}

TEST_F(LogEditTest, AOneLineLogThatFillsTheLimitMakesRoomForTheNextBlock) {
    Log().AppendLine(std::string(70000, 'Q').c_str()); // a block longer than the whole log
    EXPECT_EQ(Log().GetLineCount(), 1);
    EXPECT_EQ(Length(), 60000) << "the first 60000 characters are shown";
    Log().AppendLine("next");
    EXPECT_EQ(Text(), "next\r\n") << "the log must not stay full for ever";
}

// Every line break of the log is CR LF: no lone CR, no lone LF.
bool OnlyWholeLineBreaks(const std::string& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'))
            return false;
        if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r'))
            return false;
    }
    return true;
}

// A block whose line ends near the limit: `beforeLimit` is what the log would still have free
// after the block and its line break; at -1 and -2 the limit falls inside the break or right
// before it, further down inside the block. Whatever the point the limit cuts at, the block's
// line ends with its own line break and the next block starts a line of its own.
struct BreakCase {
    int beforeLimit;
    bool userReading; // the user has a selection, so the view is kept
};

void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.beforeLimit << (c.userReading ? " reading" : " at end");
}

class LogLineBreakTest : public LogEditTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LogLineBreakTest, TheLineBreakAfterABlockIsNeverLost) {
    const BreakCase c = GetParam();
    Fill(150, 298); // 45000 characters: far from the reserve
    if (c.userReading)
        Log().SetSel(3, 9);
    const int block = 60000 - Length() - 2 - c.beforeLimit;
    Log().AppendLine(std::string(static_cast<std::size_t>(block), 'B').c_str());
    Log().AppendLine("next");
    const std::string t = Text();
    EXPECT_TRUE(OnlyWholeLineBreaks(t));
    ASSERT_GE(t.size(), 6u);
    EXPECT_EQ(t.substr(t.size() - 6), "next\r\n");
    const std::string before = t.substr(0, t.size() - 6);
    ASSERT_GE(before.size(), 2u);
    EXPECT_EQ(before.substr(before.size() - 2), "\r\n") << "the next block was glued on";
    const std::size_t lineStart = before.rfind("\r\n", before.size() - 3);
    const std::string line = before.substr(lineStart + 2, before.size() - lineStart - 4);
    EXPECT_EQ(line.find_first_not_of('B'), std::string::npos) << "the block's line holds more";
    EXPECT_FALSE(line.empty());
    if (c.beforeLimit >= 0) {
        EXPECT_EQ(line.size(), static_cast<std::size_t>(block)) << "the whole block is shown";
    }
}

INSTANTIATE_TEST_SUITE_P(
    AroundTheLimit, LogLineBreakTest,
    ::testing::Values(BreakCase{2, false}, BreakCase{1, false}, BreakCase{0, false},
                      BreakCase{-1, false}, BreakCase{-2, false}, BreakCase{-3, false},
                      BreakCase{-500, false}, BreakCase{1, true}, BreakCase{0, true},
                      BreakCase{-1, true}, BreakCase{-2, true}),
    [](const auto& info) {
        const int n = info.param.beforeLimit;
        return (n < 0 ? "Over" + std::to_string(-n) : "Under" + std::to_string(n)) +
               (info.param.userReading ? "Reading" : "AtEnd");
    });

// A trim at the limit while the user reads older lines: the selection and the topmost line
// move back with the text by the characters removed, so they stay on the same text; what was
// removed entirely collapses to the start of the log.
struct PlaceCase {
    const char* name;
    int start, end;         // the user's selection before
    int keptStart, keptEnd; // after, once the 75 older lines (22500 characters) are gone
};

TEST_F(LogEditTest, ATrimAtTheLimitKeepsTheUsersPlace) {
    const PlaceCase cases[] = {
        {"kept", 30003, 30009, 7503, 7509},
        {"caret", 42000, 42000, 19500, 19500},
        {"partly removed", 22490, 22510, 0, 10},
        {"removed", 3, 9, 0, 0},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(150, 298); // 151 lines with the empty last one; the trim cuts at line 75
        Log().SetSel(c.start, c.end, TRUE);
        Log().LineScroll(100 - Log().GetFirstVisibleLine());
        const int top = Log().GetFirstVisibleLine();
        ASSERT_EQ(top, 100);
        const std::string selected = Text().substr(static_cast<std::size_t>(c.start),
                                                   static_cast<std::size_t>(c.end - c.start));
        Log().AppendLine(std::string(16000, 'B').c_str()); // hits the limit
        ASSERT_LT(Log().GetLineCount(), 100) << "the older half went";
        int s = 0, e = 0;
        Log().GetSel(s, e);
        EXPECT_EQ(s, c.keptStart);
        EXPECT_EQ(e, c.keptEnd);
        if (c.keptStart > 0) {
            EXPECT_EQ(Text().substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)),
                      selected);
        }
        EXPECT_EQ(Log().GetFirstVisibleLine(), top - 75) << "the same line stays on top";
        EXPECT_TRUE(Log().Repainting());
    }
}

TEST_F(LogEditTest, ATrimAtTheLimitOfTheTopLineShowsTheStartOfTheLog) {
    Fill(150, 298);
    Log().SetSel(3, 9, TRUE);
    Log().LineScroll(-Log().GetFirstVisibleLine() + 10);
    ASSERT_EQ(Log().GetFirstVisibleLine(), 10);
    Log().AppendLine(std::string(16000, 'B').c_str());
    EXPECT_EQ(Log().GetFirstVisibleLine(), 0);
}

} // namespace
