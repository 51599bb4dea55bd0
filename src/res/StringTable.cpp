#include "res/StringTable.h"

#include <iterator>

#include "res/ProjectLinks.h"
#include "res/resource.h"

// The program's string table. The link targets of the About box are the project's own.
const StringResource kStringTable[] = {
    {IDR_MAINFRAME, "tarvex\n\nTarvex\n\n\nTarvex.Document\nTarvex Document"},
    {57344, "tarvex"}, // the application's name
    // The shell: start-up failure, the status bar's idle prompt, and the prompts of the
    // framework's commands, indicators and bars (shown only in the hidden bars).
    {104, "Windows sockets initialization failed."},
    {57345, "Ready"},
    {57600, "Start a new document\nNew"},
    {57601, "Open a document\nOpen"},
    {57602, "Close this document\nClose"},
    {57603, "Save this document\nSave"},
    {57604, "Save this document under a new name\nSave As"},
    {57605, "Change the page layout\nPage Setup"},
    {57606, "Choose a printer and its options\nPrint Setup"},
    {57607, "Print this document\nPrint"},
    {57608, "Print this document with the current options\nQuick Print"},
    {57609, "Show the pages as they will print\nPrint Preview"},
    {57634, "Copy the selection to the clipboard\nCopy"},
    {57635, "Move the selection to the clipboard\nCut"},
    {57637, "Insert what the clipboard holds\nPaste"},
    {57643, "Take back the last change\nUndo"},
    {57664, "Show the program's name, version and links\nAbout"},
    {57665, "End the program\nExit"},
    {57680, "Go to the next pane\nNext Pane"},
    {57681, "Go back to the previous pane\nPrevious Pane"},
    {59136, "EXT"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {59140, "OVR"},
    {59141, "REC"},
    {59392, "Show or hide the tool bar\nTool Bar"},
    {59393, "Show or hide the status bar\nStatus Bar"},
    {IDC_LINK_MAIL, "mailto:" TARVEX_CONTACT},
    {IDC_LINK_WEB, TARVEX_HOME_PAGE},
};
const int kStringTableSize = static_cast<int>(std::size(kStringTable));
