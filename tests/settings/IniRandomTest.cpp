// Seeded random files and arguments, bounded in count and in time: arbitrary bytes as file
// content never make the reader or the writer read or write out of bounds (the sanitizer run
// checks that), and a write changes only the lines of the wanted section.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "settings/Ini.h"

namespace {

constexpr const char* kFile = "config.ini";
constexpr std::uint32_t kSeed = 20240603;
constexpr int kFiles = 400;
constexpr auto kTimeBudget = std::chrono::seconds(25);

using Clock = std::chrono::steady_clock;

class Random {
public:
    explicit Random(std::uint32_t seed) : m_rng(seed) {}
    std::size_t Below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng);
    }
    bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
    char Byte() { return static_cast<char>(Below(256)); }
    char NonNulByte() { return static_cast<char>(1 + Below(255)); }

private:
    std::mt19937 m_rng;
};

// File content made of INI-like tokens, arbitrary bytes (NUL included) and now and then a run long
// enough to cross the reader's 10239-character line limit.
std::string RandomContent(Random& r) {
    static const char* const kTokens[] = {
        "[S]",
        "[s]",
        "[T]",
        "[]",
        "[S] ;x",
        "[ S ]",
        "k",
        "K",
        "a",
        "m_nPort",
        "=",
        " = ",
        "==",
        ";",
        "\"",
        " ",
        "\t",
        "\r",
        "\n",
        "\r\n",
        "%",
        "#",
        "\n[S]\n",
        "\nk = 1\n",
        "\n[T]\nk=2\n",
        "\v",
        "\f",
        "\xE4\xB8\xAD",
        "\xC4\xE3",
        "\n\n",
        "\nK\n",
    };
    std::string s;
    const std::size_t parts = r.Below(80);
    for (std::size_t i = 0; i < parts; ++i) {
        const std::size_t pick = r.Below(100);
        if (pick < 70)
            s += kTokens[r.Below(std::size(kTokens))];
        else if (pick < 97)
            s += r.Byte();
        else
            s +=
                std::string(10200 + r.Below(80) + (r.Chance(30) ? 10239 : 0), "x;[\r "[r.Below(5)]);
    }
    return s;
}

std::string RandomValue(Random& r) {
    std::size_t length = r.Below(40);
    if (r.Chance(5))
        length = 10220 + r.Below(40);
    else if (r.Chance(2))
        length = 60000;
    std::string v;
    for (std::size_t i = 0; i < length; ++i)
        v += r.Chance(10) ? "\r\n\xE4"[r.Below(3)] : r.NonNulByte();
    return v;
}

// One piece of a line as the reader cuts it: at most 10239 bytes, up to and including a line feed.
struct Piece {
    std::string raw;
    std::string kept; // raw without its trailing CRs and LFs
    bool endsLine;    // closed by a line feed or by the end of the content
};

std::vector<Piece> Pieces(const std::string& s) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        bool lineFeed = false;
        while (i - start < kIniLineSize - 1 && i < s.size()) {
            if (s[i++] == '\n') {
                lineFeed = true;
                break;
            }
        }
        Piece p;
        p.raw = s.substr(start, i - start);
        p.kept = p.raw;
        while (!p.kept.empty() && (p.kept.back() == '\n' || p.kept.back() == '\r'))
            p.kept.pop_back();
        p.endsLine = lineFeed || i - start < kIniLineSize - 1;
        pieces.push_back(std::move(p));
    }
    return pieces;
}

struct Classified {
    Piece piece;
    int code;
    bool outside; // not part of the wanted section
};

std::vector<Classified> Classify(const std::string& content, const std::string& section) {
    const std::string wanted = "[" + section + "]";
    std::vector<char> current(kIniLineSize, '\0');
    std::strcpy(current.data(), "[]");
    std::vector<Classified> out;
    for (Piece& p : Pieces(content)) {
        const bool wasWanted = IniNameEquals(current.data(), wanted.c_str()) != 0;
        const int code = IniClassifyLine(p.kept.c_str(), wanted.c_str(), current.data());
        const bool outside =
            code == 3 || code == 4 || code == 6 || ((code == 0 || code == 1) && !wasWanted);
        out.push_back({std::move(p), code, outside});
    }
    return out;
}

// The lines outside the wanted section, each as it stands apart from its line end.
std::vector<std::string> Outside(const std::string& content, const std::string& section) {
    std::vector<std::string> lines;
    for (const Classified& c : Classify(content, section))
        if (c.outside)
            lines.push_back((c.piece.endsLine ? "L:" : "P:") +
                            (c.piece.endsLine ? c.piece.kept : c.piece.raw));
    return lines;
}

// The value as the writer stores it: line breaks as single spaces, cut to fit one line on a
// UTF-8 character boundary.
std::string SafeValue(const std::string& value, std::size_t keyLength) {
    std::string v;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' || value[i] == '\n') {
            v += ' ';
            if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
        } else {
            v += value[i];
        }
    }
    const std::size_t limit = kIniMaxWrittenLine - keyLength - 3;
    if (v.size() > limit) {
        std::size_t n = limit;
        for (int step = 0; step < 3 && n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80;
             ++step)
            --n;
        v.resize(n);
    }
    return v;
}

// True if content holds a line "<key in any letter case> = <value>".
bool HasKeyLine(const std::string& content, const std::string& key, const std::string& value) {
    const std::string tail = " = " + value + "\n";
    for (std::size_t at = content.find(tail); at != std::string::npos;
         at = content.find(tail, at + 1)) {
        if (at < key.size())
            continue;
        const std::size_t start = at - key.size();
        if ((start == 0 || content[start - 1] == '\n') &&
            IniNameEquals(content.substr(start, key.size()).c_str(), key.c_str()))
            return true;
    }
    return false;
}

TEST(RandomFiles, TheWriterChangesOnlyTheWantedSection) {
    Random r(kSeed);
    const auto deadline = Clock::now() + kTimeBudget;
    static const char* const kSections[] = {"S", "s", "T", "", "[S]", "m_nPort"};
    static const char* const kKeys[] = {"k", "K", "a", "m_nPort"};
    int done = 0;
    ScopedWorkDir work;
    for (; done < kFiles && Clock::now() < deadline; ++done) {
        const std::string before = RandomContent(r);
        const std::string section = kSections[r.Below(std::size(kSections))];
        const std::string key = kKeys[r.Below(std::size(kKeys))];
        const std::string value = RandomValue(r);
        WriteWholeFile(kFile, before);
        SCOPED_TRACE("file " + std::to_string(done) + ", section \"" + section + "\", key " + key);

        ASSERT_EQ(IniWriteValue(kFile, section.c_str(), key.c_str(), value.c_str()), 0);
        const std::string after = ReadWholeFile(kFile);

        // The last line gets a line end (mend 1); apart from that, every line outside the wanted
        // section is the same, byte for byte, and in the same order.
        const std::string normalised =
            before.empty() || before.back() == '\n' ? before : before + "\n";
        ASSERT_EQ(Outside(after, section), Outside(normalised, section));

        // The key is there with the value as written, and every key line of the wanted section
        // reads back as one line (mends 3 and 4).
        EXPECT_TRUE(HasKeyLine(after, key, SafeValue(value, key.size())));
        for (const Classified& c : Classify(after, section)) {
            if (c.code == 2) {
                EXPECT_TRUE(c.piece.endsLine);
                EXPECT_LE(c.piece.kept.size(), kIniMaxWrittenLine);
            }
        }

        // Further writes keep every outside line too, and once the section is in its normal form
        // they add no line to it. (They may still shorten values: the reader drops the text from
        // a value's last ";" on, and the normal form is the value as the reader gives it.)
        ASSERT_EQ(IniWriteValue(kFile, section.c_str(), key.c_str(), value.c_str()), 0);
        const std::string twice = ReadWholeFile(kFile);
        ASSERT_EQ(Outside(twice, section), Outside(normalised, section));
        ASSERT_EQ(IniWriteValue(kFile, section.c_str(), key.c_str(), value.c_str()), 0);
        const std::string thrice = ReadWholeFile(kFile);
        ASSERT_EQ(Outside(thrice, section), Outside(normalised, section));
        ASSERT_EQ(Pieces(thrice).size(), Pieces(twice).size());
    }
    EXPECT_GE(done, 50) << "too few files within the time budget";
}

TEST(RandomFiles, TheReaderStaysInsideItsDestinations) {
    Random r(kSeed + 1);
    const auto deadline = Clock::now() + kTimeBudget;
    static const char* const kSections[] = {"S", "T", "", "s", "[S]"};
    constexpr unsigned char kGuard = 0xA5;
    int done = 0;
    ScopedWorkDir work;
    for (; done < kFiles && Clock::now() < deadline; ++done) {
        WriteWholeFile(kFile, RandomContent(r));
        SCOPED_TRACE("file " + std::to_string(done));
        const std::size_t textCapacity = r.Below(20);
        const std::size_t listCapacity = r.Below(4);
        // Every destination sits in a buffer with guard bytes after its capacity.
        std::vector<unsigned char> text(textCapacity + 8, kGuard),
            list(4 * listCapacity + 8, kGuard);
        std::vector<unsigned char> numbers(64, kGuard);
        const IniKeyEntry table[] = {
            {"k", text.data(), 0, textCapacity},
            {"K", list.data(), 8, listCapacity},
            {"a", numbers.data(), 1},
            {"a", numbers.data() + 8, 4},
            {"m_nPort", numbers.data() + 16, 6},
            {"k", numbers.data() + 24, 7},
            {"x", numbers.data() + 32, 2},
            {r.Chance(10) ? "a" : "zz", numbers.data() + 40, 9},
            {nullptr, nullptr, 0},
        };
        const int result = IniReadKeys(kFile, kSections[r.Below(std::size(kSections))], table);
        EXPECT_GE(result, -1);
        for (std::size_t i = textCapacity; i < text.size(); ++i)
            ASSERT_EQ(text[i], kGuard) << "text past its capacity " << textCapacity;
        const bool textStored = std::count(text.begin(), text.begin() + textCapacity, kGuard) !=
                                static_cast<std::ptrdiff_t>(textCapacity);
        if (textStored) {
            ASSERT_NE(std::memchr(text.data(), 0, textCapacity), nullptr) << "no terminator";
        }
        for (std::size_t i = 4 * listCapacity; i < list.size(); ++i)
            ASSERT_EQ(list[i], kGuard) << "list past its capacity " << listCapacity;
        const std::size_t sizes[] = {1, 4, 8, 4, 4};
        for (std::size_t slot = 0; slot < 5; ++slot) {
            for (std::size_t i = 8 * slot + sizes[slot]; i < 8 * (slot + 1); ++i)
                ASSERT_EQ(numbers[i], kGuard) << "number slot " << slot;
        }

        // The line reader on the same bytes: lengths within the buffer, the terminator in place.
        std::FILE* file = std::fopen(kFile, "r");
        ASSERT_NE(file, nullptr);
        std::vector<char> line(kIniLineSize + 1, '#');
        for (int n; (n = IniReadLine(file, line.data())) >= 0;) {
            ASSERT_LT(static_cast<std::size_t>(n), kIniLineSize);
            ASSERT_EQ(line[static_cast<std::size_t>(n)], '\0');
        }
        ASSERT_EQ(line[kIniLineSize], '#');
        std::fclose(file);
    }
    EXPECT_GE(done, 50) << "too few files within the time budget";
}

} // namespace
