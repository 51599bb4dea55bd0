#include "platform/window/PlatformApp.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <clocale>

#include "platform/core/BlockingHold.h"
#include "platform/window/KeyMap.h"
#include "platform/window/Wnd.h"

namespace {
Qt::KeyboardModifiers g_modifiers;

bool IsDrag(const QEvent* move) {
    return static_cast<const QMouseEvent*>(move)->buttons() != Qt::NoButton;
}

// Whether a modal window other than the receiver's own window (or one of its owners) is up.
bool IsBlockedByModal(QObject* receiver) {
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr)
        return false;
    QWindow* window = qobject_cast<QWindow*>(receiver);
    if (window == nullptr)
        if (auto* widget = qobject_cast<QWidget*>(receiver))
            window = widget->window()->windowHandle();
    if (window == nullptr)
        return false;
    for (QWindow* w = window; w != nullptr; w = w->transientParent())
        if (w == modal)
            return false;
    return true;
}
} // namespace

CPlatformApp::CPlatformApp(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt has set the user's locale. Numbers are formatted and read the same way under every
    // locale (a decimal point, no grouping), as in a C program that never sets one; the user's
    // locale stays for everything else.
    std::setlocale(LC_NUMERIC, "C");
    CBlockingHold::SetDragTest(IsDrag);
    CBlockingHold::SetModalTest(IsBlockedByModal);
}

Qt::KeyboardModifiers CPlatformApp::CurrentModifiers() {
    return g_modifiers;
}
void CPlatformApp::SetCurrentModifiers(Qt::KeyboardModifiers m) {
    g_modifiers = m;
}

bool CPlatformApp::notify(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: {
        const Qt::KeyboardModifiers saved = g_modifiers;
        g_modifiers = static_cast<QInputEvent*>(event)->modifiers();
        bool done = false;
        // During a blocking call the hold's filter takes the key; it is pre-translated when
        // it is handled afterwards.
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType() &&
            !CBlockingHold::IsActive())
            done = PreTranslateKey(static_cast<QWidget*>(receiver), event);
        const bool result = done || QApplication::notify(receiver, event);
        g_modifiers = saved;
        return result;
    }
    default:
        return QApplication::notify(receiver, event);
    }
}

bool CPlatformApp::PreTranslateKey(QWidget* receiver, QEvent* event) {
    // notify() sees each key press once (Qt's own propagation to parents happens inside it),
    // so the chain from the focus window up to the frame runs once per press.
    auto* ke = static_cast<QKeyEvent*>(event);
    CWnd* first = nullptr;
    for (QWidget* w = receiver; w != nullptr && first == nullptr; w = w->parentWidget())
        first = CWnd::FromHandle(w);
    if (first == nullptr)
        return false;
    MSG msg{first->m_hWnd, WM_KEYDOWN, VirtualKeyFromQt(ke->key()), 1, 0, {0, 0}};
    if (msg.wParam == 0)
        return false;
    for (CWnd* w = first; w != nullptr; w = w->GetParent())
        if (w->PreTranslateMessage(&msg))
            return true;
    return false;
}

short GetAsyncKeyState(int vKey) {
    const Qt::KeyboardModifiers m = g_modifiers;
    bool down = false;
    switch (vKey) {
    case VK_CONTROL:
        down = m.testFlag(Qt::ControlModifier);
        break;
    case VK_SHIFT:
        down = m.testFlag(Qt::ShiftModifier);
        break;
    case VK_MENU:
        down = m.testFlag(Qt::AltModifier);
        break;
    default:
        break;
    }
    return down ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int vKey) {
    return GetAsyncKeyState(vKey);
}
