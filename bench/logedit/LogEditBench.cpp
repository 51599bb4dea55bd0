// The receive log held at the pages' limit (60000 characters, reserve 300): appends per second
// for short and long lines, with the caret at the end and with the user scrolled up, and the
// cost of one trim of the older half.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/BlockDisplay.h"
#include "common/LogEdit.h"
#include "platform/core/Resources.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/dialogs/Dialog.h"
#include "platform/window/PlatformApp.h"

namespace {

constexpr int IDD_BENCH = 9300;
constexpr int IDC_BENCH_LOG = 1010;
constexpr DlgItemTemplate kItems[] = {
    {IDC_BENCH_LOG, "EDIT", "", 1, 1, 362, 140,
     ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL |
         WS_HSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
     0},
};
constexpr DialogTemplate kTemplate = {
    IDD_BENCH, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 365, 145, "bench", "System", 10, kItems,
    1};

class CBenchDialog : public CDialog {
public:
    CBenchDialog() : CDialog(IDD_BENCH) {}
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_BENCH_LOG, m_log); }
    CLogEdit m_log;
};

struct Log {
    CBenchDialog dlg;
    Log() {
        dlg.Create(IDD_BENCH);
        dlg.m_log.SendMessage(EM_LIMITTEXT, 60000);
        dlg.m_log.SetTrimReserve(300);
    }
    // Up to 59000 characters, or as far as whole lines fit under the limit.
    void FillTo(const std::string& line) {
        const int lineLength = static_cast<int>(line.size()) + 2;
        while (dlg.m_log.GetWindowTextLength() < 59000 &&
               dlg.m_log.GetWindowTextLength() + lineLength <= 60000)
            dlg.m_log.AppendLine(line.c_str());
    }
    void ScrollUp() {
        dlg.m_log.SetSel(10, 10, TRUE);
        dlg.m_log.LineScroll(-50);
    }
};

std::string Line(int n) {
    return std::string(static_cast<std::size_t>(n), 'A');
}

void BM_AppendLine(benchmark::State& state) {
    Log log;
    const std::string line = Line(static_cast<int>(state.range(0)));
    log.FillTo(line);
    if (state.range(1))
        log.ScrollUp();
    // Every thousand appends the log is looked at, as a frame does, which puts in the lines it
    // held back since: their cost is counted with the appends.
    int sinceLook = 0;
    for (auto _ : state) {
        log.dlg.m_log.AppendLine(line.c_str());
        if (++sinceLook == 1000) {
            sinceLook = 0;
            benchmark::DoNotOptimize(log.dlg.m_log.GetWindowTextLength());
        }
    }
    state.SetItemsProcessed(state.iterations());
    QCoreApplication::processEvents();
}
BENCHMARK(BM_AppendLine)->ArgsProduct({{64, 600}, {0, 1}})->ArgNames({"chars", "scrolledUp"});

// What a page does to show one received block in hex view, at the log's limit: the hex text,
// its decoding and the append.
void BM_ShowBlockHex(benchmark::State& state) {
    Log log;
    const std::vector<unsigned char> block(static_cast<std::size_t>(state.range(0)), 0x4F);
    std::vector<char> display(204800);
    CString text;
    for (int i = 0; i < 100; ++i)
        ShowBlockInLog(log.dlg.m_log, block.data(), static_cast<int>(block.size()), true,
                       display.data(), static_cast<int>(display.size()), text);
    for (auto _ : state)
        ShowBlockInLog(log.dlg.m_log, block.data(), static_cast<int>(block.size()), true,
                       display.data(), static_cast<int>(display.size()), text);
    state.SetItemsProcessed(state.iterations());
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ShowBlockHex)->Arg(64)->Arg(1400)->ArgName("bytes");

// Appends per second, measured over at least half a second of appends (trims included).
double AppendsPerSecond(int chars, bool scrolledUp) {
    Log log;
    const std::string line = Line(chars);
    log.FillTo(line);
    if (scrolledUp)
        log.ScrollUp();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long n = 0;
    while (Clock::now() - start < std::chrono::milliseconds(500) && n < 50'000'000) {
        for (int i = 0; i < 1000; ++i)
            log.dlg.m_log.AppendLine(line.c_str());
        n += 1000;
        QCoreApplication::processEvents(); // the repaints the appends asked for
    }
    return static_cast<double>(n) / std::chrono::duration<double>(Clock::now() - start).count();
}

// The cost of one trim: an append to a log just past the reserve.
double TrimMicroseconds(int chars) {
    Log log;
    const std::string line = Line(chars);
    double total = 0;
    const int rounds = 20;
    for (int r = 0; r < rounds; ++r) {
        log.dlg.m_log.SetWindowText("");
        log.FillTo(line);
        while (60000 - log.dlg.m_log.GetWindowTextLength() >= 300 + chars + 2)
            log.dlg.m_log.AppendLine(line.c_str());
        log.dlg.m_log.AppendLine(line.c_str()); // the last append before the trim
        const auto start = std::chrono::steady_clock::now();
        log.dlg.m_log.AppendLine(line.c_str());
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    return total / rounds;
}

// One frame of a log that holds a single 60000-character line with the caret at its end, as a
// text-view flood of large blocks leaves it.
double PaintLongLineMs() {
    Log log;
    log.dlg.m_log.SetWindowText(std::string(60000, 'W').c_str());
    log.dlg.m_log.SetSel(60000, 60000, FALSE);
    QWidget* view = log.dlg.m_log.m_hWnd;
    const int rounds = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        log.dlg.m_log.SendMessage(WM_SETREDRAW, TRUE); // asks for a repaint
        (void)view->grab();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count() /
           rounds;
}

// One frame of a log at its limit that follows its end, in milliseconds: with `fresh` new
// lines since the last frame (every line in view is new when many lines come between two
// frames), or with none.
double FrameMs(int chars, int fresh) {
    Log log;
    const std::string line = Line(chars);
    log.FillTo(line);
    // The text's own part of the frame: the scroll bars paint apart.
    QWidget* view = static_cast<QAbstractScrollArea*>(log.dlg.m_log.m_hWnd)->viewport();
    (void)view->grab();
    const int rounds = 50;
    double total = 0;
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < fresh; ++k)
            log.dlg.m_log.AppendLine(line.c_str());
        const auto start = std::chrono::steady_clock::now();
        (void)view->grab();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    return total / rounds;
}

// The same load on a stock Qt plain-text editor, which lays out every line it is given: the
// figure the log control is compared with.
double PlainTextAppendsPerSecond(int chars) {
    QPlainTextEdit edit;
    edit.resize(730, 280);
    edit.show();
    edit.setReadOnly(true);
    const QString line = QString(chars, QChar('A'));
    auto trim = [&] {
        if (edit.document()->characterCount() < 59700)
            return;
        QTextCursor c(edit.document());
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                       edit.document()->blockCount() / 2);
        c.removeSelectedText();
    };
    while (edit.document()->characterCount() < 59000)
        edit.appendPlainText(line);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long n = 0;
    while (Clock::now() - start < std::chrono::milliseconds(500) && n < 10'000'000) {
        for (int i = 0; i < 100; ++i) {
            trim();
            edit.appendPlainText(line);
        }
        n += 100;
        QCoreApplication::processEvents();
    }
    return static_cast<double>(n) / std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CPlatformApp app(argc, argv);
    static const DialogTemplate* const table[] = {&kTemplate};
    RegisterDialogTemplates(table, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // TARVEX_BENCH_FRAMES=n: only the frames, each n times as often, for a profiler.
    const char* framesOnly = std::getenv("TARVEX_BENCH_FRAMES");
    const int frameRepeats = framesOnly != nullptr ? std::max(1, std::atoi(framesOnly)) : 1;
    for (int chars : {64, 600, 4200}) {
        if (framesOnly != nullptr)
            break;
        const double atEnd = AppendsPerSecond(chars, false);
        const double up = AppendsPerSecond(chars, true);
        std::printf("figure: logedit_append_%d_at_end %.0f appends/s\n", chars, atEnd);
        std::printf("figure: logedit_append_%d_scrolled_up %.0f appends/s\n", chars, up);
        std::printf("ratio: logedit_append_%d_at_end_over_scrolled_up %.2f\n", chars, atEnd / up);
        std::printf("figure: logedit_trim_%d %.1f us\n", chars, TrimMicroseconds(chars));
        const double plain = PlainTextAppendsPerSecond(chars);
        std::printf("figure: plaintextedit_append_%d %.0f appends/s\n", chars, plain);
        std::printf("ratio: logedit_over_plaintextedit_%d %.1f\n", chars, atEnd / plain);
    }
    if (framesOnly == nullptr)
        std::printf("figure: logedit_paint_60000_char_line %.2f ms\n", PaintLongLineMs());
    for (int repeat = 1; repeat < frameRepeats; ++repeat)
        for (int chars : {192, 4200})
            (void)FrameMs(chars, 40);
    for (int chars : {192, 4200}) {
        std::printf("figure: logedit_frame_%d_all_new %.3f ms\n", chars, FrameMs(chars, 40));
        std::printf("figure: logedit_frame_%d_one_new %.3f ms\n", chars, FrameMs(chars, 1));
        std::printf("figure: logedit_frame_%d_unchanged %.3f ms\n", chars, FrameMs(chars, 0));
    }
    benchmark::Shutdown();
    return 0;
}
