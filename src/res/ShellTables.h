#pragma once
// The resources of the main frame: menu 128, accelerator table 128 and tool bar 128.
#include "platform/core/Resources.h"

extern const MenuResource kMainMenu;
extern const AcceleratorResource kMainAccelerators;
extern const ToolBarResource kMainToolBar;
