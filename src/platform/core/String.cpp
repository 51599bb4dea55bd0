/*
 * Implements the string operations that rest on C functions: formatting, raw buffer access,
 * resource loading and comparison.
 */
#include "platform/core/String.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/core/Resources.h"

void CString::Format(LPCTSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

void CString::FormatV(LPCTSTR fmt, va_list args) {
    va_list copy;
    // The measuring pass uses up its va_list, so it runs on a copy and leaves args fresh for the
    // second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) {
        m_s.clear();
        return;
    }
    // Leaves room for the terminator, which the resize then drops: "abc" gives n = 3, a buffer of
    // 4 and a final length of 3.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<std::size_t>(n));
    // Stored only once formatting is done, so an argument may point into this string's old
    // contents.
    m_s = std::move(out);
}

LPTSTR CString::GetBuffer(int n) {
    const std::size_t want = n < 0 ? 0 : static_cast<std::size_t>(n);
    if (m_s.size() < want)
        m_s.resize(want);
    return m_s.data();
}

void CString::ReleaseBuffer(int n) {
    // A length beyond the current size leaves the string as it is.
    if (n < 0)
        m_s.resize(std::strlen(m_s.c_str()));
    else if (static_cast<std::size_t>(n) <= m_s.size())
        m_s.resize(static_cast<std::size_t>(n));
}

BOOL CString::LoadString(UINT id) {
    const char* s = FindStringResource(id);
    if (s == nullptr)
        return FALSE;
    m_s = s;
    return TRUE;
}

int CString::Compare(LPCTSTR s) const {
    // A null argument compares as an empty string.
    return std::strcmp(m_s.c_str(), s ? s : "");
}

int CString::CompareNoCase(LPCTSTR s) const {
    return strcasecmp(m_s.c_str(), s ? s : "");
}
