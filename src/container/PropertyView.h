#pragma once
// The tabbed view that hosts the pages. Pages need only this of it: the view passes the
// modified flag on to its document.
#include "platform/WinTypes.h"

class CPropertyView {
public:
    virtual ~CPropertyView() = default;
    virtual void SetModified(BOOL bModified) = 0;
};
