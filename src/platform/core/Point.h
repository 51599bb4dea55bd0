/*
 * Represents a point as a plain struct, plus a class that adds construction, comparison and
 * componentwise arithmetic but no data.
 */
#pragma once
#include "platform/core/WinTypes.h"

struct POINT {
    LONG x;
    LONG y;
};

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    CPoint operator+(const CPoint& o) const { return CPoint(x + o.x, y + o.y); }
    CPoint operator-(const CPoint& o) const { return CPoint(x - o.x, y - o.y); }
};
