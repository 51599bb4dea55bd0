#pragma once
// The framework's file-name prompt for opening and saving documents. A test installs a
// handler in place of the real dialog.
#include <functional>

#include "platform/core/String.h"

// fileName comes in as the suggested name and goes out as the chosen one; FALSE: cancelled.
BOOL AfxPromptFileName(CString& fileName, BOOL bOpenFileDialog);

// An empty function puts the real dialog back.
using FileDialogHandler = std::function<BOOL(CString& fileName, BOOL bOpenFileDialog)>;
void SetFileDialogHandler(FileDialogHandler handler);
