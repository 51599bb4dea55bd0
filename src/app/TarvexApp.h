#pragma once
// CTarvexApp: the program's application object. It starts the sockets, names the profile,
// registers the single-document template and processes the command line, which makes the
// document, the main frame and the main view.
#include "platform/docview/WinApp.h"

// The profile key under which the per-user profile is kept.
inline constexpr const char* kProfileRegistryKey = "Local AppWizard-Generated Applications";
// Entries of the recent-file list (no menu shows it).
inline constexpr UINT kRecentFileCount = 4;

class CTarvexApp : public CWinApp {
public:
    CTarvexApp();
    BOOL InitInstance() override;

protected:
    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};
