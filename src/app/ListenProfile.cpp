/*
 * Keeps a BindOptions as seven entries of one profile section. Store and load use the same entry
 * names, and the load checks the set as a whole, so the caller gets either everything that was
 * stored or the plain defaults, not a mix.
 */
#include "app/ListenProfile.h"

#include "platform/docview/WinApp.h"

namespace {
// Renaming an entry loses what is stored under the old name: the load would then read 0 or an
// empty text.
constexpr const char* kScopeEntry = "Scope";
constexpr const char* kAddressEntry = "Address";
constexpr const char* kBroadcastEntry = "Broadcast";
constexpr const char* kGroupEntry = "Group";
constexpr const char* kInterfaceEntry = "Interface";
constexpr const char* kTtlEntry = "TTL";
constexpr const char* kMulticastLoopEntry = "MulticastLoop";
} // namespace

BindOptions LoadListenOptions(CWinApp& app, const char* section) {
    auto number = [&](const char* entry) {
        return static_cast<int>(app.GetProfileInt(section, entry, 0));
    };
    auto text = [&](const char* entry) { return app.GetProfileString(section, entry, "").Str(); };
    BindOptions options;
    // Converted by function, not by a cast, as the profile may hold any number.
    options.scope = BindScopeFromNumber(number(kScopeEntry));
    options.address = text(kAddressEntry);
    options.broadcast = number(kBroadcastEntry) != 0;
    options.group = text(kGroupEntry);
    options.interface = text(kInterfaceEntry);
    options.hops = number(kTtlEntry);
    options.multicastLoop = number(kMulticastLoopEntry) != 0;
    // A hand-edited profile's choice that cannot be tried is left for the defaults.
    if (!BindOptionsRefusal(options).empty())
        return {};
    return options;
}

// Writes without checking: options that BindOptionsRefusal refuses would be stored, then dropped
// whole by the next load. The scope is kept as its number, so renumbering BindScope changes the
// meaning of profiles already written.
void StoreListenOptions(CWinApp& app, const char* section, const BindOptions& options) {
    app.WriteProfileInt(section, kScopeEntry, static_cast<int>(options.scope));
    app.WriteProfileString(section, kAddressEntry, options.address.c_str());
    app.WriteProfileInt(section, kBroadcastEntry, options.broadcast ? 1 : 0);
    app.WriteProfileString(section, kGroupEntry, options.group.c_str());
    app.WriteProfileString(section, kInterfaceEntry, options.interface.c_str());
    app.WriteProfileInt(section, kTtlEntry, options.hops);
    app.WriteProfileInt(section, kMulticastLoopEntry, options.multicastLoop ? 1 : 0);
}
