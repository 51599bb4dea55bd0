// The About box of the running program on a desktop: a real X server with a window manager
// (RunOnDesktop.sh starts both). Help, About is chosen with the keyboard through the window
// system's queue, and what the X server shows inside the box is read back from the screen
// itself, as a screenshot of the whole screen reads it: it must be the box's own painting, not
// an empty or black area.
#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <string>

#include "AppFixture.h"
#include "Desktop.h"
#include "SystemInput.h"
#include "WindowSystemInput.h"

namespace {

// What the screen shows in the window's client area, and what the window paints there.
struct ScreenAndPainting {
    QImage screen;
    QImage painted;
};

ScreenAndPainting Capture(QWidget* window) {
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    QScreen* screen = window->screen();
    // Window 0 is the root window: the screen as the X server composes it, every window on it.
    const QImage shown = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return {shown, painted};
}

// The share of pixels that are the same in both, 0 when the sizes differ.
double SameShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 0;
    long same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            same += a.pixel(x, y) == b.pixel(x, y) ? 1 : 0;
    return static_cast<double>(same) / (static_cast<double>(a.width()) * a.height());
}

double BlackShare(const QImage& image) {
    if (image.isNull())
        return 1;
    long black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            black += (image.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    return static_cast<double>(black) / (static_cast<double>(image.width()) * image.height());
}

using AboutOnDesktopTest = AppTest;

TEST_F(AboutOnDesktopTest, HelpAboutShowsTheBoxPaintedOnTheScreen) {
    if (!OnX11())
        GTEST_SKIP() << "needs an X server with a window manager (run through RunOnDesktop.sh)";
    Start();
    QWidget* main = Frame()->m_hWnd;
    ASSERT_TRUE(PumpUntil([main] { return Framed(main); }, 10000))
        << "the window manager did not frame the main window";
    ASSERT_TRUE(PumpUntil([main] { return QApplication::activeWindow() == main; }, 5000));

    // The box runs its own modal loop: it is looked at from inside that loop, once the window
    // manager has framed it, as soon as the screen shows its painting or at the latest five
    // seconds after it was framed.
    std::string title;
    bool looked = false;
    ScreenAndPainting seen;
    QTimer watch;
    QDeadlineTimer deadline(QDeadlineTimer::Forever);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (looked || modal == nullptr || !Framed(modal))
            return;
        if (deadline.isForever())
            deadline.setRemainingTime(5000);
        title = modal->windowTitle().toStdString();
        seen = Capture(modal);
        if (SameShare(seen.screen, seen.painted) < 0.99 && !deadline.hasExpired())
            return; // not on the screen yet
        looked = true;
        QueueKey(modal, Qt::Key_Escape);
    });
    watch.start(20);

    QueueKey(main, Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
        << "Alt+H did not open the Help menu";
    SystemKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    ASSERT_TRUE(
        PumpUntil([&] { return looked && QApplication::activeModalWidget() == nullptr; }, 15000))
        << "the About box did not open, or Esc did not close it";
    watch.stop();

    EXPECT_EQ(title, "About tarvex");
    EXPECT_FALSE(seen.painted.isNull());
    EXPECT_LT(BlackShare(seen.screen), 0.5) << "the box is black on the screen";
    EXPECT_GE(SameShare(seen.screen, seen.painted), 0.99)
        << "the screen does not show what the box paints";
    CloseAndEnd();
}

} // namespace
