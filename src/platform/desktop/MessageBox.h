#pragma once
// Message boxes: modal, with the application's name as title. A test installs a recorder in
// place of the real box.
#include <functional>

#include "platform/core/String.h"

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = -1);

// Replaces the real box: the handler gets the text and type and returns the button pressed.
// An empty function puts the real box back.
using MessageBoxHandler = std::function<int(const CString& text, UINT type)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// The title message boxes carry; the application sets it.
void SetMessageBoxTitle(LPCTSTR title);
