#include <iterator>

#include "platform/window/Messages.h"
#include "platform/window/Styles.h"
#include "res/ProjectLinks.h"
#include "res/Templates.h"
#include "res/resource.h"

namespace {
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kAboutStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// Pins the combined bits, so a changed style constant stops the build instead of altering the box.
static_assert(kAboutStyle == 0x80C800C0);

// The links have no tab stop: in this box they are used with the mouse (and by assistive
// technology, which presses them). The icon carries a name for it.
constexpr DlgItemTemplate kItems[] = {
    {IDC_STATIC, "STATIC", "#128", 11, 17, 20, 20, SS_ICON | kShown, 0, "Tarvex icon"},
    {IDC_STATIC, "STATIC", "tarvex-Kalvo", 40, 10, 77, 8, SS_NOPREFIX | WS_GROUP | kShown, 0},
    {IDC_STATIC, "STATIC", "Copyright (c) 2026\nThe Tarvex authors\nMIT License", 40, 67, 119, 29,
     SS_LEFT | WS_GROUP | kShown, 0},
    {IDOK, "BUTTON", "OK", 163, 7, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | kShown, 0},
    {IDC_LINK_WEB, "STATIC", TARVEX_HOME_PAGE_SHOWN, 40, 29, 65, 8, SS_LEFT | WS_GROUP | kShown, 0},
    {IDC_LINK_MAIL, "STATIC", TARVEX_CONTACT, 40, 48, 78, 8, SS_LEFT | WS_GROUP | kShown, 0},
};
} // namespace

// The extern declaration in Templates.h gives this const external linkage; without that include it
// would be local to this file and registration would fail to link.
const DialogTemplate kAboutBoxTemplate = {IDD_ABOUTBOX,
                                          kAboutStyle,
                                          0,
                                          0,
                                          0,
                                          220,
                                          122,
                                          "About tarvex",
                                          "MS Sans Serif",
                                          8,
                                          kItems,
                                          static_cast<int>(std::size(kItems))};
