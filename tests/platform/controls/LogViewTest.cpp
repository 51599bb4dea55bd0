// What the log control draws: the lines in view, the scroll bars that follow them, and real
// glyphs for Chinese text on the offscreen platform.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QStaticText>
#include <QTextLayout>
#include <functional>
#include <string>
#include <vector>

#include "AccessibleEvents.h"
#include "LogBoxTest.h"
#include "PaintCounter.h"

namespace {

class LogViewTest : public LogBoxTest<CTestDialog> {
protected:
    void Append(const char* text) {
        const int n = m_edit.GetWindowTextLength();
        m_edit.SetSel(n, n, TRUE);
        m_edit.ReplaceSel(text);
    }
};

TEST_F(LogViewTest, TheScrollBarFollowsTheLinesInViewOncePainted) {
    for (int i = 0; i < 300; ++i)
        Append("a line of the log\r\n");
    const int first = m_edit.GetFirstVisibleLine();
    EXPECT_GT(first, 250);
    QScrollBar* v = View()->verticalScrollBar();
    EXPECT_TRUE(PumpUntil([&] { return v->value() == first; }, 2000))
        << "the next frame syncs the bar";
    EXPECT_EQ(v->value(), first);
    EXPECT_EQ(v->maximum(), first);
    v->setValue(10); // the user drags the bar
    EXPECT_EQ(m_edit.GetFirstVisibleLine(), 10);
    Append("one more\r\n");
    EXPECT_GT(m_edit.GetFirstVisibleLine(), 250) << "the caret at the end pulls the view along";
}

// The glyph the font draws for a character it lacks: a box, the same for every such one.
QImage Render(const QFont& font, const QString& text) {
    QImage img(64, 32, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(2, 24, text);
    return img;
}

TEST_F(LogViewTest, ChineseTextIsDrawnWithRealGlyphs) {
    const QFont font = View()->font();
    const QImage missing = Render(font, QString(QChar(0xE000))); // private use: no font has it
    const char16_t samples[] = {u'测', u'试', u'已', u'连', u'接'};
    for (char16_t c : samples) {
        const QImage drawn = Render(font, QString(QChar(c)));
        EXPECT_NE(drawn, missing) << "no glyph for U+" << std::hex << static_cast<int>(c);
        EXPECT_NE(drawn, Render(font, QString())) << "nothing drawn";
    }
    m_edit.SetWindowText("测试 test");
    const QImage shot = View()->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20) << "the log painted no text";
}

TEST_F(LogViewTest, AVeryLongLineIsDrawnWhereTheCaretIs) {
    std::string text(20000, 'a');
    text += "WWWWWWWWWW";
    m_edit.SetWindowText(text.c_str());
    m_edit.SetSel(20010, 20010, FALSE);
    QScrollBar* h = View()->horizontalScrollBar();
    ASSERT_TRUE(PumpUntil([&] { return h->value() > 0; }, 2000))
        << "the view did not follow the caret";
    EXPECT_GT(h->value(), h->maximum() / 2);
    const QImage shot = View()->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20) << "the end of the line was not drawn";
    m_edit.SetSel(5, 20005, TRUE); // a selection across the long line paints too
    EXPECT_FALSE(View()->viewport()->grab().isNull());
}

// The hex text of a datagram of `bytes` bytes, as the pages show it.
std::string HexLine(int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += "4F ";
    return s;
}

// The horizontal bar spans the widest line in the log: its thumb is at the left end while the
// lines are shown from their start and at the right end once their ends are in view.
TEST_F(LogViewTest, TheHorizontalThumbShowsWhichPartOfTheLinesIsInView) {
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += HexLine(1400) + (i < 4 ? "\r\n" : "");
    m_edit.SetWindowText(text.c_str());
    QScrollBar* h = View()->horizontalScrollBar();
    const int end = m_edit.GetWindowTextLength();
    m_edit.SetSel(end, end, FALSE);
    ASSERT_TRUE(PumpUntil([&] { return h->value() > 0; }, 2000)) << "the view did not follow";
    EXPECT_EQ(h->value(), h->maximum()) << "the ends of the lines are in view";
    m_edit.SetSel(0, 0, FALSE);
    ASSERT_TRUE(PumpUntil([&] { return h->value() == 0; }, 2000));
    EXPECT_GT(h->maximum(), 0);
}

// Lines kept drawn from earlier frames look as the same text drawn afresh, step by step: as
// the last line grows, the view scrolls sideways and a selection comes and goes.
TEST_F(LogViewTest, AFrameOfKeptLinesLooksLikeOneDrawnAfresh) {
    for (int i = 0; i < 3; ++i)
        Append((HexLine(60 + i) + "\r\n").c_str());
    Append("the last line");
    const struct {
        const char* step;
        std::function<void()> act;
    } steps[] = {
        {"the last line grows", [&] { Append(" grows"); }},
        {"scrolled sideways", [&] { m_edit.LineScroll(0, 5); }},
        {"a selection", [&] { m_edit.SetSel(3, 40, TRUE); }},
        {"the selection gone", [&] { m_edit.SetSel(2, 2, TRUE); }},
        {"scrolled back", [&] { m_edit.LineScroll(0, -5); }},
    };
    (void)View()->viewport()->grab();
    for (const auto& s : steps) {
        s.act();
        const QImage kept = View()->viewport()->grab().toImage();
        QEvent restyled(QEvent::StyleChange); // nothing drawn is kept past a change of look
        QCoreApplication::sendEvent(View(), &restyled);
        EXPECT_TRUE(kept == View()->viewport()->grab().toImage()) << "drawn stale: " << s.step;
    }
}

// Lines of printable ASCII are drawn from a table of glyphs and their steps, not shaped each
// time: the frame looks as the same lines laid out and drawn by the text engine, kerned pairs
// ("AV", "To", "AA") and ligature candidates ("fi") included.
TEST_F(LogViewTest, LinesDrawnFromTheGlyphTableLookAsTheSameLinesShaped) {
    const std::vector<std::string> lines = {
        HexLine(20),   "AA AF 0A FA 7F A7 AC DA 0D CA FF A1",         "AV To Ty Wa Yo LT P. r, F.",
        "office file", "Wavy {braces} [x] ~!@#$%^&*() \"q\" 'q' `b`", "41 42 43 "};
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    m_edit.SetWindowText(text.c_str());
    View()->clearFocus(); // no caret
    const QImage shot = View()->viewport()->grab().toImage();
    QImage expected(shot.size(), QImage::Format_RGB32);
    expected.setDevicePixelRatio(shot.devicePixelRatio());
    expected.fill(View()->palette().base().color());
    QPainter p(&expected);
    p.setFont(View()->font());
    p.setPen(View()->palette().text().color());
    const int lineHeight = View()->fontMetrics().height();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QStaticText st(QString::fromStdString(lines[i]));
        st.setTextFormat(Qt::PlainText);
        st.prepare(QTransform(), View()->font());
        p.drawStaticText(1, 1 + static_cast<int>(i) * lineHeight, st);
    }
    p.end();
    EXPECT_TRUE(shot.convertToFormat(QImage::Format_RGB32) == expected);
}

// ASCII put after the caret at the end goes in as it is; the line index and the limit are
// the same as for any other text: a CR at the end of one text and an LF at the start of the
// next make one line break, a text that does not fit is cut at the limit.
TEST_F(LogViewTest, AsciiAppendedAtTheEndIndexesAndCutsAsAnyText) {
    Append("ab\r");
    Append("\ncd");
    EXPECT_EQ(m_edit.GetLineCount(), 2);
    EXPECT_EQ(m_edit.LineIndex(1), 4);
    Append("\xC3\xA9\r\n"); // not ASCII: decoded
    Append("xy");
    EXPECT_EQ(m_edit.GetLineCount(), 3);
    EXPECT_EQ(m_edit.LineIndex(2), 9);
    CString text;
    m_edit.GetWindowText(text);
    EXPECT_STREQ(static_cast<LPCTSTR>(text), "ab\r\ncd\xC3\xA9\r\nxy");
    m_edit.SetLimitText(15);
    Append("0123456789");
    m_edit.GetWindowText(text);
    EXPECT_STREQ(static_cast<LPCTSTR>(text), "ab\r\ncd\xC3\xA9\r\nxy0123");
    DWORD start = 0, end = 0;
    m_edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 15u);
    EXPECT_EQ(end, 15u);
}

// The bars follow at the next frame, but a program that scrolls sideways right after adding
// text scrolls by what it asked.
TEST_F(LogViewTest, ASidewaysLineScrollRightAfterTheTextCameScrolls) {
    m_edit.SetWindowText(HexLine(400).c_str());
    m_edit.LineScroll(0, 10);
    QScrollBar* h = View()->horizontalScrollBar();
    EXPECT_GT(h->value(), 0);
    EXPECT_EQ(h->value(), 10 * h->singleStep());
}

struct NarrowingCase {
    const char* name;
    void (*narrow)(CEdit&);
};

void PrintTo(const NarrowingCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr NarrowingCase kNarrowings[] = {
    {"TextReplaced", [](CEdit& e) { e.SetWindowText("short\r\nshort"); }},
    {"WideLineDroppedFromTheTop",
     [](CEdit& e) {
         e.SetSel(0, e.LineIndex(1), TRUE);
         e.ReplaceSel("");
     }},
};

class LogViewNarrowingTest : public LogViewTest,
                             public ::testing::WithParamInterface<NarrowingCase> {};

// Once the wide lines are gone, the range is that of the lines left.
TEST_P(LogViewNarrowingTest, TheHorizontalRangeShrinksWhenTheWideLinesGo) {
    m_edit.SetWindowText((HexLine(1400) + "\r\nshort\r\n").c_str());
    QScrollBar* h = View()->horizontalScrollBar();
    ASSERT_TRUE(PumpUntil([&] { return h->maximum() > 1000; }, 2000));
    (void)View()->viewport()->grab(); // the wide line has been on the screen
    GetParam().narrow(m_edit);
    EXPECT_TRUE(PumpUntil([&] { return h->maximum() == 0; }, 2000))
        << "short lines fit the view, yet the bar scrolls " << h->maximum() << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Cases, LogViewNarrowingTest, ::testing::ValuesIn(kNarrowings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {
TEST_F(LogViewTest, AScreenReaderGetsTheTextAndTheSelection) {
    m_edit.SetWindowText("first\r\nsecond");
    m_edit.SetSel(2, 9, TRUE);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(View());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().readOnly);
    EXPECT_EQ(a->text(QAccessible::Value), QString("first\r\nsecond"));
    QAccessibleTextInterface* t = a->textInterface();
    ASSERT_NE(t, nullptr);
    int s = 0, e = 0;
    t->selection(0, &s, &e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 9);
    EXPECT_EQ(t->characterCount(), 13);
}
QString TextOf(CEdit& edit) {
    CString text;
    edit.GetWindowText(text);
    return QString::fromUtf8(static_cast<LPCTSTR>(text));
}

// What a screen reader is told as the log changes: the text that came and the text that went,
// at the frame that shows it, so that its copy of the text is the log's after every frame.
TEST_F(LogViewTest, AScreenReaderIsToldWhatCameAndWhatWentAtEachFrame) {
    PaintCounter paints(View()->viewport());
    ASSERT_TRUE(PumpUntil([&] { return paints.Count() > 0; }, 2000));
    AccessibleEvents events;
    PumpPending();
    const auto dropLines = [this](int lines) {
        m_edit.SetSel(0, m_edit.LineIndex(lines), TRUE);
        m_edit.ReplaceSel("");
    };
    const struct {
        const char* step;
        std::function<void()> act;
        int removals; // text-removed events the frame brings
    } steps[] = {
        {"lines come",
         [&] {
             for (int i = 0; i < 50; ++i)
                 Append(("41 42 43 " + std::to_string(i) + "\r\n").c_str());
         },
         0},
        {"a line that is not ASCII", [&] { Append("\xE6\xB5\x8B\xE8\xAF\x95 test\r\n"); }, 0},
        {"a trim takes the older half, a line comes",
         [&] {
             dropLines(m_edit.GetLineCount() / 2);
             Append("after the trim\r\n");
         },
         1},
        {"lines come and a trim takes them and more before the frame",
         [&] {
             for (int i = 0; i < 20; ++i)
                 Append(("new " + std::to_string(i) + "\r\n").c_str());
             dropLines(m_edit.GetLineCount() - 3);
         },
         1},
        {"the log is cleared", [&] { m_edit.SetWindowText(""); }, 1},
        {"a text is set", [&] { m_edit.SetWindowText("one\r\ntwo\r\n"); }, 0},
        {"a line is changed in the middle",
         [&] {
             m_edit.SetSel(5, 8, TRUE);
             m_edit.ReplaceSel("TWO");
         },
         1},
    };
    QString told; // the screen reader's copy, from the log it knew at the start: empty
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        events.Clear();
        const int before = paints.Count();
        s.act();
        EXPECT_EQ(events.TextEventCount(View()), 0) << "told before the frame";
        ASSERT_TRUE(PumpUntil([&] { return paints.Count() > before; }, 2000)) << "no frame";
        PumpPending();
        const int frames = paints.Count() - before;
        const auto inserted = events.OfType(QAccessible::TextInserted, View());
        const auto removed = events.OfType(QAccessible::TextRemoved, View());
        EXPECT_LE(static_cast<int>(inserted.size()), frames) << "more than one insertion a frame";
        EXPECT_EQ(static_cast<int>(removed.size()), s.removals);
        told = events.TextAsTold(View(), told);
        EXPECT_EQ(told.toStdString(), TextOf(m_edit).toStdString());
    }
}

// A screen reader that comes while the log holds text learns that text by reading it, and is
// told only what changes from then on.
TEST_F(LogViewTest, AScreenReaderThatComesLaterIsToldOnlyWhatChangesThen) {
    Append("before\r\n");
    PaintCounter paints(View()->viewport());
    ASSERT_TRUE(PumpUntil([&] { return paints.Count() > 0; }, 2000));
    AccessibleEvents events;
    Append("after\r\n");
    ASSERT_TRUE(PumpUntil([&] { return events.TextEventCount(View()) > 0; }, 2000));
    const auto inserted = events.OfType(QAccessible::TextInserted, View());
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0].position, 8);
    EXPECT_EQ(inserted[0].text.toStdString(), "after\r\n");
}

// Counts the paint passes of a window: one per update request it handles.
class PassCounter : public QObject {
public:
    explicit PassCounter(QWidget* window) { window->installEventFilter(this); }
    int Passes() const { return m_passes; }
    bool eventFilter(QObject*, QEvent* e) override {
        m_passes += e->type() == QEvent::UpdateRequest;
        return false;
    }

private:
    int m_passes = 0;
};

// A page under a steady peer: every millisecond or so a line for the log and a new text for
// the label beside it. Each shows at most once per frame, and both in the same pass of the
// window, not each at its own moment.
TEST_F(LogViewTest, TheLogAndTheLabelsBesideItPaintInOnePassPerFrame) {
    CWnd* label = m_dlg.GetDlgItem(IDC_T_LABEL);
    ASSERT_NE(label, nullptr);
    PumpPending();
    PassCounter count(View()->window());
    PaintCounter paints(View()->viewport());
    QElapsedTimer clock;
    clock.start();
    int lines = 0;
    RunLoopUntil(
        [&] {
            Append(("line " + std::to_string(++lines) + "\r\n").c_str());
            label->SetWindowText(("RX:" + std::to_string(lines)).c_str());
            // Half a second of frames, and lines enough that many come within each frame even
            // on a slow, busy machine.
            return clock.elapsed() >= 500 && lines > 100;
        },
        5000);
    const double frames = static_cast<double>(clock.elapsed()) / 16;
    EXPECT_GT(lines, 100);
    EXPECT_GT(paints.Count(), 0);
    EXPECT_LE(paints.Count(), frames + 2) << "the log painted more often than once per frame";
    EXPECT_LE(count.Passes(), frames + 2) << "the label and the log painted in separate passes";
}

} // namespace
