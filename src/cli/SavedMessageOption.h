#pragma once
// --message NAME: the saved message becomes the run's send, with its own hex flag, line end and
// escapes, as the Messages menu sends it.
#include <string>

#include "cli/CliOptions.h"

// Loads the messages file (--messages FILE, or the user's) and puts the named message in
// options' send. True with nothing to do without --message. False with the reason for a usage
// error: the file cannot be read, or no message has the name (the reason lists the names).
bool ApplySavedMessage(CliOptions& options, std::string& error);
