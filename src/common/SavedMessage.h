#pragma once
// One saved message: a text the user sends again and again, under a name of its own, with the
// way it is sent (hex or text, and for a text the Send menu's line end and escapes). No windows.
#include <string>

#include "common/SendOptions.h"

struct SavedMessage {
    std::string name;
    // The send box's text as it was saved, every byte of it.
    std::string text;
    // Sent as hex digits (the page's Transmit Hex flag), not as text.
    bool hex = false;
    LineEnd lineEnd = LineEnd::None;
    bool escapes = false;

    bool operator==(const SavedMessage&) const = default;
};
