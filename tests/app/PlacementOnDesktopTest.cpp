// The main window's placement on a small screen at a high resolution: 1280 by 800 pixels at 144
// dots per inch, under a window manager that frames the window (RunOnDesktop.sh with the screen
// and the resolution this program's test entry gives it). What the desktop shows is the frame:
// the first window, and a stored one moved back onto the screen, fit the work area frame and
// all; a stored one that the user can reach stays as it was.
#include <QWidget>

#include "AppFixture.h"
#include "Desktop.h"

namespace {

class PlacementOnDesktopTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (!OnX11())
            GTEST_SKIP() << "needs an X server with a window manager (run through RunOnDesktop.sh)";
    }
    QWidget* Main() const { return Frame()->m_hWnd; }
    // Starts the program and waits until the window manager has framed its window.
    void StartFramed() {
        Start();
        ASSERT_TRUE(PumpUntil([this] { return Framed(Main()); }, 10000))
            << "the window manager did not frame the main window";
    }
    bool FrameInWorkArea() const { return WorkAreaOf(Main()).contains(Main()->frameGeometry()); }
    void StorePlacement(int left, int top, int right, int bottom) {
        WriteProfile("Left", left);
        WriteProfile("Top", top);
        WriteProfile("Right", right);
        WriteProfile("Bottom", bottom);
    }
};

TEST_F(PlacementOnDesktopTest, TheFirstWindowFitsTheWorkArea) {
    StartFramed();
    ASSERT_LT(WorkAreaOf(Main()).height(), 564) << "the screen is not the small one of the test";
    EXPECT_TRUE(PumpUntil([this] { return FrameInWorkArea(); }, 3000))
        << "frame " << Main()->frameGeometry().x() << "," << Main()->frameGeometry().y() << " "
        << Main()->frameGeometry().width() << "x" << Main()->frameGeometry().height()
        << ", work area " << WorkAreaOf(Main()).width() << "x" << WorkAreaOf(Main()).height();
    EXPECT_EQ(Main()->frameGeometry().topLeft(), WorkAreaOf(Main()).topLeft());
    CloseAndEnd();
}

TEST_F(PlacementOnDesktopTest, AStoredPlacementMovedBackOntoTheScreenFitsFrameAndAll) {
    StartFramed();
    const QRect work = WorkAreaOf(Main());
    CloseAndEnd();
    const struct {
        const char* name;
        int left, top, right, bottom;
    } cases[] = {
        {"title bar below the bottom edge", 100, work.bottom() + 100, 500, work.bottom() + 400},
        {"title bar above the top edge", 100, -500, 500, -200},
        {"far beyond the bottom right", 5000, 5000, 5400, 5300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorePlacement(c.left, c.top, c.right, c.bottom);
        StartFramed();
        EXPECT_TRUE(PumpUntil([this] { return FrameInWorkArea(); }, 3000))
            << "frame " << Main()->frameGeometry().y() << " to " << Main()->frameGeometry().bottom()
            << ", work area to " << work.bottom();
        EXPECT_EQ(Main()->size(), QSize(400, 300)) << "the size is kept where it fits";
        CloseAndEnd();
    }
}

// A window the user left partly beyond an edge, its title bar within reach, opens where it was.
TEST_F(PlacementOnDesktopTest, AStoredPlacementWithinReachIsLeftAsItWas) {
    StorePlacement(700, 300, 1100, 700);
    StartFramed();
    PumpPending();
    EXPECT_EQ(Main()->frameGeometry().topLeft(), QPoint(700, 300));
    EXPECT_EQ(Main()->size(), QSize(400, 400));
    CloseAndEnd();
}

} // namespace
