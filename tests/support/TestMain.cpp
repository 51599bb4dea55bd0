// Entry point of every test program: a headless Qt application whose per-user state lives in
// a private temporary directory, so no test reads or writes the user's own profile.
#include "platform/window/PlatformApp.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"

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
