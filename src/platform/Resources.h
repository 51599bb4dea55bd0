#pragma once
// The program's resources (string table, dialog templates, menus, accelerators) live in
// src/res as constant tables; the platform looks them up by id once they are registered.
#include "platform/WinTypes.h"

struct StringResource {
    UINT id;
    LPCTSTR text;
};

// One control of a dialog template, as a resource script gives it: window class ("BUTTON",
// "EDIT", "STATIC", or any registered class name), text, position and size in dialog units,
// style and extended style. An id of -1 is the usual "no id" of static controls.
struct DlgItemTemplate {
    int id;
    LPCTSTR windowClass;
    LPCTSTR text;
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
};

struct DialogTemplate {
    UINT id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    LPCTSTR caption;
    LPCTSTR fontName;
    WORD pointSize;
    const DlgItemTemplate* items;
    int itemCount;
};

// Registration takes tables that live for the whole program (constexpr arrays).
void RegisterStringResources(const StringResource* table, int count);
void RegisterDialogTemplates(const DialogTemplate* const* table, int count);

// nullptr when the id is not known.
LPCTSTR FindStringResource(UINT id);
const DialogTemplate* FindDialogTemplate(UINT id);
