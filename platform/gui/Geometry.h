#pragma once
// Plain value types of the editor toolkit: points, rectangles, colours.
#include <cstdint>

namespace VSTGUI {

struct CPoint {
    int32_t h = 0; // x
    int32_t v = 0; // y
    CPoint() = default;
    CPoint(int32_t x, int32_t y) : h(x), v(y) {}
    CPoint& offset(int32_t dx, int32_t dy) { h += dx; v += dy; return *this; }
    bool operator==(const CPoint& o) const { return h == o.h && v == o.v; }
};

// Right and bottom are exclusive.
struct CRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    CRect() = default;
    CRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    CRect& offset(int32_t dx, int32_t dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
    CRect& moveTo(int32_t x, int32_t y) { return offset(x - left, y - top); }
    // Inclusive of left/top, exclusive of right/bottom, as the toolkit's pointInside.
    bool pointInside(const CPoint& p) const { return p.h >= left && p.h < right && p.v >= top && p.v < bottom; }
    CRect intersection(const CRect& o) const;
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

inline CRect CRect::intersection(const CRect& o) const {
    CRect r(left > o.left ? left : o.left, top > o.top ? top : o.top,
            right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom);
    if (r.isEmpty()) r = CRect();
    return r;
}

// Drawing ignores alpha.
struct CColor {
    uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const CColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const CColor& o) const { return !(*this == o); }
};

constexpr CColor kBlackCColor{0, 0, 0, 255};
constexpr CColor kWhiteCColor{255, 255, 255, 255};

} // namespace VSTGUI
