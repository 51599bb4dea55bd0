#pragma once
#include "platform/core/Resources.h"

// Icon 128, the program icon.
extern const IconResource kMainIcon;
