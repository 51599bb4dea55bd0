// Entry point of every test program: a headless Qt application whose per-user state lives in
// a private temporary directory, so no test reads or writes the user's own profile.
#include "platform/window/PlatformApp.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"

// The sanitizer runtimes read their options before main, from these hooks (an environment
// variable of the same name still wins). Leaks are reported, except those of the system's font
// and display libraries listed in the suppression file; undefined behaviour stops the test with
// a stack trace. In a build without sanitizers nothing calls them.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0";
}
extern "C" const char* __lsan_default_options() {
    return "suppressions=" TARVEX_LSAN_SUPPRESSIONS;
}
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static TempDir home("tarvex-test-home");
    chmod(home.Path().c_str(), 0700);
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.Path().c_str(), 1);
    setenv("HOME", home.Path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    CPlatformApp app(argc, argv);
    QApplication::setApplicationName("tarvex-tests");
    return RUN_ALL_TESTS();
}
