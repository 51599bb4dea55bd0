/*
 * Holds an extent as cx and cy, zero by default and comparable by value.
 */
#pragma once
#include "platform/core/WinTypes.h"

struct SIZE {
    LONG cx;
    LONG cy;
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
    bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};
