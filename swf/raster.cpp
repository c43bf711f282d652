// Scanline rasterizer: paths are flattened to line edges, each edge adds
// its exact signed area to a row of cells (a cell holds the change of
// coverage from the pixel to its left), and a prefix sum along the row
// turns the cells into coverage. Only the path's bounding box, clipped to
// the canvas, is visited, a band of rows at a time so the cells stay in
// the cache.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster.h"
#include "raster_internal.h"

namespace swf {

Matrix Matrix::operator*(const Matrix& n) const {
    return {a * n.a + c * n.b, b * n.a + d * n.b,
            a * n.c + c * n.d, b * n.c + d * n.d,
            a * n.tx + c * n.ty + tx, b * n.tx + d * n.ty + ty};
}

bool Matrix::invert(Matrix* out) const {
    double det = double(a) * d - double(b) * c;
    if (det == 0 || !std::isfinite(det)) return false;
    double id = 1 / det;
    Matrix m{float(d * id), float(-b * id), float(-c * id), float(a * id),
             float((double(c) * ty - double(d) * tx) * id),
             float((double(b) * tx - double(a) * ty) * id)};
    for (float v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
        if (!std::isfinite(v)) return false;
    *out = m;
    return true;
}

ColorTransform ColorTransform::operator*(const ColorTransform& in) const {
    ColorTransform r;
    for (int i = 0; i < 4; ++i) {
        r.mul[i] = mul[i] * in.mul[i];
        r.add[i] = in.add[i] * mul[i] + add[i];
    }
    return r;
}

Rgba ColorTransform::apply(Rgba c) const {
    auto ch = [&](uint8_t v, int i) {
        float f = v * mul[i] + add[i];
        return uint8_t(f <= 0 ? 0 : f >= 255 ? 255 : int(f + 0.5f));
    };
    return {ch(c.r, 0), ch(c.g, 1), ch(c.b, 2), ch(c.a, 3)};
}

bool ColorTransform::is_identity() const {
    for (int i = 0; i < 4; ++i)
        if (mul[i] != 1 || add[i] != 0) return false;
    return true;
}

void Path::move_to(float x, float y) {
    verbs.push_back(Move);
    pts.insert(pts.end(), {x, y});
}

void Path::line_to(float x, float y) {
    verbs.push_back(Line);
    pts.insert(pts.end(), {x, y});
}

void Path::quad_to(float cx, float cy, float x, float y) {
    verbs.push_back(Quad);
    pts.insert(pts.end(), {cx, cy, x, y});
}

void Path::append(const Path& other, const Matrix& m) {
    verbs.insert(verbs.end(), other.verbs.begin(), other.verbs.end());
    size_t base = pts.size();
    pts.resize(base + other.pts.size());
    for (size_t i = 0; i + 1 < other.pts.size(); i += 2)
        m.apply(other.pts[i], other.pts[i + 1], &pts[base + i], &pts[base + i + 1]);
}

namespace {

constexpr int kBand = 16;            // rows accumulated at a time
constexpr float kFlatness = 0.1f;    // max distance of a curve from its chord, px
constexpr float kCoordLimit = 1e6f;  // coordinates beyond this are clamped

struct Edge {
    float x0, y0, x1, y1;  // y0 < y1
    float dir;             // +1 downwards, -1 upwards as drawn
};

struct Rect {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

float clampf(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// Adds one edge's signed area, clipped to rows top..top+rows-1, to the
// cells of a band. Cell x covers pixel x; x is relative to the band's
// left and lies in 0..w.
void accumulate(const Edge& e, float xoff, int top, int rows, float w, float* cells,
                int stride, int* rmin, int* rmax) {
    float y0 = std::max(e.y0, float(top)), y1 = std::min(e.y1, float(top + rows));
    if (y0 >= y1) return;
    float dxdy = (e.x1 - e.x0) / (e.y1 - e.y0);
    float x = e.x0 - xoff + (y0 - e.y0) * dxdy;
    for (int yi = int(y0), yend = int(std::ceil(y1)); yi < yend; ++yi) {
        float dy = std::min(float(yi + 1), y1) - std::max(float(yi), y0);
        float xnext = x + dxdy * dy;
        float d = dy * e.dir;
        float xa = clampf(std::min(x, xnext), 0, w), xb = clampf(std::max(x, xnext), 0, w);
        x = xnext;
        int r = yi - top;
        float* row = cells + r * stride;
        float fa = std::floor(xa);
        int ia = int(fa), ib = int(std::ceil(xb));
        if (ib <= ia + 1) {
            // Within one pixel: the part right of the edge's mean x.
            float xmf = 0.5f * (xa + xb) - fa;
            row[ia] += d - d * xmf;
            row[ia + 1] += d * xmf;
            ib = ia + 1;
        } else {
            // Across pixels: a triangle in the first, a trapezoid ramp in
            // between, the rest in the last.
            float s = 1 / (xb - xa);
            float xaf = xa - fa;
            float a0 = 0.5f * s * (1 - xaf) * (1 - xaf);
            float xbf = xb - float(ib) + 1;
            float am = 0.5f * s * xbf * xbf;
            row[ia] += d * a0;
            if (ib == ia + 2) {
                row[ia + 1] += d * (1 - a0 - am);
            } else {
                float a1 = s * (1.5f - xaf);
                row[ia + 1] += d * (a1 - a0);
                for (int k = ia + 2; k < ib - 1; ++k) row[k] += d * s;
                float a2 = a1 + float(ib - ia - 3) * s;
                row[ib - 1] += d * (1 - a2 - am);
            }
            row[ib] += d * am;
        }
        rmin[r] = std::min(rmin[r], ia);
        rmax[r] = std::max(rmax[r], ib + 1);
    }
}

// Without anti-aliasing: the edge's crossing of each pixel-centre line
// counts for the pixels whose centres lie on or right of it.
void accumulate_aliased(const Edge& e, float xoff, int top, int rows, float w,
                        float* cells, int stride, int* rmin, int* rmax) {
    float y0 = std::max(e.y0, float(top)), y1 = std::min(e.y1, float(top + rows));
    if (y0 >= y1) return;
    float dxdy = (e.x1 - e.x0) / (e.y1 - e.y0);
    for (int y = int(std::ceil(y0 - 0.5f)), yend = int(std::ceil(y1 - 0.5f)); y < yend; ++y) {
        float x = e.x0 - xoff + (float(y) + 0.5f - e.y0) * dxdy;
        int i = int(std::ceil(clampf(x, 0, w) - 0.5f));
        int r = y - top;
        cells[r * stride + i] += e.dir;
        rmin[r] = std::min(rmin[r], i);
        rmax[r] = std::max(rmax[r], i + 1);
    }
}

void coverage_even_odd(float* cells, uint8_t* cov, int n) {
    float acc = 0;
    for (int i = 0; i < n; ++i) {
        acc += cells[i];
        cells[i] = 0;
        float v = std::fabs(acc);
        v -= 2 * std::floor(v * 0.5f);
        if (v > 1) v = 2 - v;
        cov[i] = uint8_t(v * 255 + 0.5f);
    }
}

inline uint8_t mul255(unsigned a, unsigned b) {
    unsigned t = a * b + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

inline bool has_zero_byte(uint32_t v) { return ((v - 0x01010101u) & ~v & 0x80808080u) != 0; }

}  // namespace

struct Mask {
    std::vector<uint8_t> cov;  // canvas-sized; only `box` is meaningful
    Rect box{0, 0, 0, 0};
};

struct Canvas::Impl {
    std::vector<Edge> edges, active;
    std::vector<float> cells;
    std::vector<uint8_t> cov;
    std::vector<Pixel> span;
    int rmin[kBand], rmax[kBand];
    std::vector<Mask> masks;  // levels 0..depth-1 in use; kept for reuse
    int depth = 0;
    bool building = false;  // the top mask is being drawn

    Rect clip;
    float minx, miny, maxx, maxy;

    void add_line(float x0, float y0, float x1, float y1);
    void flatten(const Path& path);
};

// Keeps the part of a line that can touch the clip rectangle; the parts
// left or right of it become vertical lines on its border, which cover the
// same pixels inside.
void Canvas::Impl::add_line(float x0, float y0, float x1, float y1) {
    if (y0 == y1) return;
    if (std::max(y0, y1) <= float(clip.y0) || std::min(y0, y1) >= float(clip.y1)) return;
    float cx0 = float(clip.x0), cx1 = float(clip.x1);
    float ts[4] = {0, 0, 0, 1};  // split points along the line, 0..1
    int nt = 1;
    for (float cx : {cx0, cx1}) {
        if ((x0 < cx) != (x1 < cx) && x0 != x1) ts[nt++] = (cx - x0) / (x1 - x0);
    }
    if (nt == 3 && ts[2] < ts[1]) std::swap(ts[1], ts[2]);
    ts[nt] = 1;
    for (int i = 0; i < nt; ++i) {
        float ya = y0 + (y1 - y0) * ts[i], yb = i + 1 == nt ? y1 : y0 + (y1 - y0) * ts[i + 1];
        float xa = clampf(x0 + (x1 - x0) * ts[i], cx0, cx1);
        float xb = clampf(i + 1 == nt ? x1 : x0 + (x1 - x0) * ts[i + 1], cx0, cx1);
        // Slivers this thin cover nothing visible and would make dx/dy huge.
        if (std::fabs(yb - ya) < 1e-5f) continue;
        Edge e = ya < yb ? Edge{xa, ya, xb, yb, 1.f} : Edge{xb, yb, xa, ya, -1.f};
        edges.push_back(e);
        minx = std::min(minx, std::min(xa, xb));
        maxx = std::max(maxx, std::max(xa, xb));
        miny = std::min(miny, e.y0);
        maxy = std::max(maxy, e.y1);
    }
}

// Curves become chords no farther than kFlatness from the curve; every
// contour is closed.
void Canvas::Impl::flatten(const Path& path) {
    const float* p = path.pts.data();
    size_t np = path.pts.size() / 2, ip = 0;
    float sx = 0, sy = 0, cx = 0, cy = 0;
    auto pt = [&](float* x, float* y) {
        *x = clampf(p[2 * ip], -kCoordLimit, kCoordLimit);
        *y = clampf(p[2 * ip + 1], -kCoordLimit, kCoordLimit);
        ++ip;
    };
    for (Path::Verb v : path.verbs) {
        if (ip + (v == Path::Quad ? 2 : 1) > np) break;
        if (v == Path::Move) {
            add_line(cx, cy, sx, sy);
            pt(&sx, &sy);
            cx = sx, cy = sy;
        } else if (v == Path::Line) {
            float x, y;
            pt(&x, &y);
            add_line(cx, cy, x, y);
            cx = x, cy = y;
        } else {
            float qx, qy, x, y;
            pt(&qx, &qy);
            pt(&x, &y);
            float ddx = cx - 2 * qx + x, ddy = cy - 2 * qy + y;
            float dd = std::sqrt(ddx * ddx + ddy * ddy);
            int n = std::min(256, std::max(1, int(std::ceil(std::sqrt(dd / (4 * kFlatness))))));
            float px = cx, py = cy;
            for (int i = 1; i <= n; ++i) {
                float t = float(i) / float(n), u = 1 - t;
                float nx = i == n ? x : u * u * cx + 2 * u * t * qx + t * t * x;
                float ny = i == n ? y : u * u * cy + 2 * u * t * qy + t * t * y;
                add_line(px, py, nx, ny);
                px = nx, py = ny;
            }
            cx = x, cy = y;
        }
    }
    add_line(cx, cy, sx, sy);
}

Canvas::Canvas(Pixel* pixels, int width, int height, int stride_pixels)
    : px_(pixels), width_(std::max(0, width)), height_(std::max(0, height)),
      stride_(stride_pixels), impl_(new Impl) {}

Canvas::~Canvas() { delete impl_; }

void Canvas::clear(Pixel p) {
    for (int y = 0; y < height_; ++y) std::fill_n(px_ + size_t(y) * stride_, width_, p);
}

void Canvas::fill_path(const Path& path, FillRule rule, const Paint& paint) {
    Impl& m = *impl_;
    const Mask* mask = nullptr;
    Mask* target = nullptr;
    m.clip = {0, 0, width_, height_};
    if (m.building) {
        target = &m.masks[m.depth - 1];
    } else if (m.depth > 0) {
        mask = &m.masks[m.depth - 1];
        m.clip = mask->box;
        if (m.clip.empty()) return;
    }
    raster::PaintState ps;
    if (!target && !raster::prepare_paint(paint, &ps)) return;

    m.edges.clear();
    m.minx = m.miny = 1e30f;
    m.maxx = m.maxy = -1e30f;
    m.flatten(path);
    if (m.edges.empty()) return;

    Rect box{int(std::floor(m.minx)), std::max(m.clip.y0, int(std::floor(m.miny))),
             int(std::ceil(m.maxx)), std::min(m.clip.y1, int(std::ceil(m.maxy)))};
    if (box.empty()) return;
    const int w = box.x1 - box.x0;
    const int stride = (w + 2 + 3) & ~3;
    if (m.cells.size() < size_t(stride) * kBand) m.cells.assign(size_t(stride) * kBand, 0.f);
    if (m.cov.size() < size_t(stride)) m.cov.resize(stride);
    if (m.span.size() < size_t(w)) m.span.resize(w);
    if (target) {
        Rect& t = target->box;
        t = t.empty() ? box : Rect{std::min(t.x0, box.x0), std::min(t.y0, box.y0),
                                   std::max(t.x1, box.x1), std::max(t.y1, box.y1)};
    }

    std::sort(m.edges.begin(), m.edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    m.active.clear();
    const raster::Kernels& k = raster::kernels();
    raster::SpanFn gen = nullptr;
    if (ps.kind == Paint::GradientPaint)
        gen = ps.gradient == Gradient::Linear ? k.linear : ps.gradient == Gradient::Radial ? k.radial : k.focal;
    else if (ps.kind == Paint::BitmapPaint)
        gen = ps.smooth ? k.bitmap_bilinear : k.bitmap_nearest;
    auto accumulate_fn = antialias_ ? accumulate : accumulate_aliased;
    auto coverage_fn = rule == FillRule::NonZero ? k.coverage : coverage_even_odd;
    float* cells = m.cells.data();
    uint8_t* cov = m.cov.data();
    Pixel* span = m.span.data();
    size_t next = 0;

    for (int top = box.y0; top < box.y1; top += kBand) {
        int rows = std::min(kBand, box.y1 - top);
        while (next < m.edges.size() && m.edges[next].y0 < float(top + rows)) m.active.push_back(m.edges[next++]);
        std::fill_n(m.rmin, rows, stride);
        std::fill_n(m.rmax, rows, 0);
        for (const Edge& e : m.active)
            accumulate_fn(e, float(box.x0), top, rows, float(w), cells, stride, m.rmin, m.rmax);
        m.active.erase(std::remove_if(m.active.begin(), m.active.end(),
                                      [&](const Edge& e) { return e.y1 <= float(top + rows); }),
                       m.active.end());

        for (int r = 0; r < rows; ++r) {
            if (m.rmin[r] >= m.rmax[r]) continue;
            int y = top + r;
            int a = m.rmin[r] & ~3, b = (m.rmax[r] + 3) & ~3;
            coverage_fn(cells + r * stride + a, cov + a, b - a);
            b = std::min(b, w);
            if (mask) {
                const uint8_t* mr = mask->cov.data() + size_t(y) * width_ + box.x0;
                for (int i = a; i < b; ++i) cov[i] = mul255(cov[i], mr[i]);
            }
            if (target) {
                uint8_t* mr = target->cov.data() + size_t(y) * width_ + box.x0;
                for (int i = a; i < b; ++i) mr[i] = uint8_t(mr[i] + cov[i] - mul255(mr[i], cov[i]));
                continue;
            }
            Pixel* dst = px_ + size_t(y) * stride_ + box.x0;
            // Runs of non-zero coverage, skipping empty stretches four at a time.
            int i = a;
            while (i < b) {
                uint32_t v;
                while (i + 4 <= b && (std::memcpy(&v, cov + i, 4), v == 0)) i += 4;
                while (i < b && cov[i] == 0) ++i;
                int s = i;
                while (i + 4 <= b && (std::memcpy(&v, cov + i, 4), !has_zero_byte(v))) i += 4;
                while (i < b && cov[i] != 0) ++i;
                if (i == s) break;
                if (!gen) {
                    k.blend_solid(dst + s, ps.solid, cov + s, i - s);
                } else {
                    gen(ps, box.x0 + s, y, i - s, span);
                    if (!ps.cxform_identity) raster::apply_cxform(ps.cxform, span, i - s);
                    k.blend(dst + s, span, cov + s, i - s);
                }
            }
        }
    }
}

void Canvas::begin_mask() {
    Impl& m = *impl_;
    if (size_t(m.depth) == m.masks.size()) m.masks.emplace_back();
    Mask& mk = m.masks[m.depth++];
    mk.cov.assign(size_t(width_) * height_, 0);
    mk.box = {0, 0, 0, 0};
    m.building = true;
}

// The finished mask is intersected with the one below, so the top of the
// stack is always the whole clip.
void Canvas::end_mask() {
    Impl& m = *impl_;
    if (!m.building) return;
    m.building = false;
    if (m.depth < 2) return;
    Mask& top = m.masks[m.depth - 1];
    const Mask& below = m.masks[m.depth - 2];
    for (int y = top.box.y0; y < top.box.y1; ++y) {
        size_t o = size_t(y) * width_;
        for (int x = top.box.x0; x < top.box.x1; ++x) top.cov[o + x] = mul255(top.cov[o + x], below.cov[o + x]);
    }
    const Rect& b = below.box;
    top.box = {std::max(top.box.x0, b.x0), std::max(top.box.y0, b.y0),
               std::min(top.box.x1, b.x1), std::min(top.box.y1, b.y1)};
}

void Canvas::pop_mask() {
    Impl& m = *impl_;
    if (m.depth == 0) return;
    --m.depth;
    m.building = false;
}

}  // namespace swf
