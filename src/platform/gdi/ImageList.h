#pragma once
// CImageList: images for the items of a control. Differs from the Windows class library: it holds
// no images, since nothing in this program fills one or gives one to a control.
#include "platform/core/Object.h"

class CImageList : public CObject {
public:
};
