// The multi-line edit control as the receive log uses it: lines end with CR LF, positions
// count characters, an insertion past the limit is cut short and reported.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QScrollBar>

#include "LogBoxTest.h"
#include "PaintCounter.h"
#include "platform/controls/LogTextView.h"
#include "platform/gdi/QtText.h"

namespace {

// Counts how often the edit control reports a cut insertion: the message map sends EN_MAXTEXT from
// IDC_T_LOG to OnMaxText, so a test can tell a shortened insertion from one that fitted.
class CMaxTextCounter : public CDialog {
public:
    CMaxTextCounter() : CDialog(IDD_TEST) {}
    void OnMaxText() { ++m_nMaxText; }
    int m_nMaxText = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMaxTextCounter, CDialog)
ON_EN_MAXTEXT(IDC_T_LOG, &CMaxTextCounter::OnMaxText)
END_MESSAGE_MAP()

class EditControlTest : public LogBoxTest<CMaxTextCounter> {
protected:
    // Inserts at the end by placing an empty selection there and replacing it. The length and
    // SetSel both count characters, so wide text already in the box does not shift the insertion
    // point. Unlike SetWindowText, this route is bound by the limit.
    void Append(const char* text) {
        const int n = m_edit.GetWindowTextLength();
        m_edit.SetSel(n, n);
        m_edit.ReplaceSel(text);
    }
    CString Text() const {
        CString s;
        m_edit.GetWindowText(s);
        return s;
    }
};

// One text with its line count and the character position where each line starts; a text ending in
// CR LF has one more, empty line.
struct LineCase {
    const char* text;
    int lines;
    std::vector<int> starts;
};

TEST_F(EditControlTest, OnlyCrLfEndsALine) {
    // In the wide case the second line starts at 4: two characters plus CR LF, although the UTF-8
    // bytes before it number eight.
    const LineCase cases[] = {
        {"", 1, {0}},
        {"ab", 1, {0}},
        {"ab\r\ncd", 2, {0, 4}},
        {"ab\r\ncd\r\n", 3, {0, 4, 8}},
        {"a\nb\rc", 1, {0}},
        {"\r\n\r\n", 3, {0, 2, 4}},
        {"测试\r\nx", 2, {0, 4}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.text);
        m_edit.SetWindowText(c.text);
        EXPECT_EQ(m_edit.GetLineCount(), c.lines);
        for (std::size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_EQ(m_edit.LineIndex(static_cast<int>(i)), c.starts[i]);
        // Line indexes start at zero, so the count itself is the first index without a line.
        EXPECT_EQ(m_edit.LineIndex(c.lines), -1);
        EXPECT_EQ(Text(), c.text);
    }
}

// A CR alone ends no line, so the break must be recognised across two insertions. The second line
// then starts at 5: three letters, CR and LF.
TEST_F(EditControlTest, AppendingCrLfInTwoStepsMakesOneLineBreak) {
    Append("abc\r");
    Append("\ndef");
    EXPECT_EQ(m_edit.GetLineCount(), 2);
    EXPECT_EQ(m_edit.LineIndex(1), 5);
}

TEST_F(EditControlTest, InsertionPastTheLimitIsCutShortAndReported) {
    m_edit.SetLimitText(10);
    EXPECT_EQ(m_edit.GetLimitText(), 10u);
    // Twelve characters meet room for ten: the last two are dropped, with one report for the whole
    // insertion.
    Append("0123456789AB");
    EXPECT_EQ(Text(), "0123456789");
    EXPECT_EQ(m_dlg.m_nMaxText, 1);
    // With no room left nothing goes in, yet the attempt is still reported.
    Append("x");
    EXPECT_EQ(Text(), "0123456789");
    EXPECT_EQ(m_dlg.m_nMaxText, 2);
    Append(""); // nothing to insert, nothing cut
    EXPECT_EQ(m_dlg.m_nMaxText, 2);
    m_edit.SetWindowText("a text longer than the limit"); // setting the text is not bound
    EXPECT_EQ(Text(), "a text longer than the limit");
    m_edit.SetWindowText("测试");
    EXPECT_EQ(m_edit.GetWindowTextLength(), 2); // characters, not bytes
}

TEST_F(EditControlTest, SelectionAndReplacement) {
    m_edit.SetWindowText("hello world");
    m_edit.SetSel(6, 11);
    int s = 0, e = 0;
    m_edit.GetSel(s, e);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(e, 11);
    m_edit.ReplaceSel("there");
    EXPECT_EQ(Text(), "hello there");
    m_edit.GetSel(s, e);
    EXPECT_EQ(s, 11); // the caret after the insertion
    EXPECT_EQ(e, 11);
    // An end of -1 selects up to the end of the text, here 11.
    m_edit.SetSel(0, -1);
    m_edit.GetSel(s, e);
    EXPECT_EQ(e, 11);
    m_edit.SetSel(2, 2);
    m_edit.SetSel(-1, 0); // removes the selection
    m_edit.GetSel(s, e);
    EXPECT_EQ(s, e);
}

TEST_F(EditControlTest, ReplaceSelScrollsTheCaretIntoViewAndLineScrollMovesTheView) {
    for (int i = 0; i < 200; ++i)
        Append("line\r\n");
    const int first = m_edit.GetFirstVisibleLine();
    EXPECT_GT(first, 100);
    m_edit.LineScroll(-5);
    EXPECT_EQ(m_edit.GetFirstVisibleLine(), first - 5);
}

TEST_F(EditControlTest, NothingIsPaintedWhileRedrawIsOffAndTheChangeIsPaintedOnceItIsOn) {
    auto* view = dynamic_cast<CLogTextView*>(View());
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    // A frame the set-up asked for is painted now, not while redraw is off.
    View()->viewport()->repaint();
    QCoreApplication::processEvents();
    PaintCounter paints(View()->viewport());
    // The set-up has already asked for frames, so only the difference counts. Comparing requests
    // also catches a frame that was scheduled but not yet painted.
    const long long asked = view->FramesAsked();
    m_edit.SetRedraw(FALSE);
    Append("hidden for now\r\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(view->FramesAsked(), asked) << "a frame asked for while redraw is off";
    EXPECT_EQ(paints.Count(), 0);
    m_edit.SetRedraw(TRUE);
    EXPECT_TRUE(PumpUntil([&] { return paints.Count() > 0; }, 2000));
}

TEST_F(EditControlTest, HorizontalRangeCoversALongLine) {
    m_edit.SetWindowText(CString(std::string(2000, 'W')));
    EXPECT_TRUE(PumpUntil([&] { return View()->horizontalScrollBar()->maximum() > 2000; }, 2000))
        << "the next frame sets the range";
}

TEST_F(EditControlTest, CopyAndSelectAllFromTheKeyboard) {
    m_edit.SetWindowText("one\r\ntwo\r\nthree");
    m_edit.SetFocus();
    PressKey(Qt::Key_A, Qt::ControlModifier);
    PressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString("one\r\ntwo\r\nthree"));
    // The caret is at column 1 of the first line, and Shift+Down extends to column 1 of the
    // second. That line starts at 5, so positions 1 to 6 are copied, line break included.
    m_edit.SetSel(1, 1);
    PressKey(Qt::Key_Down, Qt::ShiftModifier);
    PressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString("ne\r\nt"));
}

} // namespace

namespace {
// Forty characters of three bytes each meet a limit of ten: ten characters, or 30 bytes, must
// stay. A limit counted in bytes would keep only three.
TEST_F(EditControlTest, ALongInsertionOfWideCharactersFillsTheRoomAndIsReported) {
    m_edit.SetLimitText(10);
    std::string wide;
    for (int i = 0; i < 40; ++i)
        wide += "测";
    Append(wide.c_str());
    EXPECT_EQ(m_edit.GetWindowTextLength(), 10);
    EXPECT_EQ(m_dlg.m_nMaxText, 1);
}
} // namespace
