// Modal boxes of the running program on a desktop (RunOnDesktop.sh): what the window manager
// lets the user do with their frames, and where they open. A box that could be minimised would
// leave the main window blocked with no box in sight.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "Desktop.h"
#include "SystemInput.h"
#include "WindowSystemInput.h"
#include "common/MessageList.h"
#include "pages/tcp/TcpPage.h"
#include "platform/desktop/MessageBox.h"
#include "platform/window/Wnd.h"
#include "res/resource.h"

namespace {

bool Has(const std::vector<std::string>& actions, const char* action) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

std::string Joined(const std::vector<std::string>& actions) {
    std::string all;
    for (const std::string& a : actions)
        all += a + " ";
    return all;
}

// Whether the window was minimised while this lived.
struct MinimiseWatch : QObject {
    explicit MinimiseWatch(QWidget* w) : widget(w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        minimised = minimised || (e->type() == QEvent::WindowStateChange && widget->isMinimized());
        return false;
    }
    QWidget* widget;
    bool minimised = false;
};

class ModalOnDesktopTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (!OnX11())
            GTEST_SKIP() << "needs an X server with a window manager (run through RunOnDesktop.sh)";
        Start();
        ASSERT_TRUE(PumpUntil([this] { return Framed(Main()); }, 10000))
            << "the window manager did not frame the main window";
        ASSERT_TRUE(PumpUntil([this] { return QApplication::activeWindow() == Main(); }, 5000));
    }
    QWidget* Main() const { return Frame()->m_hWnd; }

    // How far the box's frame is off the main window's centre, once the window manager has
    // framed and placed it (a moment after it shows), or after 5 s.
    QPoint OffCentre(QWidget* box) {
        QPoint offset;
        PumpUntil(
            [&] {
                offset = box->frameGeometry().center() - Main()->frameGeometry().center();
                return offset.manhattanLength() <= 2;
            },
            5000);
        return offset;
    }

    // The frame of a modal box offers to close it, and nothing that would take it away while
    // the main window waits for it: no maximising, and minimising it shows it again.
    void ExpectOnlyClose(QWidget* box) {
        const std::vector<std::string> actions = AllowedActions(box);
        EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_CLOSE")) << Joined(actions);
        for (const char* sizing : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_FALSE(Has(actions, sizing)) << sizing << " in " << Joined(actions);
        MinimiseWatch watch(box);
        AskToMinimise(box);
        // The desktop minimises it (and perhaps the main window with it), then it is back.
        // A busy machine may keep the window manager from answering for a while.
        ASSERT_TRUE(PumpUntil([&] { return watch.minimised; }, 15000))
            << "the window manager did not minimise the box";
        EXPECT_TRUE(PumpUntil(
            [&] {
                return box->isVisible() && !box->isMinimized() && !Main()->isMinimized() &&
                       Framed(box) && QApplication::activeWindow() == box;
            },
            15000))
            << "the box stays minimised";
    }
};

TEST_F(ModalOnDesktopTest, TheAboutBoxOffersOnlyCloseAndOpensCentredOnTheMainWindow) {
    QPoint offset(1000, 1000);
    const bool done = LookAtModal(
        [this] {
            QueueKey(Main(), Qt::Key_H, Qt::AltModifier);
            if (PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
                SystemKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        },
        [&](QWidget* box) {
            EXPECT_EQ(box->windowTitle().toStdString(), "About tarvex");
            ExpectOnlyClose(box);
            offset = OffCentre(box);
            QueueClose(box); // the frame's close button
        });
    ASSERT_TRUE(done) << "the About box did not open, or its close button did not close it";
    EXPECT_LE(offset.manhattanLength(), 2)
        << "the box is " << offset.x() << "," << offset.y() << " off the main window's centre";
    CloseAndEnd();
}

TEST_F(ModalOnDesktopTest, AMessageBoxOffersOnlyCloseAndOpensCentredOnTheMainWindow) {
    SetMessageBoxHandler({}); // the real box
    int answer = 0;
    QPoint offset(1000, 1000);
    const bool done = LookAtModal([&] { answer = AfxMessageBox("Listen wrong"); },
                                  [&](QWidget* box) {
                                      offset = OffCentre(box);
                                      ExpectOnlyClose(box);
                                      QueueClose(box);
                                  });
    ASSERT_TRUE(done) << "the box did not open, or its close button did not close it";
    EXPECT_EQ(answer, 1) << "closed as its OK button would";
    EXPECT_LE(offset.manhattanLength(), 2)
        << "the box is " << offset.x() << "," << offset.y() << " off the main window's centre";
    CloseAndEnd();
}

// The manage dialog of the saved messages, chosen from the Messages menu: framed as the other
// boxes, centred, with the keyboard in its search box, and its close button closes it.
TEST_F(ModalOnDesktopTest, TheManageDialogOffersOnlyCloseAndOpensCentredWithTheSearchFocused) {
    QPoint offset(1000, 1000);
    int focused = 0;
    const bool done = LookAtModal(
        [this] {
            QueueKey(Main(), Qt::Key_M, Qt::AltModifier);
            if (PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
                SystemKey(Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
        },
        [&](QWidget* box) {
            EXPECT_EQ(box->windowTitle().toStdString(), "Manage messages");
            ExpectOnlyClose(box);
            offset = OffCentre(box);
            PumpUntil(
                [&] {
                    focused = FocusedControlId();
                    return focused == IDC_MESSAGES_SEARCH;
                },
                3000);
            QueueClose(box);
        });
    ASSERT_TRUE(done) << "the dialog did not open, or its close button did not close it";
    EXPECT_EQ(focused, IDC_MESSAGES_SEARCH);
    EXPECT_LE(offset.manhattanLength(), 2)
        << "the box is " << offset.x() << "," << offset.y() << " off the main window's centre";
    CloseAndEnd();
}

// The Send menu's Listen address box: framed as the other boxes, centred, with the keyboard on
// the ticked choice, and its close button closes it as Cancel.
TEST_F(ModalOnDesktopTest, TheListenAddressBoxOffersOnlyCloseAndOpensCentredOnItsChoice) {
    QPoint offset(1000, 1000);
    int focused = 0;
    const bool done = LookAtModal(
        [this] {
            QueueKey(Main(), Qt::Key_S, Qt::AltModifier);
            if (PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
                SystemKey(Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
        },
        [&](QWidget* box) {
            EXPECT_EQ(box->windowTitle().toStdString(), "Listen address: TCP page");
            ExpectOnlyClose(box);
            offset = OffCentre(box);
            PumpUntil(
                [&] {
                    focused = FocusedControlId();
                    return focused == IDC_LISTEN_ALL_IPV4;
                },
                3000);
            QueueClose(box);
        });
    ASSERT_TRUE(done) << "the box did not open, or its close button did not close it";
    EXPECT_EQ(focused, IDC_LISTEN_ALL_IPV4);
    EXPECT_LE(offset.manhattanLength(), 2)
        << "the box is " << offset.x() << "," << offset.y() << " off the main window's centre";
    EXPECT_EQ(View()->m_pTcpPage->m_core.bindOptions, BindOptions{});
    CloseAndEnd();
}

} // namespace
