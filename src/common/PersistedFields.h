#pragma once
// The fields a page keeps in the settings file: numbers and flags as 32-bit integers, texts as
// text, one key per field, read and written one call at a time in table order.
#include <string>

#include "platform/core/String.h"

// A text that the file held in bytes that are not UTF-8 (written on a system whose code page is
// GBK): the bytes, and the text they are shown as. While the text is unchanged, it is saved as
// those bytes again.
struct PersistedTextSource {
    std::string fileBytes; // empty when the text was UTF-8 or is not from the file
    CString shown;
};

struct PersistedField {
    const char* key;
    int* number;                           // a number or flag field, or nullptr
    CString* text;                         // a text field, or nullptr
    PersistedTextSource* source = nullptr; // for a text field, where its file bytes are kept
};

// The settings file of the program, in the working directory.
inline constexpr const char* kConfigFile = "config.ini";

// A missing key or file leaves the field as it is. A text that is not valid UTF-8 is shown decoded
// as GB 18030. A flag (a key starting "m_b") other than 0 or
// 1 is loaded as what its check box shows: 0.
void LoadPersistedFields(const char* path, const char* section, const PersistedField* fields,
                         int count);
// Numbers go as "%d". Texts go plainly, or in double quotes where the plain text would not read
// back as itself (a ";", blanks at either end, a leading quote), so that a text comes back as
// typed, or as its longest prefix that fits one line of the file.
void SavePersistedFields(const char* path, const char* section, const PersistedField* fields,
                         int count);
