// The factory of the standard controls: it picks the behaviour for a window class and style.
// Each control has a file of its own: ButtonImpl.cpp, LineEditImpl.cpp, StaticImpl.cpp,
// MultiLineEdit.cpp, ListBoxImpl.cpp.
#include <strings.h>

#include "platform/controls/ControlMakers.h"
#include "platform/window/Styles.h"

std::unique_ptr<CControlImpl> CreateControlImpl(LPCTSTR className, DWORD style, DWORD, LPCTSTR text,
                                                QWidget* parent) {
    if (className == nullptr)
        return nullptr;
    std::unique_ptr<CControlImpl> impl;
    if (strcasecmp(className, "BUTTON") == 0)
        impl = CreateButtonImpl(style, parent);
    else if (strcasecmp(className, "EDIT") == 0)
        impl = (style & ES_MULTILINE) ? CreateMultiLineEditImpl(style, parent)
                                      : CreateLineEditImpl(style, parent);
    else if (strcasecmp(className, "STATIC") == 0)
        impl = CreateStaticImpl(style, parent);
    else if (strcasecmp(className, "LISTBOX") == 0)
        impl = CreateListBoxImpl(style, parent);
    if (impl && text && *text) {
        LRESULT ignored = 0;
        impl->Handle(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), ignored);
    }
    return impl;
}

namespace {
// A window made by the name of a control's class is made by this file's maker.
[[maybe_unused]] const bool kControlMakerSet = (SetControlMaker(&CreateControlImpl), true);
} // namespace
