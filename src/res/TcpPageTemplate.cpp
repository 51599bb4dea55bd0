/*
 * Fills the shared page layout with the TCP texts and ids at compile time, then wraps it.
 */
#include "res/PageTemplate.h"
#include "res/Templates.h"

namespace {
constexpr auto kItems =
    MakePageItems({IDC_CLIENT, "Client", IDC_SERVER, "Server", 38, "Connect", "Close Connect"});
} // namespace

const DialogTemplate kTcpPageTemplate = {
    IDD_TCP_PAGE,  kPageStyle,    0, 0, 0, 365, 240, "TCP -  测试", "System", 10,
    kItems.data(), kPageItemCount};
