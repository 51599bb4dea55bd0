#pragma once
// What the receive log records beyond received data, chosen in the frame's Log menu and kept in
// the per-user profile. The defaults (failure reasons and the growing log on, the rest off)
// leave the log as it is without them: failure reasons show only with events on, and the
// growing log moves nothing at the window's first size.
#include "text/TextEncoding.h"

struct LogOptions {
    // Each line starts with the local time it was made, "HH:MM:SS.mmm ".
    bool timestamps = false;
    // What the page sends by Send and Auto is shown too; data lines carry a direction marker.
    bool sentData = false;
    // Connects, accepts, closes, listening and binding are shown as lines of their own.
    bool events = false;
    // How the text view decodes received bytes and how text sends encode the send box.
    TextEncoding encoding = TextEncoding::Utf8;
    // With events on, a failed create, connect, listen or send is shown with the system's
    // reason ("connect wrong: Connection refused"). On by default.
    bool failureReasons = true;
    // The hex view shows each block as dump lines of 16 bytes with their offset and their
    // printable characters beside them (BlockDumpText).
    bool hexDump = false;
    // A page made larger than its first size gives the log the extra room (PageAnchor). On by
    // default: at the first size it changes nothing.
    bool growWithWindow = true;
};
