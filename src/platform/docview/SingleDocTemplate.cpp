/*
 * Keeps one document and one frame and reuses them from one opening to the next. OpenDocumentFile
 * first lets the present document be saved, then creates whichever of the two is missing, fills
 * the document and finally updates the frame. A frame whose window was closed is replaced, while
 * the document object stays.
 */
#include "platform/docview/SingleDocTemplate.h"

#include "platform/docview/Document.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/WinApp.h"

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass,
                                       const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    // The views refer to the document: the frame (and its view) go first.
    if (m_pFrame && m_pFrame->m_hWnd != nullptr)
        m_pFrame->DestroyWindow();
    m_pFrame.reset();
    m_pOnlyDoc.reset();
}

// bCreated lets the caller drop a frame made for an opening that failed, without touching one
// already in use.
bool CSingleDocTemplate::EnsureFrame(bool& bCreated) {
    bCreated = false;
    if (m_pFrame && m_pFrame->m_hWnd != nullptr)
        return true;
    m_pFrame.reset(); // a frame whose window was closed is replaced
    m_pFrame.reset(CreateNewFrame(m_pOnlyDoc.get()));
    bCreated = m_pFrame != nullptr;
    return bCreated;
}

void CSingleDocTemplate::DropNewFrame() {
    if (m_pFrame && m_pFrame->m_hWnd != nullptr)
        m_pFrame->DestroyWindow();
    m_pFrame.reset();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    if (m_pOnlyDoc && !m_pOnlyDoc->SaveModified())
        return nullptr;
    if (!m_pOnlyDoc) {
        m_pOnlyDoc.reset(CreateNewDocument());
        if (!m_pOnlyDoc)
            return nullptr;
    }
    bool bCreated = false;
    if (!EnsureFrame(bCreated))
        return nullptr;
    CDocument* doc = m_pOnlyDoc.get();
    if (lpszPathName == nullptr) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (bCreated)
                DropNewFrame();
            return nullptr;
        }
    } else {
        if (!doc->OnOpenDocument(lpszPathName)) {
            if (bCreated)
                DropNewFrame();
            return nullptr;
        }
        // Set only after loading succeeded.
        doc->SetPathName(lpszPathName);
    }
    CWinApp* app = AfxGetApp();
    // Has to come before InitialUpdateFrame, which uses the start-up show command only for the
    // application's main window.
    if (bCreated && app != nullptr && app->m_pMainWnd == nullptr)
        app->m_pMainWnd = m_pFrame.get();
    InitialUpdateFrame(m_pFrame.get(), doc, bMakeVisible);
    return doc;
}
