/*
 * Describes the box for editing a saved message as constant data, with no code that runs at the
 * time of use. The rows of kItems are the controls in Tab order, and the template at the end joins
 * them to the box's id, style, size, title and font. RegisterTarvexResources hands that template
 * to the window layer, after which the box is known by IDD_MESSAGE_EDIT.
 */
#include <iterator>

#include "platform/window/Messages.h"
#include "platform/window/Styles.h"
#include "res/Templates.h"
#include "res/resource.h"

namespace {
// A row without WS_VISIBLE would give a control that exists but stays hidden.
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
// DS_SETFONT says that the template names a font; dialog units are measured from that font, so
// changing it rescales the whole box.
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// A saved message's text and the way it is sent: as hex digits, or as text with a line end and
// escapes. The line ends are one group of radio buttons, in LineEnd's order.
constexpr DlgItemTemplate kItems[] = {
    {IDC_STATIC, "STATIC", "&Text:", 7, 9, 220, 8, SS_LEFT | kShown, 0},
    {IDC_MESSAGE_TEXT, "EDIT", "", 7, 20, 220, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kShown,
     0},
    {IDC_MESSAGE_HEX, "BUTTON", "Sent as &hex digits", 7, 41, 80, 10,
     BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | kShown, 0},
    {IDC_STATIC, "BUTTON", "Line end of a text", 7, 56, 220, 26, BS_GROUPBOX | WS_GROUP | kShown,
     0},
    {IDC_MESSAGE_LINE_END_NONE, "BUTTON", "&None", 14, 67, 45, 10,
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | kShown, 0},
    {IDC_MESSAGE_LINE_END_CR, "BUTTON", "&CR", 64, 67, 40, 10, BS_AUTORADIOBUTTON | kShown, 0},
    {IDC_MESSAGE_LINE_END_LF, "BUTTON", "&LF", 109, 67, 40, 10, BS_AUTORADIOBUTTON | kShown, 0},
    {IDC_MESSAGE_LINE_END_CRLF, "BUTTON", "CR L&F", 154, 67, 50, 10, BS_AUTORADIOBUTTON | kShown,
     0},
    {IDC_MESSAGE_ESCAPES, "BUTTON", "&Escapes in text (\\r \\n \\t \\0 \\\\ \\xHH)", 7, 88, 220, 10,
     BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | kShown, 0},
    {IDOK, "BUTTON", "OK", 123, 107, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | kShown, 0},
    {IDCANCEL, "BUTTON", "Cancel", 177, 107, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | kShown, 0},
};
} // namespace

// The size leaves 7 units beside and below Cancel: 177 + 50 + 7 = 234 and 107 + 14 + 7 = 128.
// Moving the buttons means changing these numbers too.
const DialogTemplate kMessageEditTemplate = {IDD_MESSAGE_EDIT,
                                             kBoxStyle,
                                             0,
                                             0,
                                             0,
                                             234,
                                             128,
                                             "Edit message",
                                             "MS Sans Serif",
                                             8,
                                             kItems,
                                             static_cast<int>(std::size(kItems))};
