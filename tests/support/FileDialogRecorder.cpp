/*
 * The handler keeps this object's address, so the destructor swaps in an empty one before the
 * recorded members go away.
 */
#include "FileDialogRecorder.h"

#include "platform/desktop/FileDialog.h"

FileDialogRecorder::FileDialogRecorder() {
    SetFileDialogHandler([this](CString& fileName, BOOL open) {
        m_prompts.push_back({fileName.Str(), open != FALSE});
        if (m_answer.empty())
            return FALSE;
        fileName = m_answer.c_str();
        return TRUE;
    });
}

FileDialogRecorder::~FileDialogRecorder() {
    SetFileDialogHandler({});
}
