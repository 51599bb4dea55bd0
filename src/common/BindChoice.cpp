#include "common/BindChoice.h"

namespace {

struct ScopeWord {
    const char* word;
    BindScope scope;
    const char* place; // what an event line says
};

constexpr ScopeWord kScopeWords[] = {
    {"any", BindScope::AllIpv4, "all IPv4 interfaces"},
    {"all", BindScope::AllInterfaces, "all interfaces, IPv4 and IPv6"},
    {"loopback", BindScope::Loopback, "loopback only"},
};

} // namespace

bool ParseBindChoice(const std::string& text, BindOptions& options, std::string& reason) {
    for (const ScopeWord& w : kScopeWords) {
        if (text == w.word) {
            options.scope = w.scope;
            options.address.clear();
            return true;
        }
    }
    BindOptions given = options;
    given.scope = BindScope::Address;
    given.address = text;
    reason = BindOptionsRefusal(given);
    if (!reason.empty())
        return false;
    options = given;
    return true;
}

std::string BindPlaceText(const BindOptions& options, bool datagram) {
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (options.scope == BindScope::Address) {
        add("address " + options.address);
    } else if (options.scope != BindScope::AllIpv4) {
        for (const ScopeWord& w : kScopeWords)
            if (w.scope == options.scope)
                add(w.place);
    }
    if (!datagram)
        return text;
    if (options.broadcast)
        add("broadcast allowed");
    if (!options.group.empty())
        add("group " + options.group);
    if (!options.interface.empty())
        add("interface " + options.interface);
    if (options.hops != 0)
        add("TTL " + std::to_string(options.hops));
    if (options.multicastLoop)
        add("multicast loopback");
    return text;
}

BindOptions ListenerPart(const BindOptions& options) {
    BindOptions part;
    part.scope = options.scope;
    part.address = options.address;
    return part;
}

BindOptions SenderPart(const BindOptions& options, bool toIpv6) {
    BindOptions part = options;
    part.scope = toIpv6 ? BindScope::AllInterfaces : BindScope::AllIpv4;
    part.address.clear();
    part.group.clear();
    return part;
}

CString WithPlace(const CString& event, const BindOptions& options, bool datagram) {
    const std::string place = BindPlaceText(options, datagram);
    return place.empty() ? event : CString(event.Str() + " (" + place + ")");
}
