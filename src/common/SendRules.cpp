#include "common/SendRules.h"

#include "text/Utf8.h"

namespace {

constexpr std::string_view kEscapeNames = "\\r \\n \\t \\0 \\\\ \\xHH";

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The column of the byte at offset, in characters of the text counted from 1. A backslash is
// never inside a well-formed UTF-8 sequence, so the count steps onto it exactly.
std::size_t ColumnOf(std::string_view text, std::size_t offset) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++column)
        NextUtf8CodePoint(p, text.size(), i);
    return column;
}

// The byte the escape at text[at] (a backslash) names, and its length; 0 when it is malformed.
std::size_t ReadEscape(std::string_view text, std::size_t at, char& byte) {
    if (at + 1 >= text.size())
        return 0;
    switch (text[at + 1]) {
    case 'r':
        byte = '\r';
        return 2;
    case 'n':
        byte = '\n';
        return 2;
    case 't':
        byte = '\t';
        return 2;
    case '0':
        byte = '\0';
        return 2;
    case '\\':
        byte = '\\';
        return 2;
    case 'x': {
        const int high = at + 2 < text.size() ? HexDigitValue(text[at + 2]) : -1;
        const int low = at + 3 < text.size() ? HexDigitValue(text[at + 3]) : -1;
        if (high < 0 || low < 0)
            return 0;
        byte = static_cast<char>(high << 4 | low);
        return 4;
    }
    default:
        return 0;
    }
}

// A malformed escape as it was written: the backslash and what follows it up to where it went
// wrong (the hex digits of a short \x, the whole character after an unknown one).
std::string_view MalformedEscape(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    if (end < text.size() && text[end] == 'x') {
        ++end;
        while (end < text.size() && end < at + 4 && HexDigitValue(text[end]) >= 0)
            ++end;
    } else if (end < text.size()) {
        NextUtf8CodePoint(reinterpret_cast<const unsigned char*>(text.data()), text.size(), end);
    }
    return text.substr(at, end - at);
}

std::string NoCodeReason(std::string_view text, std::size_t bad, TextEncoding encoding) {
    std::size_t end = bad;
    NextUtf8CodePoint(reinterpret_cast<const unsigned char*>(text.data()), text.size(), end);
    std::string reason = TextEncodingLabel(encoding);
    reason += " has no code for the character \"";
    reason += text.substr(bad, end - bad);
    reason += '"';
    return reason;
}

std::string BadEscapeReason(std::string_view text, std::size_t at) {
    std::string reason = "the escape \"";
    reason += MalformedEscape(text, at);
    reason += "\" at column ";
    reason += std::to_string(ColumnOf(text, at));
    reason += " is not one of ";
    reason += kEscapeNames;
    return reason;
}

// Appends the bytes of text[from, to) in the encoding (UTF-8: as they are).
bool AppendEncoded(std::string_view text, std::size_t from, std::size_t to, TextEncoding encoding,
                   std::string& out, std::string& reason) {
    if (encoding == TextEncoding::Utf8) {
        out.append(text.data() + from, to - from);
        return true;
    }
    const std::size_t bad = AppendEncodedText(encoding, text.data() + from, to - from, out);
    if (bad == std::string::npos)
        return true;
    reason = NoCodeReason(text, from + bad, encoding);
    return false;
}

// The text in the encoding with its escapes read: the runs between escapes are encoded, each
// escape is the raw byte it names.
bool AppendWithEscapes(std::string_view text, TextEncoding encoding, std::string& out,
                       std::string& reason) {
    std::size_t run = 0;
    for (std::size_t at = text.find('\\'); at != std::string_view::npos;
         at = text.find('\\', run)) {
        char byte = 0;
        const std::size_t length = ReadEscape(text, at, byte);
        if (length == 0) {
            reason = BadEscapeReason(text, at);
            return false;
        }
        if (!AppendEncoded(text, run, at, encoding, out, reason))
            return false;
        out += byte;
        run = at + length;
    }
    return AppendEncoded(text, run, text.size(), encoding, out, reason);
}

} // namespace

LineEnd LineEndFromNumber(int number) {
    switch (number) {
    case static_cast<int>(LineEnd::Cr):
        return LineEnd::Cr;
    case static_cast<int>(LineEnd::Lf):
        return LineEnd::Lf;
    case static_cast<int>(LineEnd::CrLf):
        return LineEnd::CrLf;
    default:
        return LineEnd::None;
    }
}

std::string_view LineEndBytes(LineEnd end) {
    switch (end) {
    case LineEnd::Cr:
        return "\r";
    case LineEnd::Lf:
        return "\n";
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::None:
        break;
    }
    return {};
}

void AppendLineEnd(std::string& bytes, LineEnd end) {
    bytes += LineEndBytes(end);
}

bool MakeTextSend(std::string_view text, TextEncoding encoding, const SendOptions& options,
                  std::string& buffer, std::string_view& bytes, std::string& reason) {
    if (encoding == TextEncoding::Utf8 && !options.escapes && options.lineEnd == LineEnd::None) {
        bytes = text;
        return true;
    }
    buffer.clear();
    const bool made = options.escapes
                          ? AppendWithEscapes(text, encoding, buffer, reason)
                          : AppendEncoded(text, 0, text.size(), encoding, buffer, reason);
    if (!made)
        return false;
    AppendLineEnd(buffer, options.lineEnd);
    bytes = buffer;
    return true;
}

std::string RefusalMessage(const std::string& reason) {
    return "Not sent: " + reason + ".";
}

const char* TextEncodingLabel(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Gbk:
        return "GBK";
    case TextEncoding::Latin1:
        return "Latin-1";
    case TextEncoding::Utf8:
        break;
    }
    return "UTF-8";
}

std::string SendBoxTextOf(std::string_view text) {
    if (text.find_first_of("\r\n") == std::string_view::npos)
        return std::string(text);
    std::string box;
    box.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\\')
            box += "\\\\";
        else if (c == '\r')
            box += "\\r";
        else if (c == '\n')
            box += "\\n";
        else
            box += c;
    }
    return box;
}
