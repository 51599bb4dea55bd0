#pragma once
// A page's saved settings from the window program's settings file, as the options of a run
// that does what the page does on Start/Connect.
#include <string>

#include "cli/CliOptions.h"

// Reads the TCP page's (tcp) or the UDP page's settings from path into options: mode, host,
// port, send text, hex send, Auto and its interval, AutoAck and the view. A key that is
// missing keeps the page's default. False, with a reason, when the file cannot be read.
bool LoadPageOptions(const std::string& path, bool tcp, CliOptions& options, std::string& reason);
