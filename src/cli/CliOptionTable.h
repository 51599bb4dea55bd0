#pragma once
// Every option of tarvex-cli in one table: the parser's getopt_long list, the help's option
// lines and what the manual page lists come from it. A new option is one more row.
#include <span>
#include <string>

struct CliOptionRow {
    const char* name;      // the long name, without "--"
    char shortName;        // 0: none
    const char* valueName; // nullptr: the option takes no value
    // The help's text: lines ended by '\n', the first beside the option, the others below it.
    const char* help;
};

std::span<const CliOptionRow> CliOptionRows();

// The option with this long name, or nullptr.
const CliOptionRow* FindCliOption(const std::string& name);

// The help's lines for every option of the table, each ended by a line end.
std::string CliOptionHelp();
