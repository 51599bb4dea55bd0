/*
 * Sends keys to the window that has the keyboard, by two routes. SystemKey passes events to
 * qt_handleKeyEvent, and SystemType and SystemPaste are built on it; the desktop functions use
 * QTest's window overloads. Both routes find their target with FocusWindow and fail the test when
 * there is none.
 */
#include "SystemInput.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The window that has the keyboard: the focus window, or the active window's.
QWindow* FocusWindow() {
    if (QWindow* w = QGuiApplication::focusWindow())
        return w;
    QWidget* active = QApplication::activeWindow();
    return active != nullptr ? active->windowHandle() : nullptr;
}

} // namespace

void SystemKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QWindow* window = FocusWindow();
    ASSERT_NE(window, nullptr) << "no window has the focus";
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
    // Lets events posted by the key be handled before the next key is sent.
    QCoreApplication::processEvents();
}

void SystemType(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two UTF-16 units and must go as one key. For
        // "a" followed by an emoji, the second pass takes n = 2 and the extra i += 1 skips the low
        // surrogate.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, n);
        const char32_t code = character.toUcs4().value(0);
        // Letters and digits have keys of their own; other characters come as text alone.
        const bool hasKey = code < 0x80 && QChar(code).isLetterOrNumber();
        // Qt's key codes for letters are the capitals' codes, so "a" and "A" both give Key_A and
        // only the text carries the case; "?" gives Key_unknown.
        SystemKey(hasKey ? static_cast<Qt::Key>(QChar(code).toUpper().unicode()) : Qt::Key_unknown,
                  Qt::NoModifier, character);
        i += n - 1;
    }
}

void SystemPaste(const QString& text) {
    QApplication::clipboard()->setText(text);
    SystemKey(Qt::Key_V, Qt::ControlModifier);
}

// QTest's window overloads feed QWindowSystemInterface, as a real keyboard does.
void PressKeyOnDesktop(int qtKey, Qt::KeyboardModifiers modifiers) {
    QWindow* w = FocusWindow();
    EXPECT_NE(w, nullptr) << "no window has the keyboard";
    if (w != nullptr)
        QTest::keyClick(w, static_cast<Qt::Key>(qtKey), modifiers);
}

// The window is looked up once, so all the characters go to it even if one of them moves the
// focus; SystemType looks it up for each character.
void TypeOnDesktop(const std::string& latin1) {
    QWindow* w = FocusWindow();
    EXPECT_NE(w, nullptr) << "no window has the keyboard";
    if (w != nullptr)
        for (char c : latin1)
            QTest::keyClick(w, c);
}
