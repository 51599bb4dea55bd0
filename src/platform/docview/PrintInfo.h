#pragma once
// CPrintInfo: the state of one print job, from the print dialog to the last page. A test
// installs a handler in place of the print dialog.
#include <functional>
#include <memory>

#include "platform/core/WinTypes.h"

class QPrinter;

class CPrintInfo {
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    UINT GetMinPage() const { return m_nMinPage; }
    // 0xFFFF: not known; the job then ends after its first page.
    UINT GetMaxPage() const { return m_nMaxPage; }

    BOOL m_bDirect = FALSE;  // print without asking
    BOOL m_bPreview = FALSE; // drawing for the preview
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;

    // Platform plumbing: the printer of the job.
    QPrinter* GetPrinter() const { return m_pPrinter.get(); }

private:
    std::unique_ptr<QPrinter> m_pPrinter;
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
};

// The standard print dialog for the job; FALSE when the user cancels it.
BOOL AfxDoPrintDialog(CPrintInfo& info);

// An empty function puts the real dialog back.
using PrintDialogHandler = std::function<BOOL(CPrintInfo& info)>;
void SetPrintDialogHandler(PrintDialogHandler handler);
