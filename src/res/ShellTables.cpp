/*
 * Holds the main frame's menu, keyboard shortcuts and tool bar as constant tables. The rows carry
 * command ids, so a menu item and a key with the same id lead to the same command. The three
 * exported structures at the end point to the tables and give their lengths, and
 * RegisterTarvexResources passes them on.
 */
#include "res/ShellTables.h"

#include <iterator>

#include "platform/docview/CommandIds.h"
#include "platform/window/Messages.h"
#include "res/resource.h"

namespace {

// The first number is the depth: a 0 row opens a menu of the bar, and the 1 rows after it belong
// to that menu until the next 0 row, so order matters. A null text makes a separator. Text after
// \t is only shown; the key itself works through kAccelerators, so "Ctrl+S" here must match the
// row for ID_LOG_SAVE_AS there.
constexpr MenuItemResource kMenuItems[] = {
    {0, "&Send", 0},
    {1, "&No line end", ID_SEND_LINE_END_NONE},
    {1, "Line end &CR", ID_SEND_LINE_END_CR},
    {1, "Line end &LF", ID_SEND_LINE_END_LF},
    {1, "Line end CR L&F", ID_SEND_LINE_END_CRLF},
    {1, nullptr, 0},
    {1, "&Escapes in text (\\r \\n \\t \\0 \\\\ \\xHH)", ID_SEND_ESCAPES},
    {1, nullptr, 0},
    {1, "&Auto sends the box as it stands", ID_SEND_AUTO_SENDS_BOX},
    {1, "Enter &sends, Up and Down recall", ID_SEND_ENTER_SENDS},
    {1, nullptr, 0},
    {1, "&Both families (names give IPv6 and IPv4)", ID_SEND_BOTH_FAMILIES},
    {1, "Listen a&ddress...", ID_SEND_LISTEN_ADDRESS},
    {0, "&Messages", 0},
    {1, "&Save send box as...", ID_MESSAGES_SAVE_AS},
    {1, nullptr, 0},
    // The saved messages go here, before Manage messages..., with a separator after them.
    {1, "Mana&ge messages...", ID_MESSAGES_MANAGE},
    {0, "&Log", 0},
    {1, "&Timestamps", ID_LOG_TIMESTAMPS},
    {1, "&Sent data", ID_LOG_SENT_DATA},
    {1, "Connection &events", ID_LOG_EVENTS},
    {1, "Failure &reasons (with events)", ID_LOG_FAILURE_REASONS},
    {1, "&Hex lines with text beside them", ID_LOG_HEX_DUMP},
    {1, "Log grows with the &window", ID_LOG_GROW_WITH_WINDOW},
    {1, nullptr, 0},
    {1, "Text encoding &UTF-8", ID_LOG_ENCODING_UTF8},
    {1, "Text encoding &GBK (GB 18030)", ID_LOG_ENCODING_GBK},
    {1, "Text encoding &Latin-1", ID_LOG_ENCODING_LATIN1},
    {1, nullptr, 0},
    {1, "Save log &as...\tCtrl+S", ID_LOG_SAVE_AS},
    {1, "&Capture received bytes...", ID_LOG_CAPTURE},
    {0, "&Help", 0},
    {1, "&About tarvex...", ID_APP_ABOUT},
};

// FVIRTKEY makes the key a virtual-key code, whatever the state of Caps Lock. Letters must then be
// written as capitals, since 'S' is the code of the S key and 's' is not.
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL | FNOINVERT;
constexpr BYTE kShift = FVIRTKEY | FSHIFT | FNOINVERT;
constexpr BYTE kCtrlShift = FVIRTKEY | FCONTROL | FSHIFT | FNOINVERT;
constexpr BYTE kAlt = FVIRTKEY | FALT | FNOINVERT;
// Modifiers must match exactly, so F6 with this value and F6 with kShift are two different
// shortcuts.
constexpr BYTE kPlain = FVIRTKEY | FNOINVERT;

// Ctrl+3 and Ctrl+Shift+3 both give ID_MESSAGE_FIRST + 2, which is 32802, so the id alone tells
// which message is meant but not whether to send it or fill the box.
constexpr AccelResource kAccelerators[] = {
    {kCtrl, 'N', ID_FILE_NEW},
    {kCtrl, 'O', ID_FILE_OPEN},
    {kCtrl, 'S', ID_LOG_SAVE_AS},
    {kCtrl, 'P', ID_FILE_PRINT},
    {kCtrl, 'Z', ID_EDIT_UNDO},
    {kCtrl, 'X', ID_EDIT_CUT},
    {kCtrl, 'C', ID_EDIT_COPY},
    {kCtrl, 'V', ID_EDIT_PASTE},
    {kAlt, VK_BACK, ID_EDIT_UNDO},
    {kShift, VK_DELETE, ID_EDIT_CUT},
    {kCtrl, VK_INSERT, ID_EDIT_COPY},
    {kShift, VK_INSERT, ID_EDIT_PASTE},
    {kPlain, VK_F6, ID_NEXT_PANE},
    {kShift, VK_F6, ID_PREV_PANE},
    // Ctrl+1 to Ctrl+9 send the first nine saved messages; with Shift they fill the send box.
    {kCtrl, '1', ID_MESSAGE_FIRST},
    {kCtrl, '2', ID_MESSAGE_FIRST + 1},
    {kCtrl, '3', ID_MESSAGE_FIRST + 2},
    {kCtrl, '4', ID_MESSAGE_FIRST + 3},
    {kCtrl, '5', ID_MESSAGE_FIRST + 4},
    {kCtrl, '6', ID_MESSAGE_FIRST + 5},
    {kCtrl, '7', ID_MESSAGE_FIRST + 6},
    {kCtrl, '8', ID_MESSAGE_FIRST + 7},
    {kCtrl, '9', ID_MESSAGE_FIRST + 8},
    {kCtrlShift, '1', ID_MESSAGE_FIRST},
    {kCtrlShift, '2', ID_MESSAGE_FIRST + 1},
    {kCtrlShift, '3', ID_MESSAGE_FIRST + 2},
    {kCtrlShift, '4', ID_MESSAGE_FIRST + 3},
    {kCtrlShift, '5', ID_MESSAGE_FIRST + 4},
    {kCtrlShift, '6', ID_MESSAGE_FIRST + 5},
    {kCtrlShift, '7', ID_MESSAGE_FIRST + 6},
    {kCtrlShift, '8', ID_MESSAGE_FIRST + 7},
    {kCtrlShift, '9', ID_MESSAGE_FIRST + 8},
};

constexpr UINT kToolBarItems[] = {ID_SEPARATOR, ID_APP_ABOUT};

} // namespace

// Menu, accelerators and tool bar can share IDR_MAINFRAME because each kind is registered through
// its own call.
const MenuResource kMainMenu = {IDR_MAINFRAME, kMenuItems, static_cast<int>(std::size(kMenuItems))};
const AcceleratorResource kMainAccelerators = {IDR_MAINFRAME, kAccelerators,
                                               static_cast<int>(std::size(kAccelerators))};
const ToolBarResource kMainToolBar = {IDR_MAINFRAME, 16, 15, kToolBarItems,
                                      static_cast<int>(std::size(kToolBarItems))};
