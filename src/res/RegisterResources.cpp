#include "res/RegisterResources.h"

#include "res/StringTable.h"
#include <iterator>

#include "res/Templates.h"

void RegisterTarvexResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    static const DialogTemplate* const dialogs[] = {&kTcpPageTemplate, &kUdpPageTemplate,
                                                      &kAboutBoxTemplate};
    RegisterDialogTemplates(dialogs, static_cast<int>(std::size(dialogs)));
    RegisterStringResources(kStringTable, kStringTableSize);
}
