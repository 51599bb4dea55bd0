#pragma once
// Styles shared by the controls of both page templates.
#include "platform/window/Styles.h"

// A child page created disabled and hidden, with a caption that the page base removes.
inline constexpr DWORD kPageStyle = WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT; // 0x48C00040
inline constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
inline constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
inline constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
inline constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
inline constexpr DWORD kLog = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                              ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP;
static_assert(kPageStyle == 0x48C00040);
