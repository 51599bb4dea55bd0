// The receive log holding lines back while it follows its end: whatever comes, the control
// ends up as appending every line at once would have left it, and it shows, takes input and
// answers assistive technology with every line in.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QEvent>
#include <random>
#include <string>

#include "AccessibleEvents.h"
#include "LogHost.h"
#include "PaintCounter.h"
#include "UiFixture.h"
#include "WindowSystemInput.h"
#include "common/LogEdit.h"
#include "platform/controls/LogTextView.h"

namespace {

// What the user and the program can learn of a log.
struct LogState {
    std::string text;
    int selStart = 0, selEnd = 0;
    int lines = 0;
    int firstVisible = 0;
    bool operator==(const LogState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LogState& s) {
    return os << s.text.size() << " characters, " << s.lines << " lines, selection " << s.selStart
              << "-" << s.selEnd << ", top line " << s.firstVisible;
}

LogState StateOf(CLogEdit& log) {
    LogState s;
    CString text;
    log.GetWindowText(text);
    s.text = text.Str();
    log.GetSel(s.selStart, s.selEnd);
    s.lines = log.GetLineCount();
    s.firstVisible = log.GetFirstVisibleLine();
    return s;
}

class LogHoldTest : public UiTest {
protected:
    void SetUp() override {
        RegisterLogHostTemplate();
        for (Side& side : m_sides) {
            ASSERT_TRUE(side.host.Create(IDD_LOGHOST, &side.top));
            ShowAndActivate(&side.top);
        }
        Reference().SetHoldBack(false);
        Configure(60000, 300);
    }
    void Configure(int limit, int reserve) {
        for (Side& side : m_sides) {
            side.host.m_log.SetWindowText("");
            side.host.m_log.SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(limit));
            side.host.m_log.SetTrimReserve(reserve);
        }
    }
    // The log under test, which holds lines back, and one that puts each line in at once.
    CLogEdit& Held() { return m_sides[0].host.m_log; }
    CLogEdit& Reference() { return m_sides[1].host.m_log; }
    CLogTextView* HeldView() { return dynamic_cast<CLogTextView*>(Held().m_hWnd); }
    void AppendToBoth(const std::string& line) {
        Held().AppendLine(line.c_str());
        Reference().AppendLine(line.c_str());
    }
    // How much of the text the held log's control has now, without asking the log.
    int ControlLength() { return HeldView()->Model().Length(); }

    struct Side {
        CHostWindow top;
        CLogHost<CLogEdit> host;
    };
    Side m_sides[2];
};

// A run of lines and of what users and pages do between them, made from a seed so that every
// run is the same: lines around the limit and the reserve, lines that cannot be held (a CR, a
// character outside ASCII), a user who selects older text or scrolls up, and looks at the log
// now and then (each look puts the held lines in).
struct Mix {
    const char* name;
    int limit;
    int reserve;
    int longest; // characters of a line, at most
    int steps;
    unsigned seed;
};

void PrintTo(const Mix& mix, std::ostream* os) {
    *os << mix.name;
}

class LogHoldMixTest : public LogHoldTest, public ::testing::WithParamInterface<Mix> {};

TEST_P(LogHoldMixTest, EndsAsAppendingEachLineAtOnce) {
    const Mix& mix = GetParam();
    Configure(mix.limit, mix.reserve);
    std::mt19937 random(mix.seed);
    const auto roll = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int looks = 0, held = 0;
    for (int step = 0; step < mix.steps; ++step) {
        const int what = roll(100);
        if (what < 78) {
            const int length = roll(mix.longest + 1);
            AppendToBoth(
                std::string(static_cast<std::size_t>(length), static_cast<char>('A' + step % 26)));
            held += ControlLength() != Reference().GetWindowTextLength();
        } else if (what < 82) {
            // A CR or a character outside ASCII: in a line that fits, or past where the limit
            // cuts a long one.
            const std::string plain(static_cast<std::size_t>(roll(mix.longest + 1)), 'x');
            AppendToBoth(plain + (what % 2 ? "cr\r\ninside" : "caf\xC3\xA9"));
        } else if (what < 90) {
            SCOPED_TRACE(step);
            ASSERT_EQ(StateOf(Held()), StateOf(Reference()));
            ++looks;
        } else if (what < 93) {
            const int length = Reference().GetWindowTextLength();
            const int start = roll(length + 1);
            const int end = std::min(length, start + roll(20));
            for (CLogEdit* log : {&Held(), &Reference()})
                log->SetSel(start, end, TRUE);
        } else if (what < 97) {
            for (CLogEdit* log : {&Held(), &Reference()}) {
                const int length = log->GetWindowTextLength();
                log->SetSel(length, length);
            }
        } else {
            const int lines = roll(5);
            for (CLogEdit* log : {&Held(), &Reference()})
                log->LineScroll(-lines);
        }
    }
    EXPECT_EQ(StateOf(Held()), StateOf(Reference()));
    EXPECT_GT(looks, 0);
    EXPECT_GT(held, mix.steps / 4) << "the lines were not held";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LogHoldMixTest,
    ::testing::Values(
        // The UDP page's log under 1400-byte datagrams in hex view, and under short ones.
        Mix{"HexDatagrams", 60000, 300, 4200, 400, 1}, Mix{"ShortLines", 60000, 300, 200, 3000, 2},
        // A small log, where every case of the limit comes often: the limit in a line, in its
        // break or right after it, a line longer than the log, a log that is one full line.
        Mix{"TinyLogShortLines", 120, 10, 30, 4000, 3},
        Mix{"TinyLogLongLines", 120, 10, 150, 4000, 4}, Mix{"NoReserve", 64, 0, 20, 4000, 5},
        Mix{"ReserveAboveLimit", 50, 80, 20, 2000, 6},
        Mix{"LinesNearTheLimit", 1000, 30, 1000, 3000, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines far beyond what the log keeps come and go without a frame: the control gets only
// those that are still there, once it is used.
TEST_F(LogHoldTest, LinesDroppedBeforeTheControlIsUsedNeverReachIt) {
    for (int i = 0; i < 2000; ++i)
        AppendToBoth(std::string(4200, static_cast<char>('a' + i % 26)));
    EXPECT_LE(ControlLength(), 60000);
    EXPECT_EQ(StateOf(Held()), StateOf(Reference()));
}

TEST_F(LogHoldTest, TheNextFramePaintsEveryHeldLine) {
    PaintCounter paints(HeldView()->viewport());
    PumpUntil([&] { return paints.Count() > 0; }, 2000); // the first paint of the window
    const int before = paints.Count();
    for (int i = 0; i < 50; ++i)
        AppendToBoth("41 42 43 " + std::to_string(i));
    const std::string whole = StateOf(Reference()).text;
    ASSERT_LT(ControlLength(), static_cast<int>(whole.size())) << "the lines were not held";
    ASSERT_TRUE(PumpUntil([&] { return paints.Count() > before; }, 2000))
        << "held lines asked for no frame";
    EXPECT_EQ(HeldView()->Model().Text().toStdString(), whole) << "the frame showed old text";
    EXPECT_EQ(HeldView()->FirstVisibleLine(), Reference().GetFirstVisibleLine());
}

TEST_F(LogHoldTest, KeysWorkOnEveryHeldLine) {
    ShowAndActivate(&m_sides[0].top);
    Held().SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return HeldView()->hasFocus(); }, 2000));
    for (int i = 0; i < 20; ++i)
        AppendToBoth("line " + std::to_string(i));
    ASSERT_LT(ControlLength(), Reference().GetWindowTextLength()) << "the lines were not held";
    // Ctrl+A selects all the log has, held lines too, and the selection then stays.
    QueueKey(HeldView()->window(), Qt::Key_A, Qt::ControlModifier, "a");
    ASSERT_TRUE(PumpUntil([&] { return HeldView()->Anchor() != HeldView()->Caret(); }, 2000));
    int start = -1, end = -1;
    Held().GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, Reference().GetWindowTextLength());
}

TEST_F(LogHoldTest, AScreenReaderReadsEveryHeldLine) {
    for (int i = 0; i < 20; ++i)
        AppendToBoth("41 42 " + std::to_string(i));
    ASSERT_LT(ControlLength(), Reference().GetWindowTextLength()) << "the lines were not held";
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(HeldView());
    ASSERT_NE(log, nullptr);
    ASSERT_NE(log->textInterface(), nullptr);
    EXPECT_EQ(log->textInterface()->characterCount(), Reference().GetWindowTextLength());
    EXPECT_EQ(log->text(QAccessible::Value).toStdString(), StateOf(Reference()).text);
}

// A screen reader follows the log as the frames show it: the held lines that came are told
// as one insertion a frame, the lines the trims took as a removal, and its copy of the text
// is the log's after every frame, whether the lines were held or put in at once.
TEST_F(LogHoldTest, AScreenReaderIsToldOfTheHeldLinesAndOfTheTrimsAtEachFrame) {
    Configure(2000, 100);
    CLogTextView* views[] = {HeldView(), dynamic_cast<CLogTextView*>(Reference().m_hWnd)};
    PaintCounter paints[] = {PaintCounter(views[0]->viewport()),
                             PaintCounter(views[1]->viewport())};
    const auto paintedSince = [&](const int(&before)[2]) {
        return paints[0].Count() > before[0] && paints[1].Count() > before[1];
    };
    ASSERT_TRUE(PumpUntil([&] { return paintedSince({0, 0}); }, 2000));
    PumpPending();
    AccessibleEvents events;
    QString told[2];
    int removals = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        events.Clear();
        const int before[2] = {paints[0].Count(), paints[1].Count()};
        for (int i = 0; i < 15; ++i)
            AppendToBoth("41 42 43 44 45 " + std::to_string(round) + "." + std::to_string(i));
        ASSERT_LT(ControlLength(), Reference().GetWindowTextLength()) << "the lines were not held";
        ASSERT_TRUE(PumpUntil([&] { return paintedSince(before); }, 2000));
        PumpPending();
        for (int side = 0; side < 2; ++side) {
            EXPECT_LE(events.OfType(QAccessible::TextInserted, views[side]).size(),
                      static_cast<std::size_t>(paints[side].Count() - before[side]));
            told[side] = events.TextAsTold(views[side], told[side]);
            EXPECT_EQ(told[side].toStdString(), views[side]->Model().Text().toStdString())
                << (side == 0 ? "held" : "at once");
        }
        removals += static_cast<int>(events.OfType(QAccessible::TextRemoved, views[0]).size());
    }
    EXPECT_GT(removals, 0) << "no trim was told";
}

} // namespace
