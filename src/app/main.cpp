// The program: one application object, started by the platform's entry.
#include <cstdio>
#include <cstring>

#include "app/TarvexApp.h"
#include "res/RegisterResources.h"

#ifndef TARVEX_VERSION
// Used when the build defines no version.
#define TARVEX_VERSION "0"
#endif

// As a global it is constructed before main() runs, so the application object exists by the time
// AfxWinMain() is called.
CTarvexApp theApp;

namespace {

const char kUsage[] = "usage: tarvex [--help | --version]\n"
                      "\n"
                      "Opens the Tarvex window: a TCP page and a UDP page for testing network\n"
                      "peers by hand. The settings of both pages are kept in config.ini in the\n"
                      "working directory. For the same from a terminal, see tarvex-cli(1).\n"
                      "\n"
                      "  --help     print this text and exit\n"
                      "  --version  print the version and exit\n";

// Answers --help and --version before any window exists, so that they work without a display.
bool AnswerInformationOption(int argc, char** argv, int& exitCode) {
    // The first information option decides and the rest are not looked at: "--version --help"
    // prints the version. Other arguments are skipped here.
    for (int i = 1; i < argc; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        const bool version = std::strcmp(argv[i], "--version") == 0;
        if (!help && !version)
            continue;
        if (help)
            std::fputs(kUsage, stdout);
        else
            std::printf("tarvex %s\n", TARVEX_VERSION);
        // Flushing here exposes a failed write, such as to a full disk, while it can still change
        // the exit status.
        exitCode = std::fflush(stdout) == 0 ? 0 : 1;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    if (AnswerInformationOption(argc, argv, exitCode))
        return exitCode;
    // Resources are registered before the start, as InitInstance() refers to them by number.
    RegisterTarvexResources();
    return AfxWinMain(argc, argv);
}
