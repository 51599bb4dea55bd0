#pragma once
// The program's resources (string table, dialog templates, menus, accelerators) live in
// src/res as constant tables; the platform looks them up by id once they are registered.
#include "platform/core/WinTypes.h"

struct StringResource {
    UINT id;
    LPCTSTR text;
};

// One control of a dialog template, as a resource script gives it: window class ("BUTTON",
// "EDIT", "STATIC", or any registered class name), text, position and size in dialog units,
// style and extended style. An id of -1 is the usual "no id" of static controls.
// Differs from the Windows class library: an item may carry the name under which assistive
// technology presents the control, as an annotation of the control would give it; without one, a
// control that shows no text of its own is named after the static text just before it.
struct DlgItemTemplate {
    int id;
    LPCTSTR windowClass;
    LPCTSTR text;
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
    LPCTSTR accessibleName = nullptr;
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

// A menu as a resource script gives it, item by item: depth 0 is a pop-up of the menu bar,
// depth 1 an item of the pop-up above it; a null text is a separator.
struct MenuItemResource {
    int depth;
    LPCTSTR text;
    UINT id;
};

struct MenuResource {
    UINT id;
    const MenuItemResource* items;
    int itemCount;
};

// Accelerator flags, with their Windows values.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct AccelResource {
    BYTE fVirt;
    WORD key; // a virtual key
    WORD cmd;
};

struct AcceleratorResource {
    UINT id;
    const AccelResource* entries;
    int count;
};

// A tool bar: button size and command ids, 0 for a separator.
struct ToolBarResource {
    UINT id;
    int buttonWidth;
    int buttonHeight;
    const UINT* items;
    int itemCount;
};

// An image of an icon as its file holds it, in a format the platform reads (PNG).
struct IconImage {
    const unsigned char* data;
    unsigned size;
};

// An icon as an XPM image (rows of text). Differs from Windows, where one icon resource holds
// every size: the other sizes (those of the desktop's icon theme) come as images of their own.
struct IconResource {
    UINT id;
    const char* const* xpm;
    const IconImage* images = nullptr;
    int imageCount = 0;
};

// Registration takes tables that live for the whole program (constexpr arrays).
void RegisterStringResources(const StringResource* table, int count);
void RegisterDialogTemplates(const DialogTemplate* const* table, int count);

void RegisterMenuResources(const MenuResource* const* table, int count);
void RegisterAcceleratorResources(const AcceleratorResource* const* table, int count);
void RegisterToolBarResources(const ToolBarResource* const* table, int count);
void RegisterIconResources(const IconResource* const* table, int count);

// nullptr when the id is not known.
LPCTSTR FindStringResource(UINT id);
const DialogTemplate* FindDialogTemplate(UINT id);
const MenuResource* FindMenuResource(UINT id);
const AcceleratorResource* FindAcceleratorResource(UINT id);
const ToolBarResource* FindToolBarResource(UINT id);
const IconResource* FindIconResource(UINT id);
