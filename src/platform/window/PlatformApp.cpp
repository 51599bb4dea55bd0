#include "platform/window/PlatformApp.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/core/BlockingHold.h"
#include "platform/window/KeyMap.h"
#include "platform/window/Wnd.h"

namespace {
Qt::KeyboardModifiers g_modifiers;

bool IsDrag(const QEvent* move) {
    return static_cast<const QMouseEvent*>(move)->buttons() != Qt::NoButton;
}
} // namespace

CPlatformApp::CPlatformApp(int& argc, char** argv) : QApplication(argc, argv) {
    CBlockingHold::SetDragTest(IsDrag);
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
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType())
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
