#pragma once
// What the receive log records beyond received data, chosen in the frame's Log menu and kept in
// the per-user profile. Everything off (the default; failure reasons count only with events on)
// leaves the log as it is without them.
#include "settings/TextEncoding.h"

struct LogOptions {
    // Each line starts with the local time it was made, "HH:MM:SS.mmm ".
    bool timestamps = false;
    // What the page sends by Send and Auto is shown too; data lines carry a direction marker.
    bool sentData = false;
    // Connects, accepts, closes, listening and binding are shown as lines of their own.
    bool events = false;
    // With events on, a failed create, connect, listen or send is shown with the system's
    // reason ("connect wrong: Connection refused"). On by default.
    bool failureReasons = true;
    // The hex view shows each block as dump lines of 16 bytes with their offset and their
    // printable characters beside them (BlockDumpText).
    bool hexDump = false;
    // A page made larger than its first size gives the log the extra room (PageAnchor). On by
    // default: at the first size it changes nothing.
    bool growWithWindow = true;
    // How the text view decodes received bytes and how text sends encode the send box.
    TextEncoding encoding = TextEncoding::Utf8;
};
