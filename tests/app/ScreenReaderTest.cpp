// What a screen reader is told of the program: where the focus is after a page switch, the
// names of the pages' controls and of the Log menu's items.
#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "AccessibleEvents.h"
#include "AppFixture.h"
#include "FileDialogRecorder.h"
#include "LoopbackPeer.h"
#include "WindowSystemInput.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "res/resource.h"

namespace {

using ScreenReaderTest = AppTest;

// A screen reader follows the focus events: the last one of a page switch must be the control
// that has the focus, with its name, not the page holding it.
TEST_F(ScreenReaderTest, AfterAPageSwitchTheLastFocusEventIsTheFocusedControls) {
    Start();
    AccessibleEvents events;
    View()->m_pTcpPage->GetDlgItem(IDC_SEND_DATA)->SetFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    } switches[] = {
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 0},
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.page);
        events.Clear();
        PressKeyOnDesktop(s.key, s.modifiers);
        ASSERT_EQ(View()->GetActiveIndex(), s.page);
        PumpPending();
        const auto focus = events.OfType(QAccessible::Focus);
        ASSERT_FALSE(focus.empty()) << "no focus event";
        QWidget* has = QApplication::focusWidget();
        ASSERT_NE(has, nullptr);
        EXPECT_TRUE(View()->GetPage(s.page)->IsChild(CWnd::FromHandle(has)))
            << "the focus is in the page shown";
        EXPECT_EQ(focus.back().object, has) << "the last focus event is another object's";
        EXPECT_FALSE(focus.back().name.isEmpty()) << "the focused object has no name";
        for (const AccessibleEventRecord& e : focus)
            EXPECT_FALSE(e.name.isEmpty()) << "a focus event for an unnamed object";
    }
    CloseAndEnd();
}

// The view passes the focus it is given on to its page, which passes it on to a control (as
// when the main window is activated with the focus nowhere in it).
TEST_F(ScreenReaderTest, TheViewGivenTheFocusHasTheControlToldLast) {
    Start();
    AccessibleEvents events;
    View()->SetFocus();
    const auto focus = events.OfType(QAccessible::Focus);
    ASSERT_FALSE(focus.empty()) << "no focus event";
    QWidget* has = QApplication::focusWidget();
    ASSERT_NE(has, nullptr);
    EXPECT_TRUE(View()->m_pTcpPage->IsChild(CWnd::FromHandle(has)));
    EXPECT_EQ(focus.back().object, has) << "the last focus event is another object's";
    EXPECT_FALSE(focus.back().name.isEmpty());
    CloseAndEnd();
}

// Received data is announced: the log tells a screen reader of the line the block made.
TEST_F(ScreenReaderTest, TheLogTellsAScreenReaderOfWhatArrives) {
    Start();
    AccessibleEvents events;
    CTcpPage& tcp = *View()->m_pTcpPage;
    LoopbackListener listener;
    tcp.SetDlgItemText(IDC_PORT, std::to_string(listener.Port()).c_str());
    ClickControl(&tcp, IDC_CONNECT);
    UniqueFd peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());
    ASSERT_TRUE(SendAll(peer.Get(), "hello"));
    QWidget* log = ControlWidget(&tcp, IDC_LOG);
    // The page shows the block in hex, as its settings start.
    ASSERT_TRUE(PumpUntil([&] { return events.TextAsTold(log).contains("68 65 6C 6C 6F"); }))
        << "no text event for the received block";
    EXPECT_EQ(events.TextAsTold(log).toStdString(), WindowText(&tcp, IDC_LOG).Str());
    const auto inserted = events.OfType(QAccessible::TextInserted, log);
    ASSERT_FALSE(inserted.empty());
    EXPECT_EQ(inserted.back().name.toStdString(), "Received Data");
    peer.Reset();
    ASSERT_TRUE(PumpUntil([&] { return tcp.m_nState == 0; }));
    CloseAndEnd();
}

// The menu item as a screen reader has it: its name, and the key that chooses it.
QAccessibleInterface* MenuItemOf(QMainWindow* main, const QString& menu, const QString& item) {
    for (QAction* top : main->menuBar()->actions()) {
        if (top->menu() == nullptr || top->text() != menu)
            continue;
        QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(top->menu());
        for (int i = 0; popup != nullptr && i < popup->childCount(); ++i) {
            QAccessibleInterface* child = popup->child(i);
            if (child != nullptr && child->text(QAccessible::Name) == item)
                return child;
        }
    }
    return nullptr;
}

TEST_F(ScreenReaderTest, TheSaveItemIsNamedWithoutItsKeyAndHasTheKeyAsItsShortcut) {
    Start();
    auto* main = static_cast<QMainWindow*>(Frame()->m_hWnd);
    QAccessibleInterface* save = MenuItemOf(main, "&Log", "Save log as...");
    ASSERT_NE(save, nullptr) << "no item named \"Save log as...\"";
    // The accessibility bus gives this as the key of the item's action.
    EXPECT_EQ(save->text(QAccessible::Accelerator).toStdString(), "Ctrl+S");

    // The key still chooses the item once.
    FileDialogRecorder files;
    QueueKey(Frame()->m_hWnd, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return !files.Prompts().empty(); }));
    PumpPending();
    EXPECT_EQ(files.Prompts().size(), 1u);
    // An open menu takes no accelerator: the key does nothing there, and the menu stays open.
    QueueKey(Frame()->m_hWnd, Qt::Key_L, Qt::AltModifier, "l");
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* menu = QApplication::activePopupWidget();
    QueueKey(menu, Qt::Key_S, Qt::ControlModifier);
    QueueKey(menu, Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    PumpPending();
    EXPECT_EQ(files.Prompts().size(), 1u);
    CloseAndEnd();
}

} // namespace
