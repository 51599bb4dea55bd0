// Shows the About box on its own, to look at it (the screenshot of the README is made so).
// The links only say what they would open.
#include <cstdio>

#include "about/AboutDlg.h"
#include "platform/desktop/Shell.h"
#include "platform/window/PlatformApp.h"
#include "res/RegisterResources.h"

int main(int argc, char** argv) {
    CPlatformApp app(argc, argv);
    RegisterTarvexResources();
    SetShellExecuteHandler([](const CString& verb, const CString& file) -> INT_PTR {
        std::printf("%s %s\n", static_cast<LPCTSTR>(verb), static_cast<LPCTSTR>(file));
        std::fflush(stdout);
        return 42;
    });
    CAboutDlg dlg;
    return static_cast<int>(dlg.DoModal());
}
