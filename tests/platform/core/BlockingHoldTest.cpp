// The hold of a blocking call: only painting goes on; input and deferred deliveries come
// afterwards, from the event loop: the input first, then the deliveries, each in the order
// it arrived.
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "LoopbackPeer.h"
#include "Pump.h"
#include "UiFixture.h"
#include "WindowSystemInput.h"
#include "platform/core/BlockingHold.h"

namespace {

void PostKey(QWidget* target, Qt::Key key, const QString& text) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

class PaintCounter : public QWidget {
public:
    int paints = 0;
    int paintsDuringHold = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        if (CBlockingHold::IsActive())
            ++paintsDuringHold;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

struct Pipe {
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        readEnd.Reset(fds[0]);
        writeEnd.Reset(fds[1]);
    }
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

} // namespace

TEST(BlockingHoldDefer, RunsFromTheEventLoopAfterTheOutermostHoldInOrder) {
    std::vector<int> ran;
    {
        CBlockingHold outer;
        EXPECT_TRUE(CBlockingHold::IsActive());
        {
            CBlockingHold inner;
            CBlockingHold::Defer(nullptr, [&] { ran.push_back(1); });
        }
        EXPECT_TRUE(CBlockingHold::IsActive());
        PumpPending();
        EXPECT_TRUE(ran.empty()) << "ran while a hold was still active";
        CBlockingHold::Defer(nullptr, [&] { ran.push_back(2); });
    }
    EXPECT_FALSE(CBlockingHold::IsActive());
    EXPECT_TRUE(ran.empty()) << "ran inside the hold's end instead of from the event loop";
    EXPECT_TRUE(PumpUntil([&] { return ran.size() == 2; }, 2000));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(BlockingHoldDefer, OnePendingEntryPerKey) {
    int key = 0;
    int runs = 0;
    {
        CBlockingHold hold;
        for (int i = 0; i < 3; ++i)
            CBlockingHold::Defer(&key, [&] { ++runs; });
    }
    EXPECT_TRUE(PumpUntil([&] { return runs > 0; }, 2000));
    PumpPending();
    EXPECT_EQ(runs, 1);

    // Once delivered, the key may be queued again.
    {
        CBlockingHold hold;
        CBlockingHold::Defer(&key, [&] { ++runs; });
    }
    EXPECT_TRUE(PumpUntil([&] { return runs == 2; }, 2000));
}

TEST(BlockingHoldDefer, EntryReleasedIntoANewHoldWaitsForThatOneToo) {
    Pipe pipe;
    bool ran = false;
    {
        CBlockingHold first;
        CBlockingHold::Defer(nullptr, [&] { ran = true; });
    }
    {
        CBlockingHold second;
        // The released entry is delivered to the event loop here, inside the second hold.
        EXPECT_EQ(CBlockingHold::WaitFd(pipe.readEnd.Get(), POLLIN, 50), 0);
        EXPECT_FALSE(ran);
    }
    EXPECT_TRUE(PumpUntil([&] { return ran; }, 2000));
}

TEST(BlockingHoldInput, KeysAreHeldAndReplayedInOrderBeforeDeferredCalls) {
    QLineEdit edit;
    edit.show();
    PumpPending();
    QString textSeenByDeferred = "not run";
    {
        CBlockingHold hold;
        PostKey(&edit, Qt::Key_A, "a");
        PumpPending();
        CBlockingHold::Defer(nullptr, [&] { textSeenByDeferred = edit.text(); });
        PostKey(&edit, Qt::Key_B, "b");
        PumpPending();
        EXPECT_EQ(edit.text(), "") << "input reached the widget during the hold";
    }
    EXPECT_TRUE(PumpUntil([&] { return edit.text() == "ab"; }, 2000)) << edit.text().toStdString();
    EXPECT_EQ(textSeenByDeferred, "ab") << "a deferred call came before input held with it";
}

TEST(BlockingHoldInput, TheUserClosingAWindowWaitsForTheHoldToEnd) {
    QWidget window;
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.windowHandle() != nullptr; }, 2000));
    {
        CBlockingHold hold;
        window.windowHandle()->close(); // as the window system's close button does
        PumpPending();
        EXPECT_TRUE(window.isVisible());
    }
    EXPECT_TRUE(PumpUntil([&] { return !window.isVisible(); }, 2000));
}

TEST(BlockingHoldInput, InputOutsideAHoldIsUntouched) {
    QLineEdit edit;
    edit.show();
    PostKey(&edit, Qt::Key_C, "c");
    EXPECT_TRUE(PumpUntil([&] { return edit.text() == "c"; }, 2000));
}

TEST(BlockingHoldInput, InputForAWidgetDeletedMeanwhileIsDropped) {
    auto* edit = new QLineEdit;
    edit->show();
    {
        CBlockingHold hold;
        PostKey(edit, Qt::Key_A, "a");
        PumpPending();
        delete edit;
    }
    PumpPending(); // must not deliver to the deleted widget (the sanitizer build would see it)
    SUCCEED();
}

TEST(BlockingHoldWaitFd, ReportsReadinessOrTimesOut) {
    Pipe pipe;
    EXPECT_EQ(CBlockingHold::WaitFd(pipe.readEnd.Get(), POLLIN, 30), 0);
    ASSERT_EQ(::write(pipe.writeEnd.Get(), "x", 1), 1);
    EXPECT_TRUE(CBlockingHold::WaitFd(pipe.readEnd.Get(), POLLIN, 1000) & POLLIN);
    EXPECT_TRUE(CBlockingHold::WaitFd(pipe.writeEnd.Get(), POLLOUT, 0) & POLLOUT);
}

TEST(BlockingHoldWaitFd, PaintingGoesOnWhileWaiting) {
    PaintCounter widget;
    widget.resize(80, 40);
    widget.show();
    PumpUntil([&] { return widget.paints > 0; }, 2000);
    Pipe pipe;
    widget.update();
    // Waits until the repaint has happened during the wait, or times out.
    CBlockingHold hold;
    for (int i = 0; i < 50 && widget.paintsDuringHold == 0; ++i)
        CBlockingHold::WaitFd(pipe.readEnd.Get(), POLLIN, 20);
    EXPECT_GT(widget.paintsDuringHold, 0);
}

// Input as the window system gives it, under the dispatcher the program runs on.
class BlockingHoldWindowSystem : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QT_NO_GLIB") == nullptr) {
            ASSERT_TRUE(RunsOnGlibDispatcher()) << EventDispatcherName();
        }
        m_window.resize(200, 100);
        m_button = new QPushButton("b", &m_window);
        m_button->setGeometry(10, 10, 80, 30);
        m_window.show();
        ASSERT_TRUE(PumpUntil([&] { return m_window.windowHandle() != nullptr; }, 2000));
        m_button->installEventFilter(&m_presses);
        QObject::connect(m_button, &QPushButton::clicked, [&] {
            ++m_clicks;
            m_clickedDuringHold |= CBlockingHold::IsActive();
        });
    }

    // Records whether each press reached the button as the window system's own.
    struct PressRecorder : QObject {
        std::vector<bool> spontaneous;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress)
                spontaneous.push_back(event->spontaneous());
            return false;
        }
    };

    QWidget m_window;
    QPushButton* m_button = nullptr;
    PressRecorder m_presses;
    int m_clicks = 0;
    bool m_clickedDuringHold = false;
};

TEST_F(BlockingHoldWindowSystem, AClickDuringAWaitIsHandledAfterItAsTheUsersOwn) {
    Pipe pipe;
    QueueClick(m_button);
    EXPECT_EQ(CBlockingHold::WaitFd(pipe.readEnd.Get(), POLLIN, 100), 0);
    EXPECT_EQ(m_clicks, 0) << "the click was handled during the wait";
    EXPECT_TRUE(PumpUntil([&] { return m_clicks == 1; }, 2000));
    EXPECT_FALSE(m_clickedDuringHold);
    EXPECT_EQ(m_presses.spontaneous, std::vector<bool>{true});
}

// The close comes during the first of two waits in a row, the way one send waits more than
// once; it must not get through in the second.
TEST_F(BlockingHoldWindowSystem, ACloseHeldInOneWaitIsHeldInTheNextToo) {
    Pipe pipe;
    QTimer::singleShot(20, &m_window, [&] { CloseNow(&m_window); });
    EXPECT_EQ(CBlockingHold::WaitFd(pipe.readEnd.Get(), POLLIN, 100), 0);
    EXPECT_TRUE(m_window.isVisible());
    QueueClick(m_button);
    EXPECT_EQ(CBlockingHold::WaitFd(pipe.readEnd.Get(), POLLIN, 100), 0);
    EXPECT_TRUE(m_window.isVisible()) << "the close got through in the second wait";
    EXPECT_EQ(m_clicks, 0);
    EXPECT_TRUE(PumpUntil([&] { return !m_window.isVisible(); }, 2000));
    EXPECT_EQ(m_clicks, 1) << "the click came before the close went, in the order of the two";
}

TEST(BlockingHoldWindows, ADestroyAskedForDuringAHoldIsDoneAfterIt) {
    CHostWindow host;
    bool destroyedDuringHold = false;
    {
        CBlockingHold outer;
        {
            CBlockingHold inner;
            EXPECT_TRUE(host.DestroyWindow());
        }
        PumpPending();
        destroyedDuringHold = host.m_hWnd == nullptr;
    }
    EXPECT_FALSE(destroyedDuringHold);
    EXPECT_TRUE(PumpUntil([&] { return host.m_hWnd == nullptr; }, 2000));
}

// A message box shown after a blocking call is modal: a close of the window behind it, held
// during the call, must not close that window from under the message box (the window system
// would not deliver it either).
TEST_F(BlockingHoldWindowSystem, AHeldCloseOfAWindowBehindAModalOneIsDropped) {
    Pipe pipe;
    QTimer::singleShot(10, &m_window, [&] { CloseNow(&m_window); });
    EXPECT_EQ(CBlockingHold::WaitFd(pipe.readEnd.Get(), POLLIN, 50), 0);
    QDialog box(&m_window);
    box.setModal(true);
    box.show();
    ASSERT_TRUE(PumpUntil([&] { return QGuiApplication::modalWindow() != nullptr; }, 2000));
    PumpPending();
    PumpPending();
    EXPECT_TRUE(m_window.isVisible()) << "the held close went through behind the modal window";
    box.close();
}
