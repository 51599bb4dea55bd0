#include "common/HexCodec.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstring>

namespace {

// Each entry is a byte's three characters plus a zero, so one four-byte store writes a whole
// group; the next group overwrites the zero and the last one leaves it as the terminator.
using HexGroup = std::array<char, 4>;

constexpr std::array<HexGroup, 256> MakeGroupTable() {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<HexGroup, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
        table[b] = {kDigits[b >> 4], kDigits[b & 0x0F], ' ', '\0'};
    }
    return table;
}

constexpr std::array<HexGroup, 256> kGroups = MakeGroupTable();

// Nibble value of every character; kNotDigit marks those that cannot start a byte.
constexpr unsigned char kNotDigit = 0x10;

constexpr std::array<unsigned char, 256> MakeNibbleTable() {
    std::array<unsigned char, 256> table{};
    for (auto& v : table) {
        v = kNotDigit;
    }
    for (unsigned char c = 0; c < 10; ++c) {
        table['0' + c] = c;
    }
    for (unsigned char c = 0; c < 6; ++c) {
        table['a' + c] = static_cast<unsigned char>(10 + c);
        table['A' + c] = static_cast<unsigned char>(10 + c);
    }
    return table;
}

constexpr std::array<unsigned char, 256> kNibble = MakeNibbleTable();

// The partner of a starting digit contributes its value, or 0 when it is not a digit.
constexpr std::array<unsigned char, 256> MakeLowHalfTable() {
    std::array<unsigned char, 256> table = MakeNibbleTable();
    for (auto& v : table) {
        v = v == kNotDigit ? 0 : v;
    }
    return table;
}

constexpr std::array<unsigned char, 256> kLowHalf = MakeLowHalfTable();

constexpr int kMaxHexBytes = INT_MAX / 3;

// The byte count must fit the int result: (n + 1) / 2 does for every length but 2^32 - 1, so
// only a text of that length loses its last character.
constexpr std::uint32_t kMaxScanLength = 2u * static_cast<std::uint32_t>(INT_MAX);

void WriteGroup(char* pOut, unsigned char b) {
    std::memcpy(pOut, kGroups[b].data(), 4);
}

} // namespace

int BytesToHexText(const unsigned char* pBytes, char* pText, int nCount) {
    if (nCount <= 0 || nCount > kMaxHexBytes) {
        *pText = '\0';
        return 0;
    }
    const auto n = static_cast<std::size_t>(nCount);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        WriteGroup(pText + 3 * i, pBytes[i]);
        WriteGroup(pText + 3 * i + 3, pBytes[i + 1]);
        WriteGroup(pText + 3 * i + 6, pBytes[i + 2]);
        WriteGroup(pText + 3 * i + 9, pBytes[i + 3]);
    }
    for (; i < n; ++i) {
        WriteGroup(pText + 3 * i, pBytes[i]);
    }
    return 3 * nCount;
}

int HexTextToBytes(const char* pText, unsigned char* pBytes, std::uint32_t nLength) {
    const auto* p = reinterpret_cast<const unsigned char*>(pText);
    const auto* const pEnd = p + (nLength < kMaxScanLength ? nLength : kMaxScanLength);
    unsigned char* pOut = pBytes;
    while (p < pEnd) {
        const unsigned char high = kNibble[*p];
        if (high == kNotDigit) {
            ++p;
            continue;
        }
        if (p + 1 == pEnd) {
            *pOut++ = static_cast<unsigned char>(high << 4);
            break;
        }
        *pOut++ = static_cast<unsigned char>((high << 4) | kLowHalf[p[1]]);
        p += 2;
    }
    return static_cast<int>(pOut - pBytes);
}
