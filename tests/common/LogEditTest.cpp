// The receive log: appending, trimming the older half, and leaving the user's view alone.
#include <QAbstractScrollArea>
#include <string>

#include "UiFixture.h"
#include "common/LogEdit.h"
#include "platform/core/Resources.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/dialogs/Dialog.h"

namespace {

constexpr int IDD_LOGTEST = 9100;
constexpr int IDC_LOGTEST = 1010;

constexpr DlgItemTemplate kItems[] = {
    {IDC_LOGTEST, "EDIT", "", 1, 1, 200, 80,
     ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL |
         WS_HSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
     0},
};
constexpr DialogTemplate kTemplate = {
    IDD_LOGTEST, WS_CHILD | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 210, 90, "", "System", 10, kItems, 1};

class CLogHost : public CDialog {
public:
    CLogHost() : CDialog(IDD_LOGTEST) {}
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_LOGTEST, m_log); }
    CLogEdit m_log;
};

class LogEditTest : public UiTest {
protected:
    void SetUp() override {
        static const DialogTemplate* const table[] = {&kTemplate};
        RegisterDialogTemplates(table, 1);
        ASSERT_TRUE(m_host.Create(IDD_LOGTEST, &m_top));
        ShowAndActivate(&m_top);
        ASSERT_NE(m_host.m_log.m_hWnd, nullptr) << "the log is attached by the exchange";
        m_host.m_log.SendMessage(EM_LIMITTEXT, 60000);
        m_host.m_log.SetTrimReserve(300);
    }
    CLogEdit& Log() { return m_host.m_log; }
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
    CLogHost m_host;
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
    for (int i = 0; i < 50; ++i)
        Log().AppendLine("new");
    int s = 0, e = 0;
    Log().GetSel(s, e);
    EXPECT_EQ(s, 12);
    EXPECT_EQ(e, 20);
    EXPECT_EQ(Log().GetFirstVisibleLine(), top);
    EXPECT_TRUE(static_cast<QAbstractScrollArea*>(Log().m_hWnd)->viewport()->updatesEnabled())
        << "repainting resumed";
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

} // namespace
