#include "common/HexCodec.h"

#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace {

// Each entry is a byte's three characters plus a zero, so one four-byte store writes a whole
// group; the next group overwrites the zero.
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

std::uint64_t GroupWord(unsigned char b) {
    std::uint32_t word;
    std::memcpy(&word, kGroups[b].data(), 4);
    return word;
}

// Eight groups are 24 characters: three 64-bit stores instead of eight overlapping ones, with
// the third and sixth group split across words. The shifts place characters in memory order
// only on a little-endian machine.
void WriteEightGroups(char* pOut, const unsigned char* pIn) {
    const std::uint64_t g0 = GroupWord(pIn[0]), g1 = GroupWord(pIn[1]), g2 = GroupWord(pIn[2]),
                        g3 = GroupWord(pIn[3]), g4 = GroupWord(pIn[4]), g5 = GroupWord(pIn[5]),
                        g6 = GroupWord(pIn[6]), g7 = GroupWord(pIn[7]);
    const std::uint64_t w0 = g0 | g1 << 24 | g2 << 48;
    const std::uint64_t w1 = g2 >> 16 | g3 << 8 | g4 << 32 | g5 << 56;
    const std::uint64_t w2 = g5 >> 8 | g6 << 16 | g7 << 40;
    std::memcpy(pOut, &w0, 8);
    std::memcpy(pOut + 8, &w1, 8);
    std::memcpy(pOut + 16, &w2, 8);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVEX_HEX_SSSE3 1

// Sixteen bytes at a time with byte shuffles: the digits of each half looked up in a
// register, the pairs interleaved, and each group's space put in while the pairs are spread
// over the 48 characters. Where the processor has no SSSE3 the eight-group writer does it.
struct SpreadMasks {
    std::array<std::array<unsigned char, 16>, 3> fromLow{};  // bytes 0 to 7's pairs
    std::array<std::array<unsigned char, 16>, 3> fromHigh{}; // bytes 8 to 15's pairs
    std::array<std::array<unsigned char, 16>, 3> spaces{};
};

constexpr SpreadMasks MakeSpreadMasks() {
    SpreadMasks m{};
    for (int k = 0; k < 48; ++k) {
        const int byte = k / 3, part = k % 3;
        auto& low = m.fromLow[static_cast<std::size_t>(k / 16)][static_cast<std::size_t>(k % 16)];
        auto& high = m.fromHigh[static_cast<std::size_t>(k / 16)][static_cast<std::size_t>(k % 16)];
        auto& space = m.spaces[static_cast<std::size_t>(k / 16)][static_cast<std::size_t>(k % 16)];
        low = high = 0x80; // a shuffle index with the top bit set gives 0
        space = part == 2 ? ' ' : 0;
        if (part == 2)
            continue;
        const auto at = static_cast<unsigned char>(2 * (byte % 8) + part);
        (byte < 8 ? low : high) = at;
    }
    return m;
}

constexpr SpreadMasks kSpread = MakeSpreadMasks();

__attribute__((target("ssse3"))) std::size_t
WriteSixteenGroupRuns(char* pOut, const unsigned char* pIn, std::size_t n) {
    const __m128i digits = _mm_loadu_si128(reinterpret_cast<const __m128i*>("0123456789ABCDEF"));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const auto mask = [](const std::array<unsigned char, 16>& m) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data()));
    };
    const __m128i low0 = mask(kSpread.fromLow[0]), low1 = mask(kSpread.fromLow[1]);
    const __m128i high1 = mask(kSpread.fromHigh[1]), high2 = mask(kSpread.fromHigh[2]);
    const __m128i space0 = mask(kSpread.spaces[0]), space1 = mask(kSpread.spaces[1]),
                  space2 = mask(kSpread.spaces[2]);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + i));
        const __m128i hi = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        const __m128i lo = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
        const __m128i pairs0 = _mm_unpacklo_epi8(hi, lo); // bytes 0 to 7, digit pairs
        const __m128i pairs1 = _mm_unpackhi_epi8(hi, lo); // bytes 8 to 15
        const __m128i out0 = _mm_or_si128(_mm_shuffle_epi8(pairs0, low0), space0);
        const __m128i out1 = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(pairs0, low1), _mm_shuffle_epi8(pairs1, high1)), space1);
        const __m128i out2 = _mm_or_si128(_mm_shuffle_epi8(pairs1, high2), space2);
        char* out = pOut + 3 * i;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), out0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), out1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), out2);
    }
    return i;
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

int BytesToHexText(const unsigned char* pBytes, char* pText, int nCount) {
    if (nCount <= 0 || nCount > kMaxHexBytes) {
        *pText = '\0';
        return 0;
    }
    const auto n = static_cast<std::size_t>(nCount);
    std::size_t i = 0;
#ifdef TARVEX_HEX_SSSE3
    if (HasSsse3())
        i = WriteSixteenGroupRuns(pText, pBytes, n);
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            WriteEightGroups(pText + 3 * i, pBytes + i);
        }
    }
    for (; i < n; ++i) {
        WriteGroup(pText + 3 * i, pBytes[i]);
    }
    pText[3 * n] = '\0';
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
