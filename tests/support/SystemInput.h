#pragma once
// Keyboard input as the window system delivers it: each key goes into Qt's window-system queue
// for the window that has the focus and is handled from there, as a real key is (shortcuts,
// the application's pre-translation, the focus widget).
#include <QString>
#include <Qt>

// Presses and releases one key in the focus window; text is what the key types.
void SystemKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = QString());
// Types the text one character at a time.
void SystemType(const QString& text);
// Puts the text on the clipboard and presses Ctrl+V.
void SystemPaste(const QString& text);
