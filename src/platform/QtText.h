#pragma once
// Platform-internal: conversions between the program's byte strings (UTF-8) and Qt's strings.
// Bytes that do not decode become the replacement character.
#include <QString>

#include "platform/String.h"

inline QString ToQ(LPCTSTR s) {
    return QString::fromUtf8(s ? s : "");
}
inline QString ToQ(const CString& s) {
    return QString::fromUtf8(s.Str().data(), s.GetLength());
}
inline CString FromQ(const QString& s) {
    return CString(s.toUtf8().toStdString());
}
