#pragma once
// The texts the pages show and tarvex-cli prints: the failure messages, the peer label and the
// state label. Each is written here once.
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// Failure messages.
inline constexpr const char* kTextCreateWrong = "create wrong";
inline constexpr const char* kTextConnectWrong = "connect wrong";
inline constexpr const char* kTextListenWrong = "Listen wrong";
inline constexpr const char* kTextTcpSendWrong = "SEND WRONG";
inline constexpr const char* kTextUdpSendError = "SEND error";
inline constexpr const char* kTextSendTooLong = "SENDdata TOO LONG";
inline constexpr const char* kTextIoctlWrong = "IOCtl wrong";

// The peer label with no peer, and a TCP server's while it listens.
inline constexpr const char* kTextPeerIdle = "空闲状态";
inline constexpr const char* kTextPeerListening = "正在监听...";

// The peer label of a connected peer, with its address and port.
CString PeerConnectedText(LPCTSTR address, UINT port);
// The UDP page's peer label while bound with no peer yet, with the bound port.
CString PeerListeningPortText(UINT port);
// The state label, with the state's number.
CString StatusText(int state);
