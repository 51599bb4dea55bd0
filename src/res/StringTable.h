#pragma once
#include "platform/Resources.h"

extern const StringResource kStringTable[];
extern const int kStringTableSize;
