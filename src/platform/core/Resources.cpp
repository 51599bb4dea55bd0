/*
 * Keeps lists of pointers to resource entries and searches them by id. Registration appends and
 * lookup runs backwards from the newest entry. Strings and dialogs have lists of their own, while
 * the other kinds go through the Table, Register and Find templates. Entries are not copied, so
 * pointers handed out by a lookup lead straight into the registered tables.
 */
#include "platform/core/Resources.h"

#include <vector>

namespace {
// The list is built on the first call, so registering works even from the static initializers of
// another source file.
std::vector<const StringResource*>& Strings() {
    static std::vector<const StringResource*> s;
    return s;
}
std::vector<const DialogTemplate*>& Dialogs() {
    static std::vector<const DialogTemplate*> d;
    return d;
}
} // namespace

void RegisterStringResources(const StringResource* table, int count) {
    for (int i = 0; i < count; ++i)
        Strings().push_back(&table[i]);
}

void RegisterDialogTemplates(const DialogTemplate* const* table, int count) {
    // Dialog tables are arrays of pointers, so the pointer itself is stored; for strings it is the
    // address of the array element.
    for (int i = 0; i < count; ++i)
        Dialogs().push_back(table[i]);
}

LPCTSTR FindStringResource(UINT id) {
    // Later registrations win, so a test can stand in for a resource.
    auto& s = Strings();
    // Duplicates stay in the list: with id 7 registered as "A" and then as "B", the backward walk
    // meets "B" first.
    for (auto it = s.rbegin(); it != s.rend(); ++it)
        if ((*it)->id == id)
            return (*it)->text;
    return nullptr;
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    auto& d = Dialogs();
    for (auto it = d.rbegin(); it != d.rend(); ++it)
        if ((*it)->id == id)
            return *it;
    return nullptr;
}

namespace {
// Later registrations win, as for strings and dialogs.
template <class T> std::vector<const T*>& Table() {
    // Each T gets its own static list, so a menu and an icon may use the same id without clashing.
    static std::vector<const T*> t;
    return t;
}
template <class T> void Register(const T* const* table, int count) {
    for (int i = 0; i < count; ++i)
        Table<T>().push_back(table[i]);
}
template <class T> const T* Find(UINT id) {
    auto& t = Table<T>();
    for (auto it = t.rbegin(); it != t.rend(); ++it)
        if ((*it)->id == id)
            return *it;
    return nullptr;
}
} // namespace

// T is deduced from the table's type, which puts the entries in the list that FindMenuResource
// searches.
void RegisterMenuResources(const MenuResource* const* table, int count) {
    Register(table, count);
}
void RegisterAcceleratorResources(const AcceleratorResource* const* table, int count) {
    Register(table, count);
}
void RegisterToolBarResources(const ToolBarResource* const* table, int count) {
    Register(table, count);
}
void RegisterIconResources(const IconResource* const* table, int count) {
    Register(table, count);
}

const MenuResource* FindMenuResource(UINT id) {
    return Find<MenuResource>(id);
}
const AcceleratorResource* FindAcceleratorResource(UINT id) {
    return Find<AcceleratorResource>(id);
}
const ToolBarResource* FindToolBarResource(UINT id) {
    return Find<ToolBarResource>(id);
}
const IconResource* FindIconResource(UINT id) {
    return Find<IconResource>(id);
}
