/*
 * Keeps a document's title, path and list of views, and carries out opening and saving around
 * Serialize, which derived classes override. Both save commands and SaveModified go through
 * DoSave, which picks the name, and then OnSaveDocument, which writes the file. Title changes
 * travel through the views to their frames.
 */
#include "platform/docview/Document.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Archive.h"
#include "platform/desktop/FileDialog.h"
#include "platform/desktop/MessageBox.h"
#include "platform/docview/CommandIds.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/View.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // Views may outlive the document, so their back pointers are cleared.
    for (CView* v : m_views)
        v->m_pDocument = nullptr;
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle;
    UpdateFrameTitles();
}

// The title becomes the part after the last slash: "/data/plan.txt" shows as "plan.txt".
void CDocument::SetPathName(LPCTSTR lpszPathName) {
    m_strPathName = lpszPathName;
    const std::string& path = m_strPathName.Str();
    const std::size_t slash = path.find_last_of('/');
    SetTitle(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
}

void CDocument::AddView(CView* pView) {
    // Adding a view twice keeps one entry, so it is not updated twice.
    if (std::find(m_views.begin(), m_views.end(), pView) == m_views.end())
        m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
    // A view already attached to another document keeps that link.
    if (pView->m_pDocument == this)
        pView->m_pDocument = nullptr;
}

// The sender is skipped because it already shows its own change; nullptr updates all views.
// OnUpdate must not add or remove views, since the list is being walked.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    for (CView* v : m_views)
        if (v != pSender)
            v->OnUpdate(pSender, lHint, pHint);
}

void CDocument::UpdateFrameTitles() {
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame())
            f->OnUpdateFrameTitle(TRUE);
}

void CDocument::Serialize(CArchive&) {}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName) {
    // Opened only to test that the file can be read, before DeleteContents: a failure leaves the
    // current contents untouched.
    std::FILE* f = std::fopen(lpszPathName, "rb");
    if (f == nullptr) {
        AfxMessageBox("Failed to open document.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::fclose(f);
    DeleteContents();
    CArchive ar(CArchive::load, lpszPathName);
    Serialize(ar);
    // Cleared after loading, in case Serialize marked the document as changed.
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName) {
    std::FILE* f = std::fopen(lpszPathName, "wb");
    if (f == nullptr) {
        AfxMessageBox("Failed to save document.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CArchive ar(CArchive::store, lpszPathName);
    Serialize(ar);
    const bool ok = std::fclose(f) == 0;
    if (!ok) {
        AfxMessageBox("Failed to save document.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

// nullptr asks for a name, with the title as the suggestion. The path and title change only after
// a successful save.
BOOL CDocument::DoSave(LPCTSTR lpszPathName) {
    CString name = lpszPathName != nullptr ? CString(lpszPathName) : m_strTitle;
    if (lpszPathName == nullptr && !AfxPromptFileName(name, FALSE))
        return FALSE;
    if (!OnSaveDocument(name))
        return FALSE;
    SetPathName(name);
    return TRUE;
}

void CDocument::OnFileSave() {
    DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strPathName));
}

void CDocument::OnFileSaveAs() {
    DoSave(nullptr);
}

// TRUE lets the caller go on, also when the user declines to save. FALSE means that saving failed
// or the file name prompt was cancelled.
BOOL CDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    CString prompt;
    prompt.Format("Save changes to %s?", static_cast<LPCTSTR>(m_strTitle));
    if (AfxMessageBox(prompt, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return TRUE;
    return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strPathName));
}
