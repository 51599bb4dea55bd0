/*
 * Keeps two process-wide lists of pointers into the registered tables, one for strings and one for
 * dialogs. The Register calls append to them, and the Find calls search them by id from the back.
 * No entry is copied, so results point into the tables themselves.
 */
#include "platform/Resources.h"

#include <vector>

namespace {
// Built on first use, so registration also works during another file's static initialization.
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
    for (int i = 0; i < count; ++i)
        Dialogs().push_back(table[i]);
}

LPCTSTR FindStringResource(UINT id) {
    // Later registrations win, so a test can stand in for a resource.
    auto& s = Strings();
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
