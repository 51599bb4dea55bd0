/*
 * Defines the fixed-width aliases the platform code is built on, and helpers that pack small
 * fields into one integer and read them back. RGB pairs with the three colour readers, and
 * MAKELPARAM and MAKEWPARAM pair with LOWORD and HIWORD.
 */
#pragma once
// The basic types and macros of the class library's world, with their Windows sizes.
#include <cstddef>
#include <cstdint>

using BOOL = int;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using TCHAR = char;
using LPTSTR = char*;
using LPCTSTR = const char*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using COLORREF = DWORD;
using SOCKET = std::intptr_t;

// Differs from Windows: a window handle is the Qt widget that shows the window.
class QWidget;
using HWND = QWidget*;

// On a little-endian machine LowPart overlays the low 32 bits of QuadPart and HighPart the high
// ones: 4294967297 reads as 1 and 1.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// Red takes the lowest byte, so RGB(1, 2, 3) is 0x030201. Masking keeps a component out of its
// neighbour's byte; 256 becomes 0.
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

constexpr WORD LOWORD(std::uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
// Bits 32 and up of a wider value are ignored: 0x00020001 gives 2.
constexpr WORD HIWORD(std::uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
// hi is widened to an unsigned 32-bit value before the shift; as a WORD it would be promoted to
// int, and 0x8000 or more would reach the sign bit.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
    return static_cast<WPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
// Carries a 16-bit id in a pointer's value. It points at no text and must not be dereferenced.
#define MAKEINTRESOURCE(i)                                                                         \
    (reinterpret_cast<LPCTSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
