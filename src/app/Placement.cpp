#include "app/Placement.h"

#include <algorithm>

#include "platform/docview/WinApp.h"
#include "platform/window/WindowPlacement.h"
#include "platform/window/Wnd.h"

namespace {

// The smallest piece of a window's title bar that must lie on a screen for the user to reach
// it with the mouse; also the smallest window taken as a sane size.
constexpr long long kMinShownWidth = 100;
constexpr long long kMinShownHeight = 30;

// Edges as stored, in a type in which their differences cannot overflow.
struct StoredRect {
    long long left, top, right, bottom;
    long long Width() const { return right - left; }
    long long Height() const { return bottom - top; }
};

struct MonitorQuery {
    StoredRect rect;
    bool found = false;
};

MONITORINFO InfoOf(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfo(monitor, &info);
    return info;
}

// Neither squeezed to nothing nor larger than every screen.
bool SaneSizeOnSomeScreen(const StoredRect& r) {
    if (r.Width() < kMinShownWidth || r.Height() < kMinShownHeight)
        return false;
    MonitorQuery query{r};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, void*, LPRECT screen, LPARAM data) -> BOOL {
            auto* q = reinterpret_cast<MonitorQuery*>(data);
            q->found = q->rect.Width() <= screen->right - screen->left &&
                       q->rect.Height() <= screen->bottom - screen->top;
            return q->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&query));
    return query.found;
}

// Whether a screen's work area shows a piece of the title bar large enough to take hold of.
bool TitleBarReachable(const StoredRect& r) {
    MonitorQuery query{r};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, void*, LPRECT, LPARAM data) -> BOOL {
            auto* q = reinterpret_cast<MonitorQuery*>(data);
            const RECT work = InfoOf(monitor).rcWork;
            const long long shownWidth = std::min<long long>(q->rect.right, work.right) -
                                         std::max<long long>(q->rect.left, work.left);
            q->found = shownWidth >= std::min(kMinShownWidth, q->rect.Width()) &&
                       q->rect.top >= work.top && q->rect.top + kMinShownHeight <= work.bottom;
            return q->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&query));
    return query.found;
}

// Moves the rectangle into the work area of the screen nearest to it, keeping its size where
// it fits and cutting it to the work area where it does not. The stored edges are ints.
CRect OntoNearestScreen(const StoredRect& r) {
    const RECT stored{static_cast<LONG>(r.left), static_cast<LONG>(r.top),
                      static_cast<LONG>(r.right), static_cast<LONG>(r.bottom)};
    const RECT work = InfoOf(MonitorFromRect(&stored, MONITOR_DEFAULTTONEAREST)).rcWork;
    const long long cx = std::min<long long>(r.Width(), work.right - work.left);
    const long long cy = std::min<long long>(r.Height(), work.bottom - work.top);
    const long long left = std::clamp<long long>(r.left, work.left, work.right - cx);
    const long long top = std::clamp<long long>(r.top, work.top, work.bottom - cy);
    return CRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + cx),
                 static_cast<int>(top + cy));
}

// The stored placement into cs; fit is false when it is kept as stored.
int RestoreStoredPlacement(LPCTSTR lpszSection, CREATESTRUCT& cs, bool& fit) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 0;
    auto read = [&](LPCTSTR entry) {
        return static_cast<long long>(static_cast<int>(app->GetProfileInt(lpszSection, entry, 0)));
    };
    read("Show"); // stored, never applied: start-up always shows the window
    const StoredRect stored{read("Left"), read("Top"), read("Right"), read("Bottom")};
    if (stored.bottom == 0 || !SaneSizeOnSomeScreen(stored))
        return 0;
    const bool reachable = TitleBarReachable(stored);
    const CRect r = reachable
                        ? CRect(static_cast<int>(stored.left), static_cast<int>(stored.top),
                                static_cast<int>(stored.right), static_cast<int>(stored.bottom))
                        : OntoNearestScreen(stored);
    cs.x = r.left;
    cs.y = r.top;
    cs.cx = r.Width();
    cs.cy = r.Height();
    fit = !reachable;
    return 1;
}

} // namespace

int RestoreWindowPlacement(LPCTSTR lpszSection, CREATESTRUCT& cs, bool* pbFitFrame) {
    bool fit = true;
    const int restored = RestoreStoredPlacement(lpszSection, cs, fit);
    if (pbFitFrame != nullptr)
        *pbFitFrame = fit;
    return restored;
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
