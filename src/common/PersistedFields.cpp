#include "common/PersistedFields.h"

#include "settings/Ini.h"

namespace {
constexpr int kTypeInt32 = 4;
constexpr int kTypeText = 0;
} // namespace

void LoadPersistedFields(const char* path, const char* section, const PersistedField* fields,
                         int count) {
    for (int i = 0; i < count; ++i) {
        const PersistedField& f = fields[i];
        if (f.number != nullptr) {
            IniReadValue(path, section, f.key, f.number, kTypeInt32);
        } else if (f.text != nullptr) {
            // Read in place, with room for a whole line: a missing key leaves the old text.
            char* buf = f.text->GetBuffer(static_cast<int>(kIniLineSize));
            IniReadValue(path, section, f.key, buf, kTypeText, kIniLineSize);
            f.text->ReleaseBuffer();
        }
    }
}

void SavePersistedFields(const char* path, const char* section, const PersistedField* fields,
                         int count) {
    CString value;
    for (int i = 0; i < count; ++i) {
        const PersistedField& f = fields[i];
        if (f.number != nullptr)
            value.Format("%d", *f.number);
        else if (f.text != nullptr)
            value.Format("\"%s\"", static_cast<LPCTSTR>(*f.text));
        else
            continue;
        IniWriteValue(path, section, f.key, value);
    }
}
