#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/HexCodec.h"

namespace {

using Bytes = std::vector<unsigned char>;

// What the receive log has always shown for a block: "%02X " per byte.
std::string PrintfHex(const Bytes& bytes) {
    std::string text;
    char group[4];
    for (unsigned char b : bytes) {
        std::snprintf(group, sizeof group, "%02X ", b);
        text += group;
    }
    return text;
}

// The text sits in a buffer of exactly its length, with no terminator, so a read past the
// given length is caught by the sanitizer build; the output gets a guard byte past the
// (length + 1) / 2 bytes the caller is told to provide.
Bytes Parse(const std::string& text) {
    const std::vector<char> input(text.begin(), text.end());
    const std::size_t capacity = (text.size() + 1) / 2;
    constexpr unsigned char kGuard = 0xA5;
    Bytes out(capacity + 1, kGuard);
    const int n = HexTextToBytes(input.data(), out.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_GE(n, 0);
    EXPECT_LE(static_cast<std::size_t>(n), capacity);
    EXPECT_EQ(out[capacity], kGuard) << "wrote past (length + 1) / 2 bytes";
    out.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
    return out;
}

// Converts into a buffer of 3 * n + 1 characters plus a guard, and checks the count and the
// terminator before handing back the text.
std::string Format(const Bytes& bytes) {
    const std::size_t size = 3 * bytes.size() + 1;
    std::string buffer(size + 1, '#');
    const int n = BytesToHexText(bytes.data(), buffer.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(n, static_cast<int>(3 * bytes.size()));
    EXPECT_EQ(buffer[3 * bytes.size()], '\0');
    EXPECT_EQ(buffer[size], '#') << "wrote past 3 * n + 1 characters";
    return buffer.substr(0, 3 * bytes.size());
}

struct ParseCase {
    const char* name;
    std::string text;
    Bytes bytes;
};

class HexTextToBytesTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HexTextToBytesTest, ReadsPairsFromEachStartingDigit) {
    EXPECT_EQ(Parse(GetParam().text), GetParam().bytes);
}

const ParseCase kParseCases[] = {
    {"SpacedPairs", "41 42 43", {0x41, 0x42, 0x43}},
    {"PairsWithoutSeparators", "414243", {0x41, 0x42, 0x43}},
    {"LoneDigitsTakeTheSpaceAsPartner", "1 2 3", {0x10, 0x20, 0x30}},
    {"OddDigitAtTheEndStandsAlone", "123", {0x12, 0x30}},
    {"LoneDigitThenPair", "1 23", {0x10, 0x23}},
    {"PrefixLetterIsConsumedAsPartner", "0x41", {0x00, 0x41}},
    {"CasesMix", "aB", {0xAB}},
    {"LetterBeyondFIsSkipped", "G1", {0x10}},
    {"LineBreakBetweenPairsIsSkipped", "12\r\n34", {0x12, 0x34}},
    {"Empty", "", {}},
    {"NoDigitsAtAll", " ,;xyz\r\n\t", {}},
    {"SeparatorIsNeverTheStartOfTheNextByte", "1 2", {0x10, 0x20}},
    {"HighByteIsSkippedWhereAByteStarts", std::string("\x80\xff") + "41", {0x41}},
    {"HighByteIsConsumedAsPartner", std::string("1\xc3") + "2", {0x10, 0x20}},
    {"AllDigitValues",
     "0123456789abcdefABCDEF",
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF}},
    {"NeighboursOfTheDigitRangesAreSkipped", "/:@G`g", {}},
    {"NeighboursOfTheDigitRangesAreNoLowHalves",
     "0/9:A@FGa`fg",
     {0x00, 0x90, 0xA0, 0xF0, 0xA0, 0xF0}},
    {"TerminatorInsideTheLengthIsJustSkipped", std::string{'4', '1', '\0', '4', '2'}, {0x41, 0x42}},
};

INSTANTIATE_TEST_SUITE_P(Examples, HexTextToBytesTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HexTextToBytes, NeverReadsPastTheGivenLength) {
    // The digit after the length would pair with the last one if it were read.
    const char text[] = "4142";
    unsigned char out[2] = {0xEE, 0xEE};
    EXPECT_EQ(HexTextToBytes(text, out, 3), 2);
    EXPECT_EQ(out[0], 0x41);
    EXPECT_EQ(out[1], 0x40);
    EXPECT_EQ(HexTextToBytes(text, out, 0), 0);
    EXPECT_EQ(out[0], 0x41) << "an empty text writes nothing";
}

TEST(BytesToHexText, ExamplesGiveUpperCaseGroupsWithTrailingSpace) {
    EXPECT_EQ(Format({}), "");
    EXPECT_EQ(Format({0x41, 0x0A, 0xFF}), "41 0A FF ");
    EXPECT_EQ(Format({0x00}), "00 ");
    EXPECT_EQ(Format({0xFF}), "FF ");
    EXPECT_EQ(Format({0xab, 0xcd}), "AB CD ");
}

TEST(BytesToHexText, EveryByteValueMatchesPrintf) {
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<unsigned char>(i);
    }
    EXPECT_EQ(Format(all), PrintfHex(all));
}

TEST(BytesToHexText, EveryByteValueMatchesPrintfAtEveryPlaceOfABlock) {
    // The conversion works in blocks of 16 and 8 bytes: each value at each place of one.
    for (std::size_t shift = 0; shift < 16; ++shift) {
        SCOPED_TRACE(shift);
        Bytes all(shift, 0x5A);
        for (int v = 0; v < 256; ++v)
            all.push_back(static_cast<unsigned char>(v));
        EXPECT_EQ(Format(all), PrintfHex(all));
    }
}

TEST(BytesToHexText, EveryLengthEndsExactlyAfterItsLastGroup) {
    // Lengths around the block size the conversion works in, so every tail is covered.
    Bytes bytes;
    for (int n = 0; n <= 70; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Format(bytes), PrintfHex(bytes));
        bytes.push_back(static_cast<unsigned char>(0xF0 - 7 * n));
    }
}

TEST(BytesToHexText, CountWithoutAnIntResultGivesEmptyText) {
    // Nothing is read for these counts, so one byte stands in for the block.
    const unsigned char bytes[] = {0x41};
    for (int nCount : {-1, INT_MIN, INT_MAX / 3 + 1, INT_MAX}) {
        SCOPED_TRACE(nCount);
        char text[8] = "#######";
        EXPECT_EQ(BytesToHexText(bytes, text, nCount), 0);
        EXPECT_EQ(text[0], '\0');
        EXPECT_EQ(text[1], '#');
    }
}

TEST(HexCodec, TextOfABlockParsesBackToTheBlock) {
    Bytes block;
    for (int i = 0; i < 1000; ++i) {
        block.push_back(static_cast<unsigned char>((i * 131 + 7) & 0xFF));
    }
    EXPECT_EQ(Parse(Format(block)), block);
}

} // namespace
