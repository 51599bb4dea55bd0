#include "res/StringTable.h"

#include <iterator>

#include "platform/docview/CommandIds.h"
#include "res/ProjectLinks.h"
#include "res/resource.h"

// The program's string table. The link targets of the About box are the project's own.
const StringResource kStringTable[] = {
    {IDR_MAINFRAME, "tarvex\n\nTarvex\n\n\nTarvex.Document\nTarvex Document"},
    {AFX_IDS_APP_TITLE, "tarvex"}, // the application's name
    // The shell: start-up failure, the status bar's idle prompt, and the prompts of the
    // framework's commands, indicators and bars (shown only in the hidden bars).
    {IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Start a new document\nNew"},
    {ID_FILE_OPEN, "Open a document\nOpen"},
    {ID_FILE_CLOSE, "Close this document\nClose"},
    {ID_FILE_SAVE, "Save this document\nSave"},
    {ID_FILE_SAVE_AS, "Save this document under a new name\nSave As"},
    {ID_FILE_PAGE_SETUP, "Change the page layout\nPage Setup"},
    {ID_FILE_PRINT_SETUP, "Choose a printer and its options\nPrint Setup"},
    {ID_FILE_PRINT, "Print this document\nPrint"},
    {ID_FILE_PRINT_DIRECT, "Print this document with the current options\nQuick Print"},
    {ID_FILE_PRINT_PREVIEW, "Show the pages as they will print\nPrint Preview"},
    {ID_EDIT_COPY, "Copy the selection to the clipboard\nCopy"},
    {ID_EDIT_CUT, "Move the selection to the clipboard\nCut"},
    {ID_EDIT_PASTE, "Insert what the clipboard holds\nPaste"},
    {ID_EDIT_UNDO, "Take back the last change\nUndo"},
    {ID_APP_ABOUT, "Show the program's name, version and links\nAbout"},
    {ID_APP_EXIT, "End the program\nExit"},
    {ID_NEXT_PANE, "Go to the next pane\nNext Pane"},
    {ID_PREV_PANE, "Go back to the previous pane\nPrevious Pane"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {ID_VIEW_TOOLBAR, "Show or hide the tool bar\nTool Bar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nStatus Bar"},
    {IDC_LINK_MAIL, "mailto:" TARVEX_CONTACT},
    {IDC_LINK_WEB, TARVEX_HOME_PAGE},
};
const int kStringTableSize = static_cast<int>(std::size(kStringTable));
