#pragma once
// Texts of a settings file written on a system whose code page is GBK: they are told from UTF-8
// texts by not being valid UTF-8, and shown decoded as GB 18030 (of which GBK is a part).
#include <cstddef>
#include <string>

// True if the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(const char* bytes, std::size_t length);

// The GB 18030 bytes as UTF-8; a byte sequence that is not a GB 18030 code becomes U+FFFD.
std::string Gb18030ToUtf8(const char* bytes, std::size_t length);
