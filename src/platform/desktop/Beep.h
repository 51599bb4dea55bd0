#pragma once
// MessageBeep: the system's alert sound. A test installs a recorder in place of the sound.
#include <functional>

#include "platform/core/WinTypes.h"

inline constexpr UINT MB_SIMPLEBEEP = 0xFFFFFFFF;

// Differs from Windows: every kind of beep is the desktop's one alert sound.
BOOL MessageBeep(UINT uType);

// Replaces the sound: gets the kind of beep. An empty function puts the sound back.
using MessageBeepHandler = std::function<void(UINT uType)>;
void SetMessageBeepHandler(MessageBeepHandler handler);
