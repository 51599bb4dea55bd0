#pragma once
// Platform-internal: conversions between the program's byte strings (UTF-8) and Qt's strings.
// Bytes that do not decode become the replacement character.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <cstring>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

inline QString ToQ(LPCTSTR s) {
    return QString::fromUtf8(s ? s : "");
}
inline QString ToQ(const CString& s) {
    return QString::fromUtf8(s.Str().data(), s.GetLength());
}
inline CString FromQ(const QString& s) {
    return CString(s.toUtf8().toStdString());
}

// Answers WM_GETTEXT: the text as UTF-8 in a buffer of `size` bytes, terminated, cut on a
// character boundary when it does not fit; returns the bytes copied.
inline LRESULT CopyTextOut(const QString& text, WPARAM size, LPARAM buffer) {
    if (size == 0 || buffer == 0)
        return 0;
    const QByteArray bytes = text.toUtf8();
    auto len = static_cast<std::size_t>(bytes.size());
    if (len > size - 1) {
        len = size - 1;
        while (len > 0 &&
               (static_cast<unsigned char>(bytes[static_cast<qsizetype>(len)]) & 0xC0) == 0x80)
            --len;
    }
    char* out = reinterpret_cast<char*>(buffer);
    std::memcpy(out, bytes.constData(), len);
    out[len] = '\0';
    return static_cast<LRESULT>(len);
}

// A control text as it is shown: '&' marks the next character as a mnemonic and is not shown;
// "&&" shows one '&'.
inline QString WithoutMnemonics(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size())
            out += s[++i];
        else if (s[i] != '&')
            out += s[i];
    }
    return out;
}

inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
