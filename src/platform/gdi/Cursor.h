#pragma once
// Cursors and the modules they are loaded from. Modules are stand-ins: LoadLibrary knows only
// the system modules whose resources the program borrows, "winhlp32.exe" with cursor 106, the
// system's pointing hand. A cursor is a shape that Qt shows over a window.
#include <functional>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

struct CursorObject;
using HCURSOR = CursorObject*;
using HICON = HCURSOR;
struct ModuleObject;
using HINSTANCE = ModuleObject*;
using HMODULE = HINSTANCE;

// System cursors, for LoadCursor with no module.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_HAND MAKEINTRESOURCE(32649)

// The module stays loaded until each LoadLibrary is matched by a FreeLibrary; nullptr when
// there is no such module.
HINSTANCE LoadLibrary(LPCTSTR lpLibFileName);
BOOL FreeLibrary(HMODULE hLibModule);
// A cursor resource of a loaded module, or a system cursor when hInstance is nullptr. It is
// shared: it belongs to its module and is gone once the module is freed.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName);
// A copy that belongs to the caller and outlives the module the original came from.
HICON CopyIcon(HICON hIcon);
// For copies only; a shared cursor is never destroyed by the program.
BOOL DestroyCursor(HCURSOR hCursor);
// Differs from Windows: shapes the window under the mouse (the one answering WM_SETCURSOR),
// since Qt keeps a cursor per window. Returns the cursor set before.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();

// Replaces the module search for tests: sees every LoadLibrary by name and answers whether
// the module is present. An empty function makes every stand-in module present again.
using LoadLibraryHandler = std::function<BOOL(const CString& name)>;
void SetLoadLibraryHandler(LoadLibraryHandler handler);

// Platform plumbing: the window that SetCursor shapes while it answers WM_SETCURSOR; returns
// the one before.
HWND SetCursorWindow(HWND hWnd);
