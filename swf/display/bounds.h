// Bounding boxes of what is on stage, in whatever space a matrix maps to.
#pragma once
#include <algorithm>

#include "swf/format/reader.h"
#include "swf/render/raster.h"

namespace swf {

struct Bounds {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    bool empty() const { return !(x0 < x1 && y0 < y1); }
    void add(float x, float y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void unite(const Bounds& b) {
        if (b.empty()) return;
        add(b.x0, b.y0);
        add(b.x1, b.y1);
    }
    // Something whose extent is not known: larger than any canvas.
    static Bounds everything() { return {-1e9f, -1e9f, 1e9f, 1e9f}; }
};

// The box around a rectangle (twips) mapped by m.
Bounds rect_bounds(const Rect& r, const Matrix& m);
// The box around a path's points mapped by m.
Bounds path_bounds(const Path& p, const Matrix& m);

}  // namespace swf
