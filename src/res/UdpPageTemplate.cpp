/*
 * Fills the shared page layout with the UDP texts and ids at compile time, then wraps it.
 */
#include "res/PageTemplate.h"
#include "res/Templates.h"

namespace {
constexpr auto kItems =
    MakePageItems({IDC_BIND, "Bind", IDC_SEND_DIRECT, "SendDirect", 53, "Start", "Stop"});
} // namespace

const DialogTemplate kUdpPageTemplate = {
    IDD_UDP_PAGE,  kPageStyle,    0, 0, 0, 365, 237, "UDP - 测试", "System", 10,
    kItems.data(), kPageItemCount};
