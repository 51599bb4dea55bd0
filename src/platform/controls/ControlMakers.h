#pragma once
// Platform-internal: the makers of each standard control's behaviour, which CreateControlImpl
// (Controls.cpp) chooses between by window class and style.
#include <memory>

#include "platform/window/ControlImpl.h"

// The standard controls' maker: the one the windows' maker is set to (window/ControlImpl.h), and
// what a dialog makes the controls of its template with.
std::unique_ptr<CControlImpl> CreateControlImpl(LPCTSTR className, DWORD style, DWORD exStyle,
                                                LPCTSTR text, QWidget* parent);

std::unique_ptr<CControlImpl> CreateButtonImpl(DWORD style, QWidget* parent);
std::unique_ptr<CControlImpl> CreateLineEditImpl(DWORD style, QWidget* parent);
std::unique_ptr<CControlImpl> CreateMultiLineEditImpl(DWORD style, QWidget* parent);
std::unique_ptr<CControlImpl> CreateStaticImpl(DWORD style, QWidget* parent);
std::unique_ptr<CControlImpl> CreateListBoxImpl(DWORD style, QWidget* parent);
