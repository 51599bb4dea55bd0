#pragma once
// Helpers shared by the settings tests.
#include <string>
#include <vector>

// A file's lines, split at line feeds, each without its line feed; a last line without one is
// marked by a trailing "<no LF>" entry so that tables can say so.
inline std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t lf = content.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back(content.substr(start));
            lines.push_back("<no LF>");
            break;
        }
        lines.push_back(content.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

// The rename hook of RenameHook.cpp: while set, rename() fails with EIO, after recording what the
// two files held at the moment of the call. It also records every rename() and fsync() call.
struct RenameProbe {
    bool fail = false;
    int calls = 0;
    std::string fromPath;    // the temporary file's path
    std::string fromContent; // the temporary file when rename was called
    std::string toContent;   // the settings file when rename was called
    bool toExisted = false;
    std::vector<std::string> events; // "rename", "fsync file", "fsync directory", in call order
};
RenameProbe& TheRenameProbe();
