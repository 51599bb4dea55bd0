#include "common/PageSettings.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kFieldCount = 11;

// The keys in the order of reading and of writing; only the mode's key differs between the
// pages. The port is an unsigned field kept as the 32-bit number the file holds.
void Fields(PageKind kind, PageSettings& s, PersistedField (&fields)[kFieldCount]) {
    const PersistedField table[kFieldCount] = {
        {kind == PageKind::Tcp ? "m_TcpType" : "m_nUdpType", &s.type, nullptr},
        {"m_nPort", reinterpret_cast<int*>(&s.port), nullptr},
        {"m_bHexView", &s.hexView, nullptr},
        {"m_bAutoClear", &s.autoClear, nullptr},
        {"m_bContinuous", &s.continuous, nullptr},
        {"m_nSendInterval", &s.sendInterval, nullptr},
        {"m_bAutoAck", &s.autoAck, nullptr},
        {"m_bHexSend", &s.hexSend, nullptr},
        {"m_bNoView", &s.noView, nullptr},
        {"m_remoteIp", nullptr, &s.remoteIp, &s.remoteIpSource},
        {"m_sendData", nullptr, &s.sendData, &s.sendDataSource},
    };
    std::copy(std::begin(table), std::end(table), std::begin(fields));
}

} // namespace

const char* PageSettingsSection(PageKind kind) {
    return kind == PageKind::Tcp ? kTcpPageSection : kUdpPageSection;
}

void LoadPageSettings(const char* path, PageKind kind, PageSettings& settings) {
    PersistedField fields[kFieldCount];
    Fields(kind, settings, fields);
    LoadPersistedFields(path, PageSettingsSection(kind), fields, kFieldCount);
}

void SavePageSettings(const char* path, PageKind kind, PageSettings& settings) {
    PersistedField fields[kFieldCount];
    Fields(kind, settings, fields);
    SavePersistedFields(path, PageSettingsSection(kind), fields, kFieldCount);
}
