#include <iterator>

#include "platform/controls/ListBox.h"
#include "platform/window/Messages.h"
#include "platform/window/Styles.h"
#include "res/Templates.h"
#include "res/resource.h"

namespace {
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kShown;

// The saved messages, to be found, renamed, edited, deleted, reordered, imported and exported.
// The buttons stand in a column beside the list, in three groups.
constexpr DlgItemTemplate kItems[] = {
    {IDC_STATIC, "STATIC", "&Search:", 7, 9, 30, 8, SS_LEFT | kShown, 0},
    {IDC_MESSAGES_SEARCH, "EDIT", "", 40, 7, 150, 14,
     ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kShown, 0},
    {IDC_STATIC, "STATIC", "Saved &messages:", 7, 27, 120, 8, SS_LEFT | kShown, 0},
    {IDC_MESSAGES_LIST, "LISTBOX", "", 7, 37, 183, 132,
     LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kShown, 0},
    {IDC_MESSAGES_SHOWN, "STATIC", "", 7, 173, 183, 8, SS_LEFT | SS_NOPREFIX | kShown, 0},
    {IDC_MESSAGES_RENAME, "BUTTON", "&Rename...", 197, 37, 60, 14, kButton, 0},
    {IDC_MESSAGES_EDIT, "BUTTON", "&Edit...", 197, 55, 60, 14, kButton, 0},
    {IDC_MESSAGES_DELETE, "BUTTON", "De&lete", 197, 73, 60, 14, kButton, 0},
    {IDC_MESSAGES_UP, "BUTTON", "Move &up", 197, 97, 60, 14, kButton, 0},
    {IDC_MESSAGES_DOWN, "BUTTON", "Move &down", 197, 115, 60, 14, kButton, 0},
    {IDC_MESSAGES_IMPORT, "BUTTON", "&Import...", 197, 139, 60, 14, kButton, 0},
    {IDC_MESSAGES_EXPORT, "BUTTON", "E&xport...", 197, 157, 60, 14, kButton, 0},
    {IDCANCEL, "BUTTON", "Close", 197, 185, 60, 14, kButton, 0},
};
} // namespace

const DialogTemplate kManageMessagesTemplate = {IDD_MANAGE_MESSAGES,
                                                kBoxStyle,
                                                0,
                                                0,
                                                0,
                                                264,
                                                206,
                                                "Manage messages",
                                                "MS Sans Serif",
                                                8,
                                                kItems,
                                                static_cast<int>(std::size(kItems))};
