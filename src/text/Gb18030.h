#pragma once
// Texts of a settings file written on a system whose code page is GBK: they are told from UTF-8
// texts by not being valid UTF-8, and shown decoded as GB 18030 (of which GBK is a part).
#include <cstddef>
#include <string>

// True if the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(const char* bytes, std::size_t length);

// The GB 18030 bytes as UTF-8; a byte sequence that is not a GB 18030 code becomes U+FFFD.
std::string Gb18030ToUtf8(const char* bytes, std::size_t length);

// Appends the GB 18030 bytes as UTF-8, as Gb18030ToUtf8 gives them, to out.
void AppendGb18030AsUtf8(const char* bytes, std::size_t length, std::string& out);

// Appends the GBK bytes of a UTF-8 text to out: ASCII as itself, every other character as its
// two-byte code. A GBK peer knows no four-byte code, so a character without a two-byte code is
// not encoded: the result is the offset in the text of the first such character (or of the
// first byte that is not well-formed UTF-8), and std::string::npos when every one has a code.
// On failure out holds the bytes of the characters before it.
std::size_t Utf8ToGbk(const char* utf8, std::size_t length, std::string& out);
