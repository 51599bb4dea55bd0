#include <iterator>

#include "platform/window/Messages.h"
#include "platform/window/Styles.h"
#include "res/Templates.h"
#include "res/resource.h"

namespace {
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | kShown;
constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP | kShown;
constexpr DWORD kEditBox = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kShown;
constexpr DWORD kText = SS_LEFT | WS_GROUP | kShown;

// Where a page listens (TCP server) or binds (UDP), and the UDP page's broadcast and multicast
// options, which the TCP page's box shows disabled. The four choices are one radio group.
constexpr DlgItemTemplate kItems[] = {
    {IDC_STATIC, "BUTTON", "Listen on", 7, 7, 216, 70, BS_GROUPBOX | kShown, 0},
    {IDC_LISTEN_ALL_IPV4, "BUTTON", "All &IPv4 interfaces (0.0.0.0)", 14, 19, 200, 10,
     kRadio | WS_GROUP | WS_TABSTOP, 0},
    {IDC_LISTEN_ALL, "BUTTON", "All interfaces, IPv4 and IPv&6 (::)", 14, 31, 200, 10, kRadio, 0},
    {IDC_LISTEN_LOOPBACK, "BUTTON", "&Loopback only (127.0.0.1 and ::1)", 14, 43, 200, 10, kRadio,
     0},
    {IDC_LISTEN_ADDRESS, "BUTTON", "&One address:", 14, 58, 60, 10, kRadio, 0},
    {IDC_LISTEN_ADDRESS_TEXT, "EDIT", "", 76, 56, 140, 14, kEditBox | WS_GROUP, 0, "One address"},
    {IDC_UDP_OPTIONS, "BUTTON", "UDP page", 7, 82, 216, 92, BS_GROUPBOX | kShown, 0},
    {IDC_UDP_BROADCAST, "BUTTON", "Allow sends to &broadcast addresses", 14, 94, 200, 10,
     kCheckBox | WS_GROUP, 0},
    {IDC_MULTICAST_GROUP_LABEL, "STATIC", "Multicast &group to join:", 14, 110, 90, 8, kText, 0},
    {IDC_MULTICAST_GROUP, "EDIT", "", 106, 108, 110, 14, kEditBox, 0, "Multicast group to join"},
    {IDC_MULTICAST_INTERFACE_LABEL, "STATIC", "Outgoing i&nterface:", 14, 128, 90, 8, kText, 0},
    {IDC_MULTICAST_INTERFACE, "EDIT", "", 106, 126, 110, 14, kEditBox, 0, "Outgoing interface"},
    {IDC_MULTICAST_TTL_LABEL, "STATIC", "&TTL (0: the system's):", 14, 146, 90, 8, kText, 0},
    {IDC_MULTICAST_TTL, "EDIT", "", 106, 144, 30, 14, kEditBox, 0, "TTL"},
    {IDC_MULTICAST_LOOP, "BUTTON", "&Multicast loopback to this machine", 14, 161, 200, 10,
     kCheckBox, 0},
    {IDC_STATIC, "STATIC", "The page takes these when it next listens or binds.", 7, 180, 216, 8,
     kText, 0},
    {IDOK, "BUTTON", "OK", 119, 194, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | kShown, 0},
    {IDCANCEL, "BUTTON", "Cancel", 173, 194, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | kShown, 0},
};
} // namespace

const DialogTemplate kListenAddressTemplate = {IDD_LISTEN_ADDRESS,
                                               kBoxStyle,
                                               0,
                                               0,
                                               0,
                                               230,
                                               215,
                                               "Listen address",
                                               "MS Sans Serif",
                                               8,
                                               kItems,
                                               static_cast<int>(std::size(kItems))};
