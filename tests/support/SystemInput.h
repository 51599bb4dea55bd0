#pragma once
// Keyboard input as the window system delivers it: each key is handed to Qt's window-system
// interface for the window that has the focus and handled from there at once, as a real key is
// (shortcuts, the application's pre-translation, the focus widget). WindowSystemInput.h queues
// input for the event loop instead.
#include <QString>
#include <Qt>
#include <string>

// Presses and releases one key in the focus window; text is what the key types.
void SystemKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = QString());
// Types the text one character at a time.
void SystemType(const QString& text);
// Puts the text on the clipboard and presses Ctrl+V.
void SystemPaste(const QString& text);
// Keys as the desktop delivers them to the window that has the focus, which hands them to its
// focus widget (wherever that is, or nowhere); a key with modifiers comes with the presses and
// releases of the modifier keys themselves, as QTest makes them.
void PressKeyOnDesktop(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeOnDesktop(const std::string& latin1);
