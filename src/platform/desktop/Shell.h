#pragma once
// ShellExecute over the desktop's opener of addresses and files. A test installs a recorder
// in place of the desktop.
#include <functional>

#include "platform/core/String.h"
#include "platform/gdi/Cursor.h"

// Results of 32 or less are errors, as on Windows.
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_NOASSOC = 31;

// Differs from Windows: knows only the verb "open" (or none); parameters, directory and show
// command are not passed to the program that opens the file. The result is not a module but
// a number above 32 on success, as on Windows.
HINSTANCE ShellExecute(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters,
                       LPCTSTR lpDirectory, int nShowCmd);

// Replaces the desktop: gets the verb (empty for none) and the file, returns what
// ShellExecute is to return. An empty function puts the desktop back.
using ShellExecuteHandler = std::function<INT_PTR(const CString& verb, const CString& file)>;
void SetShellExecuteHandler(ShellExecuteHandler handler);
