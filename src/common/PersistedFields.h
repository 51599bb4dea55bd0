#pragma once
// The fields a page keeps in the settings file: numbers and flags as 32-bit integers, texts as
// text, one key per field, read and written one call at a time in table order.
#include "platform/core/String.h"

struct PersistedField {
    const char* key;
    int* number;   // a number or flag field, or nullptr
    CString* text; // a text field, or nullptr
};

// The settings file of the program, in the working directory.
inline constexpr const char* kConfigFile = "config.ini";

// A missing key or file leaves the field as it is.
void LoadPersistedFields(const char* path, const char* section, const PersistedField* fields,
                         int count);
// Numbers go as "%d". Texts go in double quotes, which the reader takes off again, so that a
// text comes back exactly as typed: with its ";", its blanks at either end, its leading quote.
void SavePersistedFields(const char* path, const char* section, const PersistedField* fields,
                         int count);
