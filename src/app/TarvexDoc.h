#pragma once
// CTarvexDoc: the program's document. It stores nothing; its only job is the title that the
// main window's caption shows.
#include "platform/docview/Document.h"

// The title of every new document.
inline constexpr const char* kTarvexDocTitle = "Kalvo 1,0,0,7";

class CTarvexDoc : public CDocument {
    DECLARE_DYNCREATE(CTarvexDoc)
public:
    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;

    DECLARE_MESSAGE_MAP()
};
