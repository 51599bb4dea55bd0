#pragma once
// The system's reason for a failed socket call, from its Windows Sockets code.
#include <string>

// "Connection refused" for WSAECONNREFUSED, "host not found" for WSAHOST_NOT_FOUND.
std::string SocketReason(int wsaCode);
