// How often the receive log paints while blocks arrive: its text and its scroll bars at most
// once per frame it asks for, whether it follows the newest line or the user reads older ones.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <string>

#include "LogHost.h"
#include "PaintCounter.h"
#include "UiFixture.h"
#include "common/LogEdit.h"
#include "platform/controls/LogTextView.h"

namespace {

// The hex text of a datagram, as the pages show it.
std::string HexLine(int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += "41 ";
    return s;
}

struct Load {
    const char* name;
    int bytes;       // per datagram
    bool scrolledUp; // the user reads the first lines
};

void PrintTo(const Load& load, std::ostream* os) {
    *os << load.name;
}

// Datagrams of 1400 bytes fill the log in 14 lines, so it trims every seventh; 90 lines of
// 100-byte datagrams fit, so the user's view is kept throughout.
constexpr Load kLoads[] = {
    {"AtTheEndWithTrims", 1400, false},
    {"ScrolledUp", 100, true},
};

class LogPaintTest : public UiTest, public ::testing::WithParamInterface<Load> {
protected:
    void SetUp() override {
        RegisterLogHostTemplate();
        ASSERT_TRUE(m_host.Create(IDD_LOGHOST, &m_top));
        ShowAndActivate(&m_top);
        m_host.m_log.SendMessage(EM_LIMITTEXT, 60000);
        m_host.m_log.SetTrimReserve(300);
    }
    CLogTextView* View() { return dynamic_cast<CLogTextView*>(m_host.m_log.m_hWnd); }
    // Until the view has painted what it was last asked to.
    void Settle() {
        const long long asked = View()->FramesAsked();
        PumpUntil([&] { return View()->FramesAsked() > asked; }, 200);
        QCoreApplication::processEvents();
    }
    CHostWindow m_top;
    CLogHost<CLogEdit> m_host;
};

// Blocks arrive one notification at a time, the events of the window handled between them.
TEST_P(LogPaintTest, AppendsPaintTextAndScrollBarsAtMostOncePerFrame) {
    const bool scrolledUp = GetParam().scrolledUp;
    CLogEdit& log = m_host.m_log;
    const std::string line = HexLine(GetParam().bytes);
    for (int i = 0; i < 30; ++i)
        log.AppendLine(line.c_str());
    if (scrolledUp)
        log.SetSel(10, 10, TRUE); // the user reads the first lines
    Settle();
    ASSERT_NE(View(), nullptr);
    PaintCounter text(View()->viewport());
    PaintCounter hBar(View()->horizontalScrollBar());
    PaintCounter vBar(View()->verticalScrollBar());
    const long long asked = View()->FramesAsked();
    const int top = log.GetFirstVisibleLine();
    for (int i = 0; i < 60; ++i) {
        log.AppendLine(line.c_str());
        QCoreApplication::processEvents();
    }
    const long long frames = View()->FramesAsked() - asked;
    EXPECT_LE(text.Count(), frames);
    // A bar changed in a frame is painted with the next one.
    EXPECT_LE(hBar.Count(), frames + 1);
    EXPECT_LE(vBar.Count(), frames + 1);
    if (scrolledUp) {
        DWORD start = 0, end = 0;
        log.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 10u);
        EXPECT_EQ(log.GetFirstVisibleLine(), top) << "the view stays where the user read";
    }
    Settle();
    EXPECT_GT(View()->FramesAsked(), asked) << "the new lines were never painted";
}

INSTANTIATE_TEST_SUITE_P(Loads, LogPaintTest, ::testing::ValuesIn(kLoads),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
