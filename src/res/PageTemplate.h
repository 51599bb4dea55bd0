#pragma once
// The controls both page templates share: the same roles at the same places with the same
// numbers. A page names only its two mode buttons and its two connection buttons.
#include <array>

#include "platform/core/Resources.h"
#include "res/PageStyles.h"
#include "res/resource.h"

struct PageTemplateTexts {
    int mode0Id;
    LPCTSTR mode0Text;
    int mode1Id;
    LPCTSTR mode1Text;
    short mode1Width;
    LPCTSTR connectText; // control 1004
    LPCTSTR closeText;   // control 1005
};

inline constexpr int kPageItemCount = 27;

// The controls in template (and tab) order, positions and sizes in dialog units. The edit
// boxes and the unlabelled box carry names of their own for assistive technology: their
// visible labels follow them in template order, or they have none. So do the two "Hex" boxes,
// which their group boxes alone tell apart on the screen. The two mode buttons are one Tab
// stop, marked on the first: Tab goes to the checked one, the arrows move between them.
constexpr std::array<DlgItemTemplate, kPageItemCount> MakePageItems(const PageTemplateTexts& t) {
    return {{
        {IDC_NO_VIEW, "BUTTON", "", 325, 156, 9, 8, kCheck | WS_VISIBLE, 0, "No View"},
        {IDC_LOG, "EDIT", "", 1, 1, 362, 140, kLog | WS_VISIBLE, 0, "Received Data"},
        {IDC_STATIC, "BUTTON", "Setting", 1, 143, 140, 81, BS_GROUPBOX | WS_VISIBLE, 0},
        {t.mode0Id, "BUTTON", t.mode0Text, 10, 153, 35, 10,
         BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0},
        {t.mode1Id, "BUTTON", t.mode1Text, 60, 153, t.mode1Width, 10,
         BS_AUTORADIOBUTTON | WS_VISIBLE, 0},
        {IDC_REMOTE_HOST, "EDIT", "", 59, 168, 77, 14, kEdit | WS_VISIBLE, 0, "Remote Host"},
        {IDC_PORT, "EDIT", "", 59, 189, 77, 14, kEdit | WS_VISIBLE, 0, "Port"},
        {IDC_REMOTE_HOST_LABEL, "STATIC", "Remote Host", 6, 169, 43, 8, kLabel | WS_VISIBLE, 0},
        {IDC_STATIC, "STATIC", "Port", 6, 190, 14, 8, kLabel | WS_VISIBLE, 0},
        {IDC_CONNECT, "BUTTON", t.connectText, 4, 208, 62, 14, kPush | WS_VISIBLE, 0},
        {IDC_CLOSE_CONNECT, "BUTTON", t.closeText, 68, 208, 66, 14,
         kPush | WS_VISIBLE | WS_DISABLED, 0},
        {IDC_SEND_DATA, "EDIT", "", 144, 209, 217, 14, kEdit | WS_VISIBLE, 0, "Send Data"},
        {IDC_SEND, "BUTTON", "Send", 334, 183, 21, 14, kPush | WS_VISIBLE | WS_DISABLED,
         WS_EX_CLIENTEDGE},
        {IDC_AUTO, "BUTTON", "Auto", 188, 186, 26, 10, kCheck | WS_VISIBLE, 0},
        {IDC_INTERVAL, "EDIT", "", 222, 184, 22, 12, kEdit | WS_VISIBLE, 0, "Interval (ms)"},
        {IDC_STATIC, "STATIC", "ms", 248, 186, 11, 8, kLabel | WS_VISIBLE, 0},
        {IDC_HEX_SEND, "BUTTON", "Hex", 151, 186, 29, 10, kCheck | WS_VISIBLE, 0, "Hex send"},
        {IDC_HEX_VIEW, "BUTTON", "Hex", 151, 156, 26, 10, kCheck | WS_VISIBLE, 0, "Hex view"},
        {IDC_TO_FILE, "BUTTON", "ToFile", 187, 156, 44, 10, kCheck | WS_DISABLED, 0},
        {IDC_STATIC, "BUTTON", "View Options", 142, 143, 218, 28, BS_GROUPBOX | WS_VISIBLE, 0},
        {IDC_STATIC, "BUTTON", "Transmit Options", 142, 173, 218, 31, BS_GROUPBOX | WS_VISIBLE, 0},
        // Wide enough for both counters whole at their widest ("RX:-2147483648, TX:-2147483648"),
        // over the hidden "ToFile" box, with its right edge where it always was.
        {IDC_RXTX, "STATIC", "RXTX", 187, 157, 136, 8, kLabel | WS_VISIBLE, 0},
        {IDC_CLEAR, "BUTTON", "Clear", 334, 153, 21, 14, kPush | WS_VISIBLE, WS_EX_CLIENTEDGE},
        {IDC_PEER, "STATIC", "对方IP", 7, 226, 179, 8, kLabel | WS_VISIBLE, 0},
        {IDC_STATUS, "STATIC", "Status:", 308, 226, 42, 8, kLabel | WS_VISIBLE, 0},
        {IDC_TIME, "STATIC", "Time:", 192, 226, 106, 8, kLabel | WS_VISIBLE, 0},
        {IDC_AUTOACK, "BUTTON", "AutoAck", 271, 186, 41, 10, kCheck | WS_VISIBLE, 0},
    }};
}

// How a control follows a page made larger than its template (the log grows with the window):
// the log takes the extra width and height; the controls below it keep their place against the
// bottom and the left; the send box and the two option boxes widen; the buttons at the right
// move with the right edge. At the template's size every control is where the template puts it.
enum class PageAnchor : unsigned char { Grow, Down, DownWiden, DownRight };

// In template order, one for each control of MakePageItems.
inline constexpr std::array<PageAnchor, kPageItemCount> kPageAnchors = {{
    PageAnchor::DownRight, // IDC_NO_VIEW
    PageAnchor::Grow,      // IDC_LOG
    PageAnchor::Down,      // "Setting"
    PageAnchor::Down,      // mode 0
    PageAnchor::Down,      // mode 1
    PageAnchor::Down,      // IDC_REMOTE_HOST
    PageAnchor::Down,      // IDC_PORT
    PageAnchor::Down,      // "Remote Host"
    PageAnchor::Down,      // "Port"
    PageAnchor::Down,      // IDC_CONNECT
    PageAnchor::Down,      // IDC_CLOSE_CONNECT
    PageAnchor::DownWiden, // IDC_SEND_DATA
    PageAnchor::DownRight, // IDC_SEND
    PageAnchor::Down,      // IDC_AUTO
    PageAnchor::Down,      // IDC_INTERVAL
    PageAnchor::Down,      // "ms"
    PageAnchor::Down,      // IDC_HEX_SEND
    PageAnchor::Down,      // IDC_HEX_VIEW
    PageAnchor::Down,      // IDC_TO_FILE
    PageAnchor::DownWiden, // "View Options"
    PageAnchor::DownWiden, // "Transmit Options"
    PageAnchor::Down,      // IDC_RXTX
    PageAnchor::DownRight, // IDC_CLEAR
    PageAnchor::Down,      // IDC_PEER
    PageAnchor::Down,      // IDC_STATUS
    PageAnchor::Down,      // IDC_TIME
    PageAnchor::Down,      // IDC_AUTOACK
}};
