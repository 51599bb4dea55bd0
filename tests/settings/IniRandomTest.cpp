// Seeded random files and arguments, bounded in count and in time: arbitrary bytes as file
// content never make the reader or the writer read or write out of bounds (the sanitizer run
// checks that), a write changes only the line of its key, and a text comes back.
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

// The kind of the first line end of content (LF, CR LF or a lone CR), which a rewrite gives the
// lines it writes; LF when there is none.
std::string FirstLineEnd(const std::string& content) {
    const std::size_t at = content.find_first_of("\r\n");
    if (at == std::string::npos || content[at] == '\n')
        return "\n";
    const std::size_t after = content.find_first_not_of('\r', at);
    return after != std::string::npos && content[after] == '\n' ? "\r\n" : "\r";
}

// A file's lines as the reader ends them (at an LF, a run of CRs with the LF after it, or a run of
// CRs), each with its line end; a last line without one gets lastEnd, as a rewrite gives it.
std::vector<std::string> Lines(const std::string& content, const std::string& lastEnd) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(content.substr(start) + lastEnd);
            break;
        }
        end = content.find_first_not_of('\r', end);
        if (end != std::string::npos && content[end] == '\n')
            ++end;
        else if (end == std::string::npos)
            end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string WithoutLineEnd(const std::string& line) {
    const std::size_t end = line.find_first_of("\r\n");
    return end == std::string::npos ? line : line.substr(0, end);
}

// True if line is "<key in any letter case> = <rest>" and a line end; hands rest to rest.
bool IsKeyLine(const std::string& line, const std::string& key, std::string& rest) {
    const std::string body = WithoutLineEnd(line);
    if (body.size() == line.size() || body.size() < key.size() + 3 ||
        IniNameEquals(body.substr(0, key.size()).c_str(), key.c_str()) == 0 ||
        body.compare(key.size(), 3, " = ") != 0)
        return false;
    rest = body.substr(key.size() + 3);
    return true;
}

// The value as the writer stores it: each line break (CR LF, a lone CR or LF) as one space.
std::string AsStored(const std::string& value) {
    std::string stored;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const bool crLf = value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n';
        stored += value[i] == '\r' || value[i] == '\n' ? ' ' : value[i];
        i += crLf ? 1 : 0;
    }
    return stored;
}

// The part of a rewritten key line's rest that is the value: what is left when the end that
// stood after the old value (its comment) is taken off, the longest such prefix of the value.
std::string StoredPart(const std::string& rest, const std::string& stored, const std::string& old) {
    std::size_t prefix = 0;
    while (prefix < rest.size() && prefix < stored.size() && rest[prefix] == stored[prefix])
        ++prefix;
    const std::string oldBody = WithoutLineEnd(old);
    for (std::size_t cut = prefix + 1; cut-- > 0;) {
        const std::string tail = rest.substr(cut);
        if (oldBody.size() >= tail.size() &&
            oldBody.compare(oldBody.size() - tail.size(), tail.size(), tail) == 0)
            return rest.substr(0, cut);
    }
    return rest;
}

// What the rewrite did: the one line it wrote (and a header it put before it), every other line
// of the file as it was; "=" and the value written. "unchanged" when the file stayed as it was.
// Empty when the files differ in any other way.
std::string WrittenValue(const std::string& before, const std::string& after,
                         const std::string& section, const std::string& key,
                         const std::string& value) {
    if (before == after)
        return "unchanged";
    const std::string lineEnd = FirstLineEnd(before);
    const std::vector<std::string> old = Lines(before, lineEnd), now = Lines(after, lineEnd);
    std::size_t i = 0;
    while (i < old.size() && i < now.size() && old[i] == now[i])
        ++i;
    std::string rest;
    const auto same = [&](std::size_t inNow, std::size_t inOld) {
        return std::vector<std::string>(now.begin() + static_cast<std::ptrdiff_t>(inNow),
                                        now.end()) ==
               std::vector<std::string>(old.begin() + static_cast<std::ptrdiff_t>(inOld),
                                        old.end());
    };
    const std::string stored = AsStored(value);
    if (i < now.size() && IsKeyLine(now[i], key, rest)) {
        if (i < old.size() && same(i + 1, i + 1))
            return "=" + StoredPart(rest, stored, old[i]); // in the place of one line
        if (same(i + 1, i))
            return "=" + rest; // put in
    }
    if (i + 1 < now.size() && i == old.size() && now[i] == "[" + section + "]" + lineEnd &&
        IsKeyLine(now[i + 1], key, rest) && now.size() == i + 2)
        return "=" + rest; // put at the end under a new header
    return std::string();
}

// The text the last line of key in section reads as.
std::string TextOf(const char* path, const std::string& section, const std::string& key) {
    std::vector<char> back(kIniLineSize, '\0');
    const IniKeyEntry table[] = {{key.c_str(), back.data(), 0, back.size()}, {nullptr, nullptr, 0}};
    IniReadKeys(path, section.c_str(), table);
    return back.data();
}

TEST(RandomFiles, AWriteChangesOneLineAndTheTextComesBack) {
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

        // Every line but the one the key is written on stays byte for byte; that line fits one
        // line of the reader, holds no line break and, for a value without line breaks, a
        // prefix of it that is the whole value when it fits.
        ASSERT_EQ(IniWriteValue(kFile, section.c_str(), key.c_str(), value.c_str()), 0);
        const std::string after = ReadWholeFile(kFile);
        const std::string written = WrittenValue(before, after, section, key, value);
        ASSERT_FALSE(written.empty()) << "lines other than the key's changed";
        const std::size_t room = kIniMaxWrittenLine - key.size() - 3;
        const std::string typed = AsStored(value);
        if (written == "unchanged") {
            // Left as it was only when the key's line already reads as the value.
            if (typed.size() <= room) {
                WriteWholeFile("written.ini", key + " = " + typed + "\n");
                EXPECT_EQ(TextOf(kFile, section, key), TextOf("written.ini", "", key));
            }
        } else {
            const std::string stored = written.substr(1);
            EXPECT_LE(stored.size(), room);
            EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos);
            EXPECT_EQ(typed.compare(0, stored.size(), stored), 0) << "not a prefix";
            EXPECT_TRUE(stored.size() == typed.size() || stored.size() + 3 >= room);
        }

        // The same write again changes nothing.
        ASSERT_EQ(IniWriteValue(kFile, section.c_str(), key.c_str(), value.c_str()), 0);
        ASSERT_EQ(ReadWholeFile(kFile), after);

        // A text written as a text reads back as a prefix of it, of whole characters, and whole
        // when it fits.
        ASSERT_EQ(IniWriteText(kFile, section.c_str(), key.c_str(), value.c_str()), 0);
        std::vector<char> back(kIniLineSize, '\0');
        const IniKeyEntry table[] = {{key.c_str(), back.data(), 0, back.size()},
                                     {nullptr, nullptr, 0}};
        // Only the key line written last counts when the section holds the key twice.
        if (IniReadKeys(kFile, section.c_str(), table) != 1)
            continue;
        const std::string text = back.data();
        {
            EXPECT_EQ(typed.compare(0, text.size(), text), 0) << "not a prefix";
            EXPECT_TRUE(text.size() == typed.size() || text.size() + 5 >= room) << text.size();
            if (text.size() < typed.size()) {
                EXPECT_NE(static_cast<unsigned char>(typed[text.size()]) & 0xC0, 0x80);
            }
        }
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
