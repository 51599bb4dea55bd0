/*
 * Provides the Windows cursor and library calls on top of Qt cursor shapes. A cursor or module
 * handle is the address of an object owned by the one CursorState, so handles are checked by
 * searching that state before they are used. LoadLibrary gives a module from a built-in table,
 * LoadCursor takes cursors from it or from the system table, and SetCursor shows one on a widget.
 * Copies have their own list and outlive the module they came from.
 */
#include "platform/gdi/Cursor.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct CursorObject {
    Qt::CursorShape shape;
};

struct ModuleObject {
    std::string name;
    // LoadLibrary calls not yet matched by FreeLibrary; the module goes when this reaches 0.
    int references = 0;
    std::map<UINT, std::unique_ptr<CursorObject>> cursors; // loaded so far
};

namespace {

struct StandInCursor {
    UINT id;
    Qt::CursorShape shape;
};

struct StandInModule {
    const char* name;
    std::vector<StandInCursor> cursors;
};

const std::vector<StandInModule>& StandInModules() {
    static const std::vector<StandInModule> modules = {
        {"winhlp32.exe", {{106, Qt::PointingHandCursor}}},
    };
    return modules;
}

const std::vector<StandInCursor>& SystemCursors() {
    static const std::vector<StandInCursor> cursors = {
        {32512, Qt::ArrowCursor},
        {32513, Qt::IBeamCursor},
        {32514, Qt::WaitCursor},
        {32649, Qt::PointingHandCursor},
    };
    return cursors;
}

// The objects are held by pointer, so their addresses, which callers keep as handles, stay the
// same while the containers grow.
struct CursorState {
    LoadLibraryHandler handler;
    std::map<std::string, std::unique_ptr<ModuleObject>> modules; // by lower-case name
    std::map<UINT, std::unique_ptr<CursorObject>> system;
    std::vector<std::unique_ptr<CursorObject>> copies;
    HCURSOR current = nullptr;
    // Becomes null by itself when the widget is destroyed.
    QPointer<QWidget> window;
};

CursorState& State() {
    static CursorState s;
    return s;
}

std::string Lower(LPCTSTR s) {
    std::string r(s ? s : "");
    // Taking each character as unsigned char matters: tolower is undefined for negative values
    // other than EOF, which plain char can give for bytes above 127.
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    return r;
}

// A resource is named by a number (MAKEINTRESOURCE) or by "#number"; 0 when neither.
UINT ResourceNumber(LPCTSTR name) {
    // The pointer's value is tested before any character is read, because a number passed as a
    // name is not a readable address. Value 106 and the text "#106" both give 106.
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    if (value != 0 && value <= 0xFFFF)
        return static_cast<UINT>(value);
    if (name != nullptr && name[0] == '#')
        return static_cast<UINT>(std::strtoul(name + 1, nullptr, 10));
    return 0;
}

const StandInModule* FindStandIn(const std::string& name) {
    for (const StandInModule& m : StandInModules())
        if (name == m.name)
            return &m;
    return nullptr;
}

// Compares addresses without following h, so a handle to a module already freed can be tested.
bool IsLoaded(HINSTANCE h) {
    for (const auto& [name, module] : State().modules)
        if (module.get() == h)
            return true;
    return false;
}

// Looks through module cursors, system cursors and copies, again by address alone, so a handle to
// a destroyed cursor is never read.
bool IsLive(HCURSOR h) {
    CursorState& s = State();
    for (const auto& [name, module] : s.modules)
        for (const auto& [id, c] : module->cursors)
            if (c.get() == h)
                return true;
    for (const auto& [id, c] : s.system)
        if (c.get() == h)
            return true;
    return std::any_of(s.copies.begin(), s.copies.end(),
                       [h](const auto& c) { return c.get() == h; });
}

// Creates a cursor on first use and gives the same handle for that id afterwards; null when the
// table lacks the id.
HCURSOR LoadShared(std::map<UINT, std::unique_ptr<CursorObject>>& loaded,
                   const std::vector<StandInCursor>& available, UINT id) {
    auto it = loaded.find(id);
    if (it != loaded.end())
        return it->second.get();
    for (const StandInCursor& c : available)
        if (c.id == id)
            return (loaded[id] = std::make_unique<CursorObject>(CursorObject{c.shape})).get();
    return nullptr;
}

} // namespace

void SetLoadLibraryHandler(LoadLibraryHandler handler) {
    State().handler = std::move(handler);
}

HINSTANCE LoadLibrary(LPCTSTR lpLibFileName) {
    CursorState& s = State();
    // The handler, if set, is asked on each call, even for a module already loaded, and can refuse
    // before anything changes.
    if (s.handler && !s.handler(CString(lpLibFileName)))
        return nullptr;
    const std::string name = Lower(lpLibFileName);
    // Indexing adds an empty entry for a new name, so an unknown library has to be erased again
    // below; otherwise a null module would stay in the map.
    auto& module = s.modules[name];
    if (!module) {
        if (FindStandIn(name) == nullptr) {
            s.modules.erase(name);
            return nullptr;
        }
        module = std::make_unique<ModuleObject>();
        module->name = name;
    }
    ++module->references;
    return module.get();
}

BOOL FreeLibrary(HMODULE hLibModule) {
    CursorState& s = State();
    for (auto it = s.modules.begin(); it != s.modules.end(); ++it) {
        if (it->second.get() != hLibModule)
            continue;
        // Two loads need two frees: the first takes the count from 2 to 1 and keeps the module.
        if (--it->second->references == 0) {
            // Erasing the module destroys its cursors, so a current cursor among them is forgotten
            // first and GetCursor does not return a dead handle.
            for (const auto& [id, c] : it->second->cursors)
                if (s.current == c.get())
                    s.current = nullptr;
            s.modules.erase(it);
        }
        return TRUE;
    }
    return FALSE;
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName) {
    const UINT id = ResourceNumber(lpCursorName);
    if (hInstance == nullptr)
        return LoadShared(State().system, SystemCursors(), id);
    // The check must come before hInstance->name is read, since the handle may belong to a freed
    // module.
    if (!IsLoaded(hInstance))
        return nullptr;
    const StandInModule* standIn = FindStandIn(hInstance->name);
    return standIn ? LoadShared(hInstance->cursors, standIn->cursors, id) : nullptr;
}

HICON CopyIcon(HICON hIcon) {
    if (hIcon == nullptr || !IsLive(hIcon))
        return nullptr;
    auto& copies = State().copies;
    // The copy is a separate object in its own list, so it stays valid after FreeLibrary and lasts
    // until DestroyCursor.
    copies.push_back(std::make_unique<CursorObject>(*hIcon));
    return copies.back().get();
}

BOOL DestroyCursor(HCURSOR hCursor) {
    CursorState& s = State();
    auto it = std::find_if(s.copies.begin(), s.copies.end(),
                           [hCursor](const auto& c) { return c.get() == hCursor; });
    // Only copies can be destroyed; a system cursor or one loaded from a module gives FALSE and
    // stays.
    if (it == s.copies.end())
        return FALSE;
    if (s.current == hCursor)
        s.current = nullptr;
    s.copies.erase(it);
    return TRUE;
}

HCURSOR SetCursor(HCURSOR hCursor) {
    CursorState& s = State();
    // A handle that is no longer live changes nothing; null is allowed and hides the cursor
    // through BlankCursor.
    if (hCursor != nullptr && !IsLive(hCursor))
        return nullptr;
    // The window given to SetCursorWindow comes first; without one, the widget under the pointer
    // is used.
    QWidget* target = s.window ? s.window.data() : QApplication::widgetAt(QCursor::pos());
    if (target != nullptr)
        target->setCursor(hCursor ? QCursor(hCursor->shape) : QCursor(Qt::BlankCursor));
    // The new cursor is recorded even when no widget was found to show it, and the earlier one is
    // returned so that callers can restore it.
    return std::exchange(s.current, hCursor);
}

HCURSOR GetCursor() {
    return State().current;
}

// Returns the earlier window for the caller to put back; null goes back to the widget under the
// pointer.
HWND SetCursorWindow(HWND hWnd) {
    CursorState& s = State();
    HWND before = s.window.data();
    s.window = hWnd;
    return before;
}
