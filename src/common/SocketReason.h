#pragma once
// The system's reason for a failed socket call, from its Windows Sockets code: what tarvex-cli
// prints and the log shows after a page's failure text. No windows.
#include <string>

// "Connection refused" for WSAECONNREFUSED, "host not found" for WSAHOST_NOT_FOUND.
std::string SocketReason(int wsaCode);
