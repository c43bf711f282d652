// Scanline rasterizer: paths are flattened to line edges, each edge adds
// its exact signed area to a row of cells (a cell holds the change of
// coverage from the pixel to its left), and a prefix sum along the row
// turns the cells into coverage. Only the path's bounding box, clipped to
// the canvas, is visited, a band of rows at a time so the cells stay in
// the cache.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "swf/render/blend.h"
#include "swf/render/raster.h"
#include "swf/render/raster_internal.h"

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

Path Path::rect(float x0, float y0, float x1, float y1, const Matrix& m) {
    Path p, out;
    p.move_to(x0, y0);
    p.line_to(x1, y0);
    p.line_to(x1, y1);
    p.line_to(x0, y1);
    p.line_to(x0, y0);
    out.append(p, m);
    return out;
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
    int64_t area() const { return empty() ? 0 : int64_t(x1 - x0) * (y1 - y0); }
    bool contains(const Rect& r) const { return r.x0 >= x0 && r.x1 <= x1 && r.y0 >= y0 && r.y1 <= y1; }
};

float clampf(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// A band of rows being accumulated: the cells, and per row one bit for
// each block of four cells that an edge touched, so that the sweep along
// a row can pass over untouched blocks, whose coverage is constant.
struct Band {
    float* cells;
    uint64_t* bits;
    int stride, words;  // cells and 64-bit words per row
    void mark(int r, int a, int b) {  // cells a..b of row r
        uint64_t* row = bits + r * words;
        int ka = a >> 2, kb = b >> 2;
        if (ka >> 6 == kb >> 6) {  // blocks ka..kb in one word, as nearly always
            row[ka >> 6] |= ~uint64_t(0) >> (63 - (kb - ka)) << (ka & 63);
            return;
        }
        for (int k = ka; k <= kb; ++k) row[k >> 6] |= uint64_t(1) << (k & 63);
    }
};

// Adds one edge's signed area, clipped to rows top..top+rows-1, to the
// cells of a band. Cell x covers pixel x; x is relative to the band's
// left and lies in 0..w.
void accumulate(const Edge& e, float xoff, int top, int rows, float w, Band& band) {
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
        float* row = band.cells + r * band.stride;
        // xa and xb are not negative: truncating floors them.
        int ia = int(xa), ib = int(xb);
        float fa = float(ia);
        ib += float(ib) < xb;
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
        band.mark(r, ia, ib);
    }
}

// Without anti-aliasing: the edge's crossing of each pixel-centre line
// counts for the pixels whose centres lie on or right of it.
void accumulate_aliased(const Edge& e, float xoff, int top, int rows, float w, Band& band) {
    float y0 = std::max(e.y0, float(top)), y1 = std::min(e.y1, float(top + rows));
    if (y0 >= y1) return;
    float dxdy = (e.x1 - e.x0) / (e.y1 - e.y0);
    for (int y = int(std::ceil(y0 - 0.5f)), yend = int(std::ceil(y1 - 0.5f)); y < yend; ++y) {
        float x = e.x0 - xoff + (float(y) + 0.5f - e.y0) * dxdy;
        int i = int(std::ceil(clampf(x, 0, w) - 0.5f));
        int r = y - top;
        band.cells[r * band.stride + i] += e.dir;
        band.mark(r, i, i);
    }
}

// A path that is one axis-aligned rectangle (backgrounds, bitmaps): four
// corners, optionally closed back to the first.
bool as_rect(const Path& p, float* l, float* t, float* r, float* b) {
    size_t n = p.verbs.size();
    if (n < 4 || n > 5 || p.pts.size() < 2 * n || p.verbs[0] != Path::Move) return false;
    for (size_t i = 1; i < n; ++i)
        if (p.verbs[i] != Path::Line) return false;
    const float* q = p.pts.data();
    if (n == 5 && (q[8] != q[0] || q[9] != q[1])) return false;
    bool down_first = q[0] == q[2] && q[3] == q[5] && q[4] == q[6] && q[7] == q[1];
    bool across_first = q[1] == q[3] && q[2] == q[4] && q[5] == q[7] && q[6] == q[0];
    if (!down_first && !across_first) return false;
    *l = std::min(q[0], q[4]), *r = std::max(q[0], q[4]);
    *t = std::min(q[1], q[5]), *b = std::max(q[1], q[5]);
    return true;
}

// Share of pixel a..a+1 inside lo..hi; without anti-aliasing, whether its
// centre is (edges as in accumulate_aliased).
float overlap(float a, float lo, float hi, bool aa) {
    if (!aa) return a >= std::ceil(lo - 0.5f) && a < std::ceil(hi - 0.5f) ? 1.f : 0.f;
    return clampf(std::min(hi, a + 1) - std::max(lo, a), 0, 1);
}

// Asks for pixels a couple of rows before drawing them. A shape's rows lie
// a frame's width apart in memory, so each starts on lines not in the
// cache, and a solid colour drawn as they come waits for memory on every
// row. Gradients and bitmaps take long enough per pixel for the
// processor's own prefetching, and asking for more only crowds the cache.
void prefetch(const Pixel* p, int n) {
    for (int i = 0; i < n; i += 16) __builtin_prefetch(p + i, 1);
    __builtin_prefetch(p + n - 1, 1);
}

inline uint8_t mul255(unsigned a, unsigned b) {
    unsigned t = a * b + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

}  // namespace

Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

struct Mask {
    std::vector<uint8_t> cov;  // canvas-sized; only `box` is meaningful
    Rect box{0, 0, 0, 0};
    Rect dirty{0, 0, 0, 0};  // where cov may be non-zero, to clear on reuse
    // Where cov is known to be all 255 (a rectangle drawn into the mask,
    // like the stage): fills inside it need no masking.
    Rect solid{0, 0, 0, 0};
};

struct Canvas::Impl {
    std::vector<Edge> edges, active;
    std::vector<float> cells;
    std::vector<uint64_t> bits;
    std::vector<uint8_t> cov, prof;
    std::vector<Pixel> span;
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

void Canvas::retarget(Pixel* pixels, int width, int height, int stride_pixels) {
    width = std::max(0, width);
    height = std::max(0, height);
    // Mask buffers are laid out for the old size and would be cleared wrongly.
    if (width != width_ || height != height_) impl_->masks.clear();
    px_ = pixels;
    width_ = width;
    height_ = height;
    stride_ = stride_pixels;
    impl_->depth = 0;
    impl_->building = false;
}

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
    if (mask && mask->solid.contains(box)) mask = nullptr;
    const int w = box.x1 - box.x0;
    const int stride = (w + 2 + 3) & ~3;  // cells w and w+1 take what lies right of the box
    const int words = (stride / 4 + 63) / 64;
    if (m.cells.size() < size_t(stride) * kBand) m.cells.assign(size_t(stride) * kBand, 0.f);
    if (m.bits.size() < size_t(words) * kBand) m.bits.assign(size_t(words) * kBand, 0);
    if (m.cov.size() < size_t(stride)) m.cov.resize(stride);
    if (m.span.size() < size_t(w)) m.span.resize(w);
    if (target) {
        target->box = unite(target->box, box);
        target->dirty = unite(target->dirty, box);
    }

    std::sort(m.edges.begin(), m.edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    m.active.clear();
    const raster::Kernels& k = raster::kernels();
    raster::GradientFn grad = nullptr;
    raster::SpanFn gen = nullptr;
    if (ps.kind == Paint::GradientPaint)
        grad = ps.gradient == Gradient::Linear ? k.linear : ps.gradient == Gradient::Radial ? k.radial : k.focal;
    else if (ps.kind == Paint::BitmapPaint)
        gen = ps.smooth ? k.bitmap_bilinear : k.bitmap_nearest;
    const bool solid = !grad && !gen;
    auto accumulate_fn = antialias_ ? accumulate : accumulate_aliased;
    const bool nz = rule == FillRule::NonZero;
    auto coverage_fn = nz ? k.coverage : k.coverage_even_odd;
    Band band{m.cells.data(), m.bits.data(), stride, words};
    // Fully covered runs need no coverage bytes: an opaque bitmap is
    // written straight into the pixels, a solid colour or a gradient filled
    // (or, when translucent, blended) directly, a mask being drawn set full.
    const bool direct = !mask && (!gen || ps.opaque);
    uint8_t* cov = m.cov.data();
    Pixel* span = m.span.data();

    // Draws pixels a..b-1 of row y (box-relative) with coverage cov[a..b-1].
    auto draw = [&](int y, int a, int b) {
        b = std::min(b, w);
        if (a >= b) return;
        if (mask) {
            const uint8_t* mr = mask->cov.data() + size_t(y) * width_ + box.x0;
            k.mask(cov + a, mr + a, b - a);
        }
        if (target) {
            uint8_t* mr = target->cov.data() + size_t(y) * width_ + box.x0;
            for (int i = a; i < b; ++i) mr[i] = uint8_t(mr[i] + cov[i] - mul255(mr[i], cov[i]));
            return;
        }
        Pixel* dst = px_ + size_t(y) * stride_ + box.x0;
        if (grad) {
            grad(ps, box.x0 + a, y, b - a, cov + a, dst + a);
        } else if (!gen) {
            k.blend_solid(dst + a, ps.solid, cov + a, b - a);
        } else {
            gen(ps, box.x0 + a, y, b - a, span);
            if (!ps.cxform_identity) raster::apply_cxform(ps.cxform, span, b - a);
            k.blend(dst + a, span, cov + a, b - a);
        }
    };
    // Draws pixels a..b-1 of row y, fully covered, when `direct`.
    auto draw_full = [&](int y, int a, int b) {
        b = std::min(b, w);
        if (a >= b) return;
        if (target) {
            std::memset(target->cov.data() + size_t(y) * width_ + box.x0 + a, 255, size_t(b - a));
            return;
        }
        Pixel* dst = px_ + size_t(y) * stride_ + box.x0 + a;
        if (grad) grad(ps, box.x0 + a, y, b - a, nullptr, dst);
        else if (gen) gen(ps, box.x0 + a, y, b - a, dst);
        else k.solid(dst, ps.solid, b - a);
    };

    float rl, rt, rr, rb;
    if (as_rect(path, &rl, &rt, &rr, &rb)) {
        // Coverage is a column profile times a row share. Only the columns
        // under the left and right edges can be partly covered: those
        // between are full and those outside empty, so a row costs the
        // same whatever its width. Fully covered rows of a solid colour, a
        // gradient or an opaque bitmap are drawn straight in the columns
        // that are fully covered.
        if (m.prof.size() < size_t(w)) m.prof.resize(w);
        uint8_t* prof = m.prof.data();
        auto column = [&](int i) { return uint8_t(overlap(float(box.x0 + i), rl, rr, antialias_) * 255 + 0.5f); };
        const int lo = int(clampf(std::floor(rl) - float(box.x0), 0, float(w)));
        const int hi = int(clampf(std::floor(rr) - float(box.x0), -1, float(w - 1)));
        int a = w, b = 0, fa = w, fb = 0;  // covered and fully covered columns
        Pixel left = 0, right = 0;         // a solid colour at the edge columns' coverage
        if (lo <= hi) {
            std::memset(prof + lo, 255, size_t(hi - lo + 1));
            prof[lo] = column(lo);
            prof[hi] = column(hi);
            a = prof[lo] ? lo : lo + 1, b = prof[hi] ? hi + 1 : hi;
            fa = prof[lo] == 255 ? lo : lo + 1, fb = prof[hi] == 255 ? hi + 1 : hi;
            left = raster::scale_pixel(ps.solid, prof[lo]);
            right = raster::scale_pixel(ps.solid, prof[hi]);
        }
        int fy0 = box.y1, fy1 = box.y0;  // fully covered rows
        bool cov_is_prof = false;        // cov[a..b-1] holds the profile
        // A solid colour's fully covered rows need no coverage bytes.
        const bool solid_rows = direct && solid && !target && fa < fb;
        for (int y = box.y0; y < box.y1 && a < b; ++y) {
            float v = overlap(float(y), rt, rb, antialias_);
            if (v <= 0) continue;
            if (!target && solid && y + 2 < box.y1) prefetch(px_ + size_t(y + 2) * stride_ + box.x0 + a, b - a);
            if (v >= 1) fy0 = std::min(fy0, y), fy1 = y + 1;
            if (v >= 1 && solid_rows) {
                Pixel* row = px_ + size_t(y) * stride_ + box.x0;
                if (a < fa) row[a] = raster::over_pixel(row[a], left);
                k.solid(row + fa, ps.solid, fb - fa);
                if (fb < b) row[fb] = raster::over_pixel(row[fb], right);
                continue;
            }
            if (v >= 1) {
                if (!cov_is_prof) std::memcpy(cov + a, prof + a, size_t(b - a));
                cov_is_prof = !mask;  // masking scales cov in place
            } else {
                for (int i = a; i < b; ++i) cov[i] = uint8_t(float(prof[i]) * v + 0.5f);
                cov_is_prof = false;
            }
            if (v >= 1 && direct && fa < fb) {
                draw(y, a, fa);
                draw_full(y, fa, fb);
                draw(y, fb, b);
            } else {
                draw(y, a, b);
            }
        }
        // Coverage only grows as fills are added, so a fully covered
        // rectangle stays so.
        Rect full{box.x0 + fa, fy0, box.x0 + fb, fy1};
        if (target && full.area() > target->solid.area()) target->solid = full;
        return;
    }

    size_t next = 0;
    for (int top = box.y0; top < box.y1; top += kBand) {
        int rows = std::min(kBand, box.y1 - top);
        while (next < m.edges.size() && m.edges[next].y0 < float(top + rows)) m.active.push_back(m.edges[next++]);
        for (const Edge& e : m.active) accumulate_fn(e, float(box.x0), top, rows, float(w), band);
        m.active.erase(std::remove_if(m.active.begin(), m.active.end(),
                                      [&](const Edge& e) { return e.y1 <= float(top + rows); }),
                       m.active.end());

        // Along each row: touched blocks get their coverage from the
        // cells; between them it is constant. Runs of non-zero coverage
        // are drawn in one piece.
        for (int r = 0; r < rows; ++r) {
            if (!target && solid && top + r + 2 < box.y1) prefetch(px_ + size_t(top + r + 2) * stride_ + box.x0, w);
            float* cells = band.cells + r * stride;
            uint64_t* bits = band.bits + r * words;
            float acc = 0;
            int pos = 0, run = -1;  // cells done; start of the pending run
            for (int wi = 0; wi < words; ++wi) {
                uint64_t b = bits[wi];
                bits[wi] = 0;
                while (b) {
                    // The lowest touched block and those right after it.
                    int p = __builtin_ctzll(b);
                    uint64_t gap = ~(b >> p);
                    int n = gap ? __builtin_ctzll(gap) : 64;
                    b = p + n >= 64 ? 0 : b & ~(((uint64_t(1) << n) - 1) << p);
                    int i0 = (wi * 64 + p) * 4;
                    if (i0 > pos) {
                        uint8_t c = nz ? raster::nonzero(acc) : raster::even_odd(acc);
                        if (c == 255 && direct && pos < w) {
                            if (run >= 0) draw(top + r, run, pos);
                            run = -1;
                            draw_full(top + r, pos, i0);
                        } else if (c) {
                            std::memset(cov + pos, c, size_t(i0 - pos));
                            if (run < 0) run = pos;
                        } else if (run >= 0) {
                            draw(top + r, run, pos);
                            run = -1;
                        }
                    }
                    acc = coverage_fn(cells + i0, cov + i0, 4 * n, acc);
                    if (run < 0) run = i0;
                    pos = i0 + 4 * n;
                }
            }
            if (run >= 0) draw(top + r, run, pos);
        }
    }
}

void Canvas::fill_coverage(const uint8_t* src, int w, int h, int x, int y, const Paint& paint) {
    Impl& m = *impl_;
    const Mask* mask = nullptr;
    Mask* target = nullptr;
    Rect clip{0, 0, width_, height_};
    if (m.building) {
        target = &m.masks[m.depth - 1];
    } else if (m.depth > 0) {
        mask = &m.masks[m.depth - 1];
        clip = mask->box;
    }
    raster::PaintState ps;
    if (!target && (paint.kind != Paint::Solid || !raster::prepare_paint(paint, &ps))) return;
    Rect box = intersect(clip, Rect{x, y, x + w, y + h});
    if (box.empty() || w <= 0) return;
    if (mask && mask->solid.contains(box)) mask = nullptr;
    if (target) {
        target->box = unite(target->box, box);
        target->dirty = unite(target->dirty, box);
    }
    const raster::Kernels& k = raster::kernels();
    const int bw = box.x1 - box.x0;
    if (m.cov.size() < size_t(bw)) m.cov.resize(size_t(bw));
    for (int row = box.y0; row < box.y1; ++row) {
        const uint8_t* cov = src + size_t(row - y) * size_t(w) + size_t(box.x0 - x);
        size_t at = size_t(row) * size_t(width_) + size_t(box.x0);
        if (target) {
            uint8_t* mr = target->cov.data() + at;
            for (int i = 0; i < bw; ++i) mr[i] = uint8_t(mr[i] + cov[i] - mul255(mr[i], cov[i]));
            continue;
        }
        if (mask) {
            std::memcpy(m.cov.data(), cov, size_t(bw));
            k.mask(m.cov.data(), mask->cov.data() + at, bw);
            cov = m.cov.data();
        }
        k.blend_solid(px_ + size_t(row) * size_t(stride_) + box.x0, ps.solid, cov, bw);
    }
}

void Canvas::composite(const Bitmap& layer, int x, int y, BlendMode mode, const ColorTransform& cx) {
    Impl& m = *impl_;
    if (m.building || layer.pixels.size() < size_t(layer.width) * layer.height) return;
    Rect box = intersect({x, y, x + layer.width, y + layer.height}, {0, 0, width_, height_});
    const Mask* mask = m.depth > 0 ? &m.masks[m.depth - 1] : nullptr;
    if (mask) {
        box = intersect(box, mask->box);
        if (mask->solid.contains(box)) mask = nullptr;
    }
    if (box.empty()) return;
    const int n = box.x1 - box.x0;
    const bool plain = cx.is_identity();
    if (!plain && m.span.size() < size_t(n)) m.span.resize(size_t(n));
    for (int row = box.y0; row < box.y1; ++row) {
        const Pixel* src = layer.pixels.data() + size_t(row - y) * layer.width + (box.x0 - x);
        if (!plain) {
            std::copy(src, src + n, m.span.data());
            raster::apply_cxform(cx, m.span.data(), n);
            src = m.span.data();
        }
        const uint8_t* cov = mask ? mask->cov.data() + size_t(row) * width_ + box.x0 : nullptr;
        blend_span(px_ + size_t(row) * stride_ + box.x0, src, cov, n, mode);
    }
}

void Canvas::begin_mask() {
    Impl& m = *impl_;
    if (size_t(m.depth) == m.masks.size()) m.masks.emplace_back();
    Mask& mk = m.masks[m.depth++];
    if (mk.cov.size() != size_t(width_) * height_) {
        mk.cov.assign(size_t(width_) * height_, 0);
    } else {
        for (int y = mk.dirty.y0; y < mk.dirty.y1; ++y)
            std::memset(mk.cov.data() + size_t(y) * width_ + mk.dirty.x0, 0, size_t(mk.dirty.x1 - mk.dirty.x0));
    }
    mk.box = mk.dirty = mk.solid = {0, 0, 0, 0};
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
    // Only the overlap of the two boxes is read from now on.
    const Rect& b = below.box;
    top.box = intersect(top.box, b);
    top.solid = intersect(top.solid, below.solid);
    if (top.box.empty()) return;
    const auto mask = raster::kernels().mask;
    for (int y = top.box.y0; y < top.box.y1; ++y) {
        size_t o = size_t(y) * width_ + top.box.x0;
        mask(top.cov.data() + o, below.cov.data() + o, top.box.x1 - top.box.x0);
    }
}

void Canvas::pop_mask() {
    Impl& m = *impl_;
    if (m.depth == 0) return;
    --m.depth;
    m.building = false;
}

void Canvas::push_clip(const Path& p) {
    begin_mask();
    fill_path(p, FillRule::NonZero, Paint());
    end_mask();
}

}  // namespace swf
