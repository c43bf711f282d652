/*
 * Tests a point against a shape by reducing its paths to straight lines. shape_contains goes
 * through the layers, trying fills before strokes, and stops at the first hit. Both tests draw
 * their lines from for_each_line: fills sum signed crossings to the right of the point, strokes
 * measure the distance to each line. Nothing is kept between calls.
 */
#include "swf/display/hit_test.h"

#include <algorithm>
#include <cmath>

namespace swf {
namespace {

constexpr int kCurveSteps = 8;

// Calls f(x0, y0, x1, y1) for every line of the path, curves flattened;
// fills close their contours, outlines do not.
template <typename F>
void for_each_line(const Path& path, bool close, F f) {
    float sx = 0, sy = 0, cx = 0, cy = 0;
    size_t p = 0;
    bool open = false;
    for (Path::Verb v : path.verbs) {
        if (v == Path::Move) {
            if (open && close) f(cx, cy, sx, sy);
            sx = cx = path.pts[p];
            sy = cy = path.pts[p + 1];
            p += 2;
            open = true;
        } else if (v == Path::Line) {
            f(cx, cy, path.pts[p], path.pts[p + 1]);
            cx = path.pts[p];
            cy = path.pts[p + 1];
            p += 2;
        } else {
            float qx = path.pts[p], qy = path.pts[p + 1], ex = path.pts[p + 2], ey = path.pts[p + 3];
            float px = cx, py = cy;
            // Every step is computed from the curve's start, so cx and cy must not move until the
            // loop ends; px and py trail behind. The last step has t = 1 and lands on the end
            // point.
            for (int i = 1; i <= kCurveSteps; ++i) {
                float t = float(i) / kCurveSteps, u = 1 - t;
                float nx = u * u * cx + 2 * u * t * qx + t * t * ex;
                float ny = u * u * cy + 2 * u * t * qy + t * t * ey;
                f(px, py, nx, ny);
                px = nx;
                py = ny;
            }
            cx = ex;
            cy = ey;
            p += 4;
        }
    }
    if (open && close) f(cx, cy, sx, sy);
}

float segment_distance(float x0, float y0, float x1, float y1, float x, float y) {
    float dx = x1 - x0, dy = y1 - y0;
    float len2 = dx * dx + dy * dy;
    // A zero-length line is measured as a point, which avoids dividing by zero.
    float t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f) : 0;
    return std::hypot(x0 + t * dx - x, y0 + t * dy - y);
}

}  // namespace

bool fill_contains(const Path& path, bool nonzero, float x, float y) {
    int w = 0;
    for_each_line(path, true, [&](float x0, float y0, float x1, float y1) {
        // An end exactly at y counts with the smaller values, so a shared corner counts once: at y
        // = 5, a line from 0 to 5 is skipped and one from 5 to 10 crosses. Level lines are skipped
        // too, keeping the division below valid.
        if ((y0 <= y) == (y1 <= y)) return;
        float at = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
        if (at > x) w += y1 > y0 ? 1 : -1;
    });
    // Two nested contours wound the same way give w = 2: covered by non-zero, a hole by even-odd.
    return nonzero ? w != 0 : w % 2 != 0;
}

bool path_near(const Path& path, float reach, float x, float y) {
    bool hit = false;
    // The segments that pass near the point: a cheap box test first.
    for_each_line(path, false, [&](float x0, float y0, float x1, float y1) {
        if (hit || x < std::min(x0, x1) - reach || x > std::max(x0, x1) + reach || y < std::min(y0, y1) - reach ||
            y > std::max(y0, y1) + reach)
            return;
        hit = segment_distance(x0, y0, x1, y1, x, y) <= reach;
    });
    return hit;
}

bool shape_contains(const ShapeGeometry& g, const std::vector<StyleTable>* tables, const StyleTable* single,
                    float x, float y) {
    for (const ShapeLayer& layer : g.layers) {
        for (const StyledPath& f : layer.fills)
            if (fill_contains(f.path, g.nonzero, x, y)) return true;
        const StyleTable* t = single;
        if (!t && tables && size_t(layer.table) < tables->size()) t = &(*tables)[size_t(layer.table)];
        for (const StyledPath& s : layer.strokes) {
            // Styles count from 1; a 0 wraps to a huge index, fails the check and gets width 0, so
            // a reach of 10.
            float width = t && size_t(s.style) - 1 < t->lines.size() ? t->lines[size_t(s.style) - 1].width : 0;
            if (path_near(s.path, std::max(width, 20.0f) / 2, x, y)) return true;
        }
    }
    return false;
}

}  // namespace swf
