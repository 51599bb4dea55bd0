/*
 * Hands the program's resource tables to the window layer, one kind after another: dialogs,
 * strings, menus, accelerators, tool bars and icons.
 */
#include "res/RegisterResources.h"

#include "res/StringTable.h"
#include <iterator>

#include "res/IconTable.h"
#include "res/ShellTables.h"
#include "res/Templates.h"

void RegisterTarvexResources() {
    // Set before the registering starts, so a later call, or one made during the first, registers
    // nothing twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The pointer arrays are static, so they stay valid after the function returns. A template
    // declared in Templates.h becomes known only when it is listed here too.
    static const DialogTemplate* const dialogs[] = {&kTcpPageTemplate,        &kUdpPageTemplate,
                                                    &kAboutBoxTemplate,       &kMessageNameTemplate,
                                                    &kManageMessagesTemplate, &kMessageEditTemplate,
                                                    &kListenAddressTemplate};
    RegisterDialogTemplates(dialogs, static_cast<int>(std::size(dialogs)));
    RegisterStringResources(kStringTable, kStringTableSize);
    static const MenuResource* const menus[] = {&kMainMenu};
    RegisterMenuResources(menus, static_cast<int>(std::size(menus)));
    static const AcceleratorResource* const accelerators[] = {&kMainAccelerators};
    RegisterAcceleratorResources(accelerators, static_cast<int>(std::size(accelerators)));
    static const ToolBarResource* const toolBars[] = {&kMainToolBar};
    RegisterToolBarResources(toolBars, static_cast<int>(std::size(toolBars)));
    static const IconResource* const icons[] = {&kMainIcon};
    RegisterIconResources(icons, static_cast<int>(std::size(icons)));
}
