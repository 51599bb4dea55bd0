/*
 * Describes, as constant data, a small box with one labelled edit field, OK and Cancel, which
 * RegisterTarvexResources makes known under IDD_MESSAGE_NAME.
 */
#include <iterator>

#include "platform/window/Messages.h"
#include "platform/window/Styles.h"
#include "res/Templates.h"
#include "res/resource.h"

namespace {
// The unnamed namespace keeps this name, kBoxStyle and kItems local, so other template files can
// use the same names.
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// The name of a saved message, asked for by Save send box as... and by a rename.
constexpr DlgItemTemplate kItems[] = {
    {IDC_STATIC, "STATIC", "&Name of the message:", 7, 9, 180, 8, SS_LEFT | kShown, 0},
    {IDC_MESSAGE_NAME, "EDIT", "", 7, 20, 180, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kShown,
     0},
    {IDOK, "BUTTON", "OK", 83, 41, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | kShown, 0},
    {IDCANCEL, "BUTTON", "Cancel", 137, 41, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | kShown, 0},
};
} // namespace

// Templates.h must stay included: its extern declaration gives this const external linkage, and
// without it RegisterResources.cpp could not link to the template. The item count comes from the
// array, so a new row is counted by itself.
const DialogTemplate kMessageNameTemplate = {IDD_MESSAGE_NAME,
                                             kBoxStyle,
                                             0,
                                             0,
                                             0,
                                             194,
                                             62,
                                             "Save message",
                                             "MS Sans Serif",
                                             8,
                                             kItems,
                                             static_cast<int>(std::size(kItems))};
