// The hold of a blocking call: only painting goes on; input and deferred deliveries come
// afterwards, from the event loop, in the order they arrived.
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "LoopbackPeer.h"
#include "Pump.h"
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

TEST(BlockingHoldInput, KeysAreHeldAndReplayedInOrderWithDeferredCalls) {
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
    EXPECT_EQ(textSeenByDeferred, "a");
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
