#pragma once
// CCommandLineInfo: what the shell asked for on the command line: a new document, a file to
// open or print, or nothing. Differs from the Windows class library: only "-" starts a flag, since
// a leading "/" begins a path here.
#include "platform/core/Object.h"
#include "platform/core/String.h"

class CCommandLineInfo : public CObject {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };

    CCommandLineInfo() = default;
    ~CCommandLineInfo() override = default;

    // One parameter: bFlag when it was a flag (without its "-"), bLast for the last one.
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

private:
    void ParseFlag(const CString& flag);
    void ParseFile(LPCTSTR pszParam);
};
