#pragma once
// The hex codec both test pages share: received blocks become "%02X " text for the hex view,
// and the send box's hex text becomes the bytes to send. Standard library only.
#include <cstdint>

// Writes each byte as two upper-case hex digits and a space, then a terminating zero, so
// pText must hold 3 * nCount + 1 characters. Returns 3 * nCount. A negative count, or one whose
// text length an int cannot hold, converts nothing: the text is empty and the result 0.
int BytesToHexText(const unsigned char* pBytes, char* pText, int nCount);

// Reads hex digits strictly in pairs: a digit starts a byte and the character after it is
// always its partner, taken as a low half of 0 when it is not a digit. Characters that cannot
// start a byte are skipped; nothing past nLength is read. pBytes must hold (nLength + 1) / 2
// bytes. Returns the number of bytes written; there is no failure.
int HexTextToBytes(const char* pText, unsigned char* pBytes, std::uint32_t nLength);
