#pragma once
// CClientDC: the device context of a window's client area, for use outside painting.
#include "platform/window/DC.h"

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd) : CDC(pWnd) {}
};
