#include "app/Placement.h"

#include "platform/docview/WinApp.h"
#include "platform/window/WindowPlacement.h"
#include "platform/window/Wnd.h"

int RestoreWindowPlacement(LPCTSTR lpszSection, CREATESTRUCT& cs) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 0;
    auto read = [&](LPCTSTR entry) {
        return static_cast<int>(app->GetProfileInt(lpszSection, entry, 0));
    };
    read("Show"); // stored, never applied: start-up always shows the window
    const int left = read("Left"), top = read("Top"), right = read("Right"),
              bottom = read("Bottom");
    if (bottom == 0 || right <= left || bottom <= top)
        return 0;
    cs.x = left;
    cs.y = top;
    cs.cx = right - left;
    cs.cy = bottom - top;
    return 1;
}

BOOL SaveWindowPlacement(const CWnd* pWnd, LPCTSTR lpszSection) {
    CWinApp* app = AfxGetApp();
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(WINDOWPLACEMENT);
    if (app == nullptr || !GetWindowPlacement(pWnd, &wp))
        return FALSE;
    const CRect r(wp.rcNormalPosition);
    const struct {
        LPCTSTR entry;
        int value;
    } values[] = {{"Show", pWnd->IsWindowVisible() ? 1 : 0},
                  {"Left", r.left},
                  {"Right", r.right},
                  {"Top", r.top},
                  {"Bottom", r.bottom}};
    BOOL result = FALSE;
    for (const auto& v : values)
        result = app->WriteProfileInt(lpszSection, v.entry, v.value);
    return result;
}
