#pragma once
// CString: a byte string in the system code page (UTF-8 here), with the class library's
// operations. Lengths and positions count bytes, as the narrow-character library does.
#include <cstdarg>
#include <string>

#include "platform/core/WinTypes.h"

class CString {
public:
    CString() = default;
    CString(LPCTSTR s) : m_s(s ? s : "") {}
    CString(const std::string& s) : m_s(s) {}
    CString(const char* s, int n) : m_s(s, static_cast<std::size_t>(n < 0 ? 0 : n)) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int i) const { return m_s[static_cast<std::size_t>(i)]; }
    operator LPCTSTR() const { return m_s.c_str(); }
    const std::string& Str() const { return m_s; }

    // printf semantics; the result replaces the contents.
    void Format(LPCTSTR fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(LPCTSTR fmt, va_list args);

    // A writable buffer of at least n bytes plus a terminator; ReleaseBuffer(-1) takes the
    // length from the terminator, ReleaseBuffer(n) sets it to n.
    LPTSTR GetBuffer(int n);
    void ReleaseBuffer(int n = -1);

    // Loads the string resource with this id; FALSE (contents unchanged) when there is none.
    BOOL LoadString(UINT id);

    int Compare(LPCTSTR s) const;
    int CompareNoCase(LPCTSTR s) const;

    CString& operator=(LPCTSTR s) {
        m_s = s ? s : "";
        return *this;
    }
    CString& operator+=(LPCTSTR s) {
        m_s += s ? s : "";
        return *this;
    }
    CString& operator+=(char c) {
        m_s += c;
        return *this;
    }
    friend CString operator+(const CString& a, LPCTSTR b) {
        CString r(a);
        r += b;
        return r;
    }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

private:
    std::string m_s;
};
