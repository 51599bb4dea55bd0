/*
 * Turns command-line parameters, handed over one at a time and in order, into a shell command and
 * up to four names. Flags set the command or the start-up switches, and other parameters fill the
 * names.
 */
#include "platform/docview/CommandLineInfo.h"

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) {
    if (bFlag)
        ParseFlag(CString(pszParam));
    else
        ParseFile(pszParam);
    // Decided only at the end, once all flags are known: a lone "plan.txt" becomes FileOpen, while
    // "-p plan.txt" stays FilePrint.
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
}

// Case is ignored, and an unknown flag changes nothing.
void CCommandLineInfo::ParseFlag(const CString& flag) {
    if (flag.CompareNoCase("pt") == 0) {
        m_nShellCommand = FilePrintTo;
    } else if (flag.CompareNoCase("p") == 0) {
        m_nShellCommand = FilePrint;
    } else if (flag.CompareNoCase("dde") == 0) {
        m_nShellCommand = FileDDE;
    } else if (flag.CompareNoCase("unregister") == 0 || flag.CompareNoCase("unregserver") == 0) {
        m_nShellCommand = AppUnregister;
    } else if (flag.CompareNoCase("embedding") == 0) {
        m_bShowSplash = FALSE;
        m_bRunEmbedded = TRUE;
    } else if (flag.CompareNoCase("automation") == 0) {
        m_bShowSplash = FALSE;
        m_bRunAutomated = TRUE;
    }
}

// The first empty name takes the parameter. Printer names count only if "-pt" came earlier;
// surplus parameters are dropped.
void CCommandLineInfo::ParseFile(LPCTSTR pszParam) {
    // After "-pt": the file, then the printer, its driver and its port.
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}
