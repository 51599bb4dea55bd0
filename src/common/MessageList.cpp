/*
 * Keeps an ordered list of named messages and stores it as a text file with one JSON object a
 * line. Whatever enters the list or changes in it passes Refusal: Merge and LoadLine go through
 * Add, Rename goes through Replace. So the stored names are trimmed, unique and not empty, and the
 * stored texts are UTF-8 within the length limit, which Find, Search and Stored build on.
 * Functions that can refuse return the reason as text, and an empty string means success. Load
 * starts from an empty list, and Save writes the whole list anew.
 */
#include "common/MessageList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/SafeReplace.h"

namespace {

using Json = nlohmann::ordered_json;

// The profile's folder under the user's configuration folder; the window program's profile file
// is kept there too.
constexpr const char* kProfileFolder = "Local AppWizard-Generated Applications";
constexpr const char* kMessagesFileName = "tarvex-messages.jsonl";

// The line ends as the file spells them, by LineEnd's number.
constexpr const char* kLineEndNames[] = {"none", "cr", "lf", "crlf"};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Blanks inside the name stay: "  a b " gives "a b". A name of blanks alone gives an empty string,
// which Refusal turns down.
std::string Trimmed(const std::string& name) {
    std::size_t start = 0, end = name.size();
    while (start < end && IsBlank(name[start]))
        ++start;
    while (end > start && IsBlank(name[end - 1]))
        --end;
    return name.substr(start, end - start);
}

// True for well-formed UTF-8 (what a JSON text holds): no stray or missing continuation bytes,
// no over-long forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        // At the top of each pass i stands on the first byte of a character. C0 and C1 could only
        // start over-long forms and F5 to FF only codes past the last one, so they fall through to
        // the refusal with the stray continuation bytes.
        const unsigned char c = s[i];
        std::size_t length = 0;
        unsigned long code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, code = c & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a character cut off at the end of the
        // text is refused and not read past.
        if (i + length > n)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Indexed by length: the smallest code that needs that many bytes. E2 82 AC gives 2, then
        // 0x82, then 0x20AC, which is at least 0x800 and passes; E0 80 80 gives 0 and is refused
        // as over-long; ED A0 80 gives 0xD800, a surrogate.
        const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters match regardless of case; the bytes of other characters must be equal.
bool Holds(const std::string& text, const std::string& part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return LowerAscii(a) == LowerAscii(b); }) != text.end();
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".". The results "/" and "." give
// themselves again, which is where MakeFolders stops climbing.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder and the folders above it that are missing, for this user only.
bool MakeFolders(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = DirectoryOf(folder);
    if (parent != folder && !MakeFolders(parent))
        return false;
    // EEXIST counts as done: another program may have made the folder after the stat above.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The whole of a regular file; anything else (a FIFO, a device, a folder) is refused, as the
// settings store refuses it, since it could block the open or be read for ever.
bool ReadRegularFile(const std::string& path, std::string& content, bool& missing,
                     std::string& error) {
    missing = false;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The type is then
    // checked on the open descriptor, so it is the type of the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return false;
    }
    content.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<std::size_t>(n));
    // errno is taken before the close, which may change it.
    const int readError = n < 0 ? errno : 0;
    ::close(fd);
    if (readError != 0) {
        error = std::strerror(readError);
        return false;
    }
    return true;
}

// The message a line of the file gives, or why it gives none.
std::string MessageOf(const Json& entry, SavedMessage& message) {
    if (!entry.is_object())
        return "not a JSON object";
    // A key that must be there: without it, or with a value that is not a string, the line gives
    // no message.
    const auto text = [&](const char* key, std::string& to) -> std::string {
        const auto found = entry.find(key);
        if (found == entry.end())
            return std::string("no \"") + key + "\"";
        if (!found->is_string())
            return std::string("\"") + key + "\" is not a string";
        to = found->get<std::string>();
        return "";
    };
    // A key that may be left out: the message then keeps the value it was made with.
    const auto flag = [&](const char* key, bool& to) -> std::string {
        const auto found = entry.find(key);
        if (found == entry.end())
            return "";
        if (!found->is_boolean())
            return std::string("\"") + key + "\" is not true or false";
        to = found->get<bool>();
        return "";
    };
    // The four calls run in this order before the loop starts, and the first reason found is
    // returned. The message may be partly filled by then, so the caller must not use it after a
    // refusal.
    for (const std::string& why : {text("name", message.name), text("text", message.text),
                                   flag("hex", message.hex), flag("escapes", message.escapes)})
        if (!why.empty())
            return why;
    const auto end = entry.find("line_end");
    if (end == entry.end())
        return "";
    // A value that is not a string becomes "", which matches no name and ends in the refusal
    // below.
    const std::string name = end->is_string() ? end->get<std::string>() : "";
    for (int i = 0; i < 4; ++i)
        if (name == kLineEndNames[i]) {
            // The position in kLineEndNames is the number of the LineEnd, here and in Stored, so
            // the names and the enum must keep the same order.
            message.lineEnd = static_cast<LineEnd>(i);
            return "";
        }
    return "\"line_end\" is not one of none, cr, lf, crlf";
}

} // namespace

std::string DefaultMessagesPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // Only an absolute path counts; a relative or empty XDG_CONFIG_HOME is passed over for .config
    // under HOME.
    if (configHome != nullptr && configHome[0] == '/') {
        folder = configHome;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.config";
    }
    return folder + "/" + kProfileFolder + "/" + kMessagesFileName;
}

// Compares byte for byte, so "Ping" and "ping" are two names, though Search finds both for either.
// The name must come trimmed, as the stored ones are.
std::size_t CMessageList::Find(const std::string& name) const {
    for (std::size_t i = 0; i < m_messages.size(); ++i)
        if (m_messages[i].name == name)
            return i;
    return npos;
}

// The name is judged as it would be stored, after trimming, and lengths count bytes, not
// characters. The text is not trimmed, so one made of blanks is accepted.
std::string CMessageList::Refusal(const SavedMessage& message, std::size_t except) const {
    const std::string name = Trimmed(message.name);
    if (name.empty())
        return "A message needs a name.";
    if (name.find_first_of("\r\n") != std::string::npos)
        return "A message's name is one line.";
    if (name.size() > kMessageLongestName)
        return "A message's name is at most " + std::to_string(kMessageLongestName) + " bytes.";
    if (!IsUtf8(name) || !IsUtf8(message.text))
        return "A message is kept as UTF-8 text.";
    if (message.text.empty())
        return "The message \"" + name + "\" has no text.";
    if (message.text.size() > kMessageLongestText)
        return "A message's text is at most " + std::to_string(kMessageLongestText) + " bytes.";
    const std::size_t found = Find(name);
    // A message being replaced may keep its own name: its index comes in as except, and only a
    // match elsewhere is a duplicate.
    if (found != npos && found != except)
        return "There is a message named \"" + name + "\" already.";
    return "";
}

std::string CMessageList::Add(SavedMessage message) {
    std::string why = Refusal(message);
    if (why.empty()) {
        // Refusal trimmed a copy of its own, so the name is trimmed again for storing; otherwise "
        // a" would be kept as it is and a later Find for "a" would miss it.
        message.name = Trimmed(message.name);
        m_messages.push_back(std::move(message));
    }
    return why;
}

std::string CMessageList::Replace(std::size_t index, SavedMessage message) {
    if (index >= m_messages.size())
        return "There is no such message.";
    std::string why = Refusal(message, index);
    if (why.empty()) {
        message.name = Trimmed(message.name);
        m_messages[index] = std::move(message);
    }
    return why;
}

std::string CMessageList::Rename(std::size_t index, const std::string& name) {
    if (index >= m_messages.size())
        return "There is no such message.";
    // Works on a copy, so a refused name leaves the stored message as it was.
    SavedMessage renamed = m_messages[index];
    renamed.name = name;
    return Replace(index, std::move(renamed));
}

void CMessageList::Remove(std::size_t index) {
    if (index < m_messages.size())
        m_messages.erase(m_messages.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CMessageList::Move(std::size_t from, std::size_t to) {
    if (from >= m_messages.size() || to >= m_messages.size())
        return false;
    SavedMessage moved = std::move(m_messages[from]);
    m_messages.erase(m_messages.begin() + static_cast<std::ptrdiff_t>(from));
    // to is the place in the finished list, counted after the erase: moving 0 to 2 in a, b, c, d
    // leaves b, c, d and then b, c, a, d. The largest to is then the end of the shortened list,
    // where an insert is still valid.
    m_messages.insert(m_messages.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    return true;
}

// On a name both lists have, this list's message stays and the other's name is returned. Merging a
// list with itself adds nothing, as each name is already there, so the loop never runs over a
// growing vector.
std::vector<std::string> CMessageList::Merge(const CMessageList& other) {
    std::vector<std::string> passedBy;
    for (const SavedMessage& m : other.m_messages)
        if (!Add(m).empty())
            passedBy.push_back(m.name);
    return passedBy;
}

std::string CMessageList::LoadLine(const std::string& line) {
    Json entry;
    try {
        entry = Json::parse(line);
    } catch (const Json::parse_error&) {
        return "not JSON";
    }
    SavedMessage message;
    std::string why = MessageOf(entry, message);
    if (why.empty())
        why = Add(std::move(message));
    return why;
}

bool CMessageList::Load(const std::string& path, std::string& error, std::FILE* report) {
    m_messages.clear();
    std::string content;
    bool missing = false;
    // A file that is not there is an empty list and a success with no error text; another failure
    // to read returns false with the reason. The list is already empty in both cases.
    if (!ReadRegularFile(path, content, missing, error)) {
        if (missing)
            error.clear();
        return missing;
    }
    std::size_t number = 0;
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find('\n', start);
        // A last line without a line feed still counts: end becomes the size, and start then
        // passes it and ends the loop.
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        // Blank lines are counted before they are skipped, so the number reported is the line's
        // place in the file.
        ++number;
        if (!line.empty() && line.back() == '\r') // a file saved by an editor with CR LF
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // A line that gives no message is reported and passed over; the lines after it still load.
        // Of two lines with the same name the first wins, since Add refuses the second.
        const std::string why = LoadLine(line);
        if (!why.empty() && report != nullptr)
            std::fprintf(report, "%s:%zu: left out: %s\n", path.c_str(), number, why.c_str());
    }
    return true;
}

std::string CMessageList::Stored() const {
    std::string out;
    for (const SavedMessage& m : m_messages) {
        // The ordered JSON type writes the keys in the order given here.
        const Json entry = {{"name", m.name},
                            {"text", m.text},
                            {"hex", m.hex},
                            {"line_end", kLineEndNames[static_cast<int>(m.lineEnd)]},
                            {"escapes", m.escapes}};
        // dump without an indent writes no line breaks and escapes those in the text, so each
        // message takes exactly one line, as Load expects. It throws on text that is not UTF-8,
        // which is why Refusal checks for that.
        out += entry.dump();
        out += '\n';
    }
    return out;
}

bool CMessageList::Save(const std::string& path, std::string& error) const {
    // The folder made is that of the file SafeReplaceTarget names, which need not be the folder in
    // path.
    if (!MakeFolders(DirectoryOf(SafeReplaceTarget(path.c_str())))) {
        error = "cannot make the folder of " + path;
        return false;
    }
    switch (SafeReplaceFile(path.c_str(), Stored())) {
    case SafeReplaceResult::Written:
        return true;
    case SafeReplaceResult::ReadOnly:
        error = path + " is read-only: it is left as it is";
        return false;
    case SafeReplaceResult::Refused:
        error = path + " is not a regular file";
        return false;
    default:
        error = "cannot write " + path;
        return false;
    }
}

// Gives indexes in list order; Remove or Move can make them point at other messages. An empty part
// finds every message, as no stored name is empty.
std::vector<std::size_t> CMessageList::Search(const std::string& part) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < m_messages.size(); ++i)
        if (Holds(m_messages[i].name, part) || Holds(m_messages[i].text, part))
            found.push_back(i);
    return found;
}
