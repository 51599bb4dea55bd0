/*
 * Lets tests drive controls by id and captures message boxes. Lookups go through the parent's
 * GetDlgItem, and input is then sent with QTest to the Qt widget behind the control. Clicks and
 * keys rely on an active window, so ShowAndActivate normally comes first.
 */
#include "UiFixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/desktop/MessageBox.h"
#include "platform/gdi/QtText.h"

MessageBoxRecorder::MessageBoxRecorder() {
    SetMessageBoxHandler([this](const CString& text, UINT) {
        m_texts.push_back(text.Str());
        return 1;
    });
}

// The handler captures this object, so it must be gone before m_texts is.
MessageBoxRecorder::~MessageBoxRecorder() {
    SetMessageBoxHandler({});
}

CHostWindow::CHostWindow(int cx, int cy, DWORD style) {
    CreateEx(0, nullptr, "host", style, CRect(0, 0, cx, cy), nullptr, 0);
}

QWidget* ControlWidget(CWnd* parent, int id) {
    CWnd* c = parent ? parent->GetDlgItem(id) : nullptr;
    // EXPECT lets the test run on, so callers have to cope with null; ClickControl then clicks
    // nothing.
    EXPECT_NE(c, nullptr) << "no control " << id;
    return c ? c->m_hWnd : nullptr;
}

void ShowAndActivate(CWnd* w) {
    QWidget* top = w->m_hWnd->window();
    top->show();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    // Activation may arrive later as an event, so this pumps until it shows, for two seconds at
    // most, and doesn't report a timeout.
    PumpUntil([top] { return top->isVisible() && QApplication::activeWindow() == top; }, 2000);
}

void ClickControl(CWnd* parent, int id) {
    if (QWidget* w = ControlWidget(parent, id))
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void TypeIntoControl(CWnd* parent, int id, const QString& text) {
    CWnd* c = parent->GetDlgItem(id);
    ASSERT_NE(c, nullptr);
    c->SetFocus();
    // Selects everything so that Delete empties the control first. Typing an empty text over "old"
    // therefore leaves it empty.
    c->SendMessage(EM_SETSEL, 0, -1);
    QTest::keyClick(c->m_hWnd, Qt::Key_Delete);
    QTest::keyClicks(c->m_hWnd, text);
}

void PressKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    // With no focused widget the active window takes the key, so shortcuts can still be tried.
    if (target == nullptr)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no widget to take the key";
    QTest::keyClick(target, static_cast<Qt::Key>(qtKey), modifiers);
}

int FocusedControlId() {
    CWnd* f = CWnd::GetFocus();
    return f ? f->GetDlgCtrlID() : 0;
}

// A missing control gives an empty string and no test failure, unlike ControlWidget.
CString WindowText(CWnd* parent, int id) {
    CString s;
    if (CWnd* c = parent->GetDlgItem(id))
        c->GetWindowText(s);
    return s;
}
