#include "common/PersistedFields.h"

#include <cstring>

#include "settings/Ini.h"
#include "text/Gb18030.h"

namespace {
// Keys carry the field's type letter: "m_b" names a flag, bound to a check box.
bool IsFlag(const char* key) {
    return std::strncmp(key, "m_b", 3) == 0;
}

// A check box shows 1 as ticked and every other value as not ticked; a flag is loaded as what its
// box will show, so that what is on screen, what runs and what is saved agree.
int FlagAsShown(int value) {
    return value == 1 ? 1 : 0;
}
// A text read from the file that is not UTF-8 is taken for GBK text and shown decoded; its bytes
// are kept to be saved again.
void ShowAsUtf8(CString& text, PersistedTextSource& source) {
    const char* bytes = text;
    const std::size_t length = std::strlen(bytes);
    source = PersistedTextSource{};
    if (IsValidUtf8(bytes, length))
        return;
    source.fileBytes.assign(bytes, length);
    text = Gb18030ToUtf8(bytes, length).c_str();
    source.shown = text;
}

// The bytes to save for a text: the file's own while the text is as they were shown.
const char* BytesToSave(const CString& text, const PersistedTextSource* source) {
    if (source != nullptr && !source->fileBytes.empty() && text == source->shown)
        return source->fileBytes.c_str();
    return text;
}

} // namespace

void LoadPersistedFields(const char* path, const char* section, const PersistedField* fields,
                         int count) {
    for (int i = 0; i < count; ++i) {
        const PersistedField& f = fields[i];
        if (f.number != nullptr) {
            IniReadValue(path, section, f.key, f.number, kIniLong);
            if (IsFlag(f.key))
                *f.number = FlagAsShown(*f.number);
        } else if (f.text != nullptr) {
            // Read in place, with room for a whole line: a missing key leaves the old text.
            char* buf = f.text->GetBuffer(static_cast<int>(kIniLineSize));
            const int found = IniReadValue(path, section, f.key, buf, kIniText, kIniLineSize);
            f.text->ReleaseBuffer();
            if (found > 0 && f.source != nullptr)
                ShowAsUtf8(*f.text, *f.source);
        }
    }
}

void SavePersistedFields(const char* path, const char* section, const PersistedField* fields,
                         int count) {
    CString value;
    for (int i = 0; i < count; ++i) {
        const PersistedField& f = fields[i];
        if (f.number != nullptr) {
            value.Format("%d", *f.number);
            IniWriteValue(path, section, f.key, value);
        } else if (f.text != nullptr) {
            IniWriteText(path, section, f.key, BytesToSave(*f.text, f.source));
        }
    }
}
