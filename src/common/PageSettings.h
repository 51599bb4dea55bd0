#pragma once
// The eleven settings a page keeps in the settings file, with their defaults: one table for the
// TCP page, the UDP page and tarvex-cli, which runs a page from the same file.
#include "common/PersistedFields.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

enum class PageKind { Tcp, Udp };

// The pages' sections of the settings file.
inline constexpr const char* kTcpPageSection = "TcpClientSettings";
inline constexpr const char* kUdpPageSection = "UdpSettings";

struct PageSettings {
    int type = 0; // TCP: 0 client, 1 server; UDP: 0 Bind, 1 SendDirect
    CString remoteIp = "127.0.0.1";
    UINT port = 2400;
    BOOL hexView = TRUE;
    BOOL autoClear = TRUE;
    CString sendData;
    BOOL continuous = FALSE;
    int sendInterval = 100;
    BOOL autoAck = FALSE;
    BOOL hexSend = FALSE;
    BOOL noView = FALSE;
    // The file's bytes of the two texts when they were not UTF-8 (PersistedFields).
    PersistedTextSource remoteIpSource;
    PersistedTextSource sendDataSource;
};

// The page's section of the settings file.
const char* PageSettingsSection(PageKind kind);

// Reads the page's keys from the file; a missing key or file leaves its field as it is.
void LoadPageSettings(const char* path, PageKind kind, PageSettings& settings);
// Writes the page's keys, in the order of reading.
void SavePageSettings(const char* path, PageKind kind, PageSettings& settings);
