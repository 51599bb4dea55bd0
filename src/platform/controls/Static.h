#pragma once
#include "platform/Wnd.h"

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
};
