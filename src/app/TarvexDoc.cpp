/*
 * Gives each new document its fixed title once the base class has accepted it.
 */
#include "app/TarvexDoc.h"

IMPLEMENT_DYNCREATE(CTarvexDoc, CDocument)

BEGIN_MESSAGE_MAP(CTarvexDoc, CDocument)
END_MESSAGE_MAP()

void CTarvexDoc::Serialize(CArchive&) {}

BOOL CTarvexDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetTitle(kTarvexDocTitle);
    return TRUE;
}
