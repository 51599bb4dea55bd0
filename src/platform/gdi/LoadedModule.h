#pragma once
// CLoadedModule: a module loaded for as long as the object lives (LoadLibrary in the
// constructor, FreeLibrary in the destructor).
#include "platform/gdi/Cursor.h"

class CLoadedModule {
public:
    explicit CLoadedModule(LPCTSTR lpLibFileName) : m_hModule(LoadLibrary(lpLibFileName)) {}
    ~CLoadedModule() {
        if (m_hModule != nullptr)
            FreeLibrary(m_hModule);
    }
    CLoadedModule(const CLoadedModule&) = delete;
    CLoadedModule& operator=(const CLoadedModule&) = delete;

    HINSTANCE Get() const { return m_hModule; }
    explicit operator bool() const { return m_hModule != nullptr; }

private:
    HINSTANCE m_hModule;
};
