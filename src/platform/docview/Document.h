#pragma once
// CDocument: the data behind the views of a document template, with its title, path and
// modified flag. The title shows in the frame's caption.
#include <vector>

#include "platform/core/String.h"
#include "platform/window/CmdTarget.h"

class CArchive;
class CDocTemplate;
class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    virtual void SetPathName(LPCTSTR lpszPathName);

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    virtual void Serialize(CArchive& ar);
    virtual void DeleteContents() {}
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    // TRUE when the document may be replaced; a modified one is offered for saving first.
    virtual BOOL SaveModified();

    // Puts the title in the caption of every frame that shows this document.
    void UpdateFrameTitles();

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

    CDocTemplate* m_pDocTemplate = nullptr;

protected:
    void OnFileSave();
    void OnFileSaveAs();
    BOOL DoSave(LPCTSTR lpszPathName);

    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;

private:
    std::vector<CView*> m_views;
};
