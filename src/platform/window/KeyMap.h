#pragma once
// Platform-internal: Qt key codes to virtual keys and back.
#include "platform/core/WinTypes.h"

UINT VirtualKeyFromQt(int qtKey);
int QtKeyFromVirtualKey(UINT vk);
