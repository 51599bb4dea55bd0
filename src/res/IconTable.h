#pragma once
#include "platform/Resources.h"

// Icon 128, the program icon.
extern const IconResource kMainIcon;
