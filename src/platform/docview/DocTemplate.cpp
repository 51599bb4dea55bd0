/*
 * Creates the objects that belong to one kind of document from their runtime classes and reads the
 * template string loaded by the constructor. A document is made first and then passed to
 * CreateNewFrame, which hands it on with the view class in a creation context; InitialUpdateFrame
 * follows once the frame exists.
 */
#include "platform/docview/DocTemplate.h"

#include "platform/core/Resources.h"
#include "platform/docview/CreateContext.h"
#include "platform/docview/Document.h"
#include "platform/docview/FrameWnd.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                           const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass) {
    if (LPCTSTR s = FindStringResource(nIDResource))
        m_strDocStrings = s;
}

CDocTemplate::~CDocTemplate() = default;

// Skips index line breaks and takes the text up to the next one. For "App\nSheet", windowTitle
// gives "App", docName gives "Sheet", and fileNewName empties rString and returns FALSE. A part
// that is present but empty returns TRUE.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
    const std::string& all = m_strDocStrings.Str();
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = all.find('\n', start);
        if (start == std::string::npos) {
            rString.Empty();
            return FALSE;
        }
        ++start;
    }
    const std::size_t end = all.find('\n', start);
    rString = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return TRUE;
}

CDocument* CDocTemplate::CreateNewDocument() {
    CObject* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(object);
    if (doc == nullptr) {
        // An object of an unsuitable class is discarded here; deleting nullptr does nothing.
        delete object;
        return nullptr;
    }
    doc->m_pDocTemplate = this;
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc) {
    CObject* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (frame == nullptr) {
        delete object;
        return nullptr;
    }
    // The context lives only for this call, so LoadFrame's receivers must not keep its address.
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = frame;
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString title;
    // A missing part and an empty one both fall back to the fixed title.
    if (!GetDocString(title, docName) || title.IsEmpty())
        title = "Untitled";
    pDocument->SetTitle(title);
}
