#include "res/StringTable.h"

#include <iterator>

#include "res/ProjectLinks.h"
#include "res/resource.h"

// The program's string table. The link targets of the About box are the project's own.
const StringResource kStringTable[] = {
    {IDR_MAINFRAME, "tarvex\n\nTarvex\n\n\nTarvex.Document\nTarvex Document"},
    {57344, "tarvex"}, // the application's name
    {IDC_LINK_MAIL, "mailto:" TARVEX_CONTACT},
    {IDC_LINK_WEB, TARVEX_HOME_PAGE},
};
const int kStringTableSize = static_cast<int>(std::size(kStringTable));
