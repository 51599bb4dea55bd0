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

// The peer label of a connected peer: "已连接：%s:%d".
CString PeerConnectedText(LPCTSTR address, UINT port);
// The UDP page's label while bound with no peer yet: "正在监听端口：%d".
CString PeerListeningPortText(UINT port);
// The state label: "Status: %d".
CString StatusText(int state);
