#pragma once
// CArchive: the stream a document serialises itself to or from. Differs from the Windows class
// library: it only says which way it goes; no document of this program stores anything.
#include "platform/core/String.h"

class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    CArchive(Mode nMode, const CString& path) : m_nMode(nMode), m_strPath(path) {}

    BOOL IsStoring() const { return m_nMode == store; }
    BOOL IsLoading() const { return m_nMode == load; }
    const CString& GetPath() const { return m_strPath; }

private:
    Mode m_nMode;
    CString m_strPath;
};
