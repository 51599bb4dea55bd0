#pragma once
// CSingleDocTemplate: one document at a time in one frame. A new or opened document reuses
// the frame and its view, which are told of it by a new initial update. The template owns
// the document and the frame (with its view); they go, frame first, when it goes.
#include <memory>

#include "platform/docview/DocTemplate.h"

class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;

    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;

private:
    bool EnsureFrame(bool& bCreated);
    void DropNewFrame();

    std::unique_ptr<CDocument> m_pOnlyDoc;
    std::unique_ptr<CFrameWnd> m_pFrame;
};
