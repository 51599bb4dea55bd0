// Writes the tables of the GB 18030 decoder (Gb18030.cpp) as C++ source, taken from the C
// library's own GB 18030 converter (iconv) when the program is built, so that no table is typed
// by hand and the program needs no converter at run time.
//
// Output: kGbTwoByte, the code point of every two-byte code (lead 0x81-0xFE, trail 0x40-0x7E or
// 0x80-0xFE; 0 where the converter knows none), and kGbFourByteRanges, the runs of four-byte codes
// of the Basic Multilingual Plane whose code points rise one by one with the code's linear index.
#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <vector>

namespace {

constexpr int kLeads = 126;
constexpr int kTrails = 190;
constexpr std::uint32_t kFourByteBmpCodes = 39420; // 0x81308130 to 0x8431A439

// One code point for the bytes, or 0 when the converter refuses them or makes more than one.
std::uint32_t Decode(iconv_t cd, const unsigned char* bytes, std::size_t length) {
    char in[4];
    for (std::size_t i = 0; i < length; ++i)
        in[i] = static_cast<char>(bytes[i]);
    std::uint32_t out[2] = {0, 0};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = length;
    std::size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0 || sizeof out - outLeft != 4)
        return 0;
    return out[0];
}

unsigned char TrailByte(int index) {
    return static_cast<unsigned char>(index < 63 ? 0x40 + index : 0x80 + (index - 63));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.inc\n", argv[0]);
        return 2;
    }
    iconv_t cd = iconv_open("UTF-32LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open GB18030");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Generated from the C library's GB 18030 converter when the program is "
                      "built. Do not edit.\n");
    std::fprintf(out, "constexpr std::uint16_t kGbTwoByte[%d] = {\n", kLeads * kTrails);
    for (int lead = 0; lead < kLeads; ++lead) {
        for (int trail = 0; trail < kTrails; ++trail) {
            const unsigned char bytes[2] = {static_cast<unsigned char>(0x81 + lead),
                                            TrailByte(trail)};
            std::uint32_t cp = Decode(cd, bytes, 2);
            if (cp > 0xFFFF)
                cp = 0;
            std::fprintf(out, "%u,%s", cp, trail % 16 == 15 ? "\n" : "");
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n");

    struct Run {
        std::uint32_t linear, codePoint, length;
    };
    std::vector<Run> runs;
    for (std::uint32_t linear = 0; linear < kFourByteBmpCodes; ++linear) {
        const unsigned char bytes[4] = {static_cast<unsigned char>(0x81 + linear / 12600),
                                        static_cast<unsigned char>(0x30 + linear / 1260 % 10),
                                        static_cast<unsigned char>(0x81 + linear / 10 % 126),
                                        static_cast<unsigned char>(0x30 + linear % 10)};
        const std::uint32_t cp = Decode(cd, bytes, 4);
        if (cp == 0 || cp > 0xFFFF)
            continue;
        if (!runs.empty() && runs.back().linear + runs.back().length == linear &&
            runs.back().codePoint + runs.back().length == cp)
            ++runs.back().length;
        else
            runs.push_back({linear, cp, 1});
    }
    std::fprintf(out, "struct GbRun {\n    std::uint32_t linear, codePoint, length;\n};\n");
    std::fprintf(out, "constexpr GbRun kGbFourByteRanges[%zu] = {\n", runs.size());
    for (const Run& r : runs)
        std::fprintf(out, "{%u,%u,%u},\n", r.linear, r.codePoint, r.length);
    std::fprintf(out, "};\n");
    iconv_close(cd);
    return std::fclose(out) == 0 ? 0 : 1;
}
