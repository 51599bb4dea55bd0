// The keyboard alone on a desktop: a real X server with a window manager (RunOnDesktop.sh
// starts both), every key queued in the window system's queue for the framed main window. A
// user chooses server mode, types on in the send box after a page switch, and opens the menu
// bar with F10.
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

#include "AppFixture.h"
#include "WindowSystemInput.h"
#include "container/PropertyViewPage.h"
#include "res/resource.h"

namespace {

// One test runs a whole session in order, its stages sharing one running program and its main
// window. Keys are only queued, so PumpUntil handles events until the expected state shows or its
// time runs out. OnX11 decides whether the test can run at all, and Framed when the window manager
// has taken the window up.
bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The handle is null until the widget has a native window, so it is tested first. A top margin
// above 0 means the title bar is there.
bool Framed(QWidget* window) {
    QWindow* handle = window->windowHandle();
    return handle != nullptr && handle->isExposed() && handle->frameMargins().top() > 0;
}

class KeyboardOnDesktopTest : public AppTest {
protected:
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString()) {
        QueueKey(Frame()->m_hWnd, qtKey, modifiers, text);
    }
    // Takes lower case letters only: the key code is counted from 'a', so 'c' gives Qt::Key_A + 2,
    // which is Qt::Key_C.
    void Type(const char* letters) {
        for (const char* c = letters; *c != '\0'; ++c)
            Key(Qt::Key_A + (*c - 'a'), Qt::NoModifier, QString(QChar(*c)));
    }
};

TEST_F(KeyboardOnDesktopTest, TheKeyboardAloneChoosesServerModeTypesOnAndOpensTheMenu) {
    if (!OnX11())
        GTEST_SKIP() << "needs an X server with a window manager (run through RunOnDesktop.sh)";
    Start();
    QWidget* main = Frame()->m_hWnd;
    ASSERT_TRUE(PumpUntil([main] { return Framed(main); }, 10000))
        << "the window manager did not frame the main window";
    ASSERT_TRUE(PumpUntil([main] { return QApplication::activeWindow() == main; }, 5000));
    CPropertyViewPage* tcp = View()->GetPage(0);

    tcp->GetDlgItem(IDC_LOG)->SetFocus();
    Key(Qt::Key_Tab);
    ASSERT_TRUE(PumpUntil([] { return FocusedControlId() == IDC_CLIENT; }, 5000))
        << "Tab from the log did not reach the mode buttons";
    Key(Qt::Key_Right);
    ASSERT_TRUE(PumpUntil(
        [tcp] {
            return tcp->GetDlgItem(IDC_SERVER)->SendMessage(BM_GETCHECK) == BST_CHECKED &&
                   WindowText(tcp, IDC_CONNECT) == "Listen";
        },
        5000))
        << "the arrow did not choose server mode";
    EXPECT_EQ(FocusedControlId(), IDC_SERVER);

    tcp->GetDlgItem(IDC_SEND_DATA)->SetFocus();
    // Nothing is pumped between these calls, so all eight keys wait in the queue together. "def"
    // ends up behind "abc" only if coming back to the page gives the box its focus and its caret
    // again before the letters are handled.
    Type("abc");
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    Key(Qt::Key_PageUp, Qt::ControlModifier);
    Type("def");
    EXPECT_TRUE(PumpUntil([tcp] { return WindowText(tcp, IDC_SEND_DATA) == "abcdef"; }, 5000))
        << WindowText(tcp, IDC_SEND_DATA).Str();
    EXPECT_EQ(View()->GetActiveIndex(), 0);

    Key(Qt::Key_F10);
    QMenuBar* bar = static_cast<QMainWindow*>(main)->menuBar();
    ASSERT_TRUE(PumpUntil(
        [bar] {
            return QApplication::activePopupWidget() != nullptr &&
                   QApplication::activePopupWidget() == bar->actions().first()->menu();
        },
        5000))
        << "F10 did not open the first menu";
    // Queued for the popup itself, not for the main window as Key would do.
    QueueKey(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    EXPECT_EQ(WindowText(tcp, IDC_SEND_DATA), "abcdef") << "F10 typed nothing";
    CloseAndEnd();
}

} // namespace
