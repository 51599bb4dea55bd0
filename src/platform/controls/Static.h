/*
 * Adds no state or message handling to CWnd, only its dynamic type declaration.
 */
#pragma once
#include "platform/window/Wnd.h"

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
};
