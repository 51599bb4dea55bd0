#pragma once
// A page's listen address and datagram options in the per-user profile (never in the settings
// file): one section per page, read when the view is made and written when the Send menu's
// Listen address... box takes new choices.
#include "platform/net/BindOptions.h"

class CWinApp;

// The profile's sections of the two pages.
inline constexpr const char* kTcpListenSection = "TcpListen";
inline constexpr const char* kUdpListenSection = "UdpListen";

// What the section holds; a missing entry is the default, an unknown scope the default scope.
BindOptions LoadListenOptions(CWinApp& app, const char* section);
void StoreListenOptions(CWinApp& app, const char* section, const BindOptions& options);
