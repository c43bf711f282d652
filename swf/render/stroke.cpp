// Strokes become outlines filled with the non-zero rule: each contour is
// flattened, then walked down its left side and back up its right side
// (for a closed contour: two loops), with joins at the corners and caps at
// the ends. An inner corner goes through the vertex itself; the overlap
// that leaves winds the same way as the rest and so fills once.
#include <algorithm>
#include <cmath>

#include "swf/render/raster.h"

namespace swf {

namespace {

constexpr float kTolerance = 0.1f;  // px, flattening of curves before offsetting
constexpr float kPi = 3.14159265358979f;

struct V {
    float x, y;
    V operator+(V o) const { return {x + o.x, y + o.y}; }
    V operator-(V o) const { return {x - o.x, y - o.y}; }
    V operator*(float s) const { return {x * s, y * s}; }
};
float dot(V a, V b) { return a.x * b.x + a.y * b.y; }
float cross(V a, V b) { return a.x * b.y - a.y * b.x; }
V unit(V v) {
    float l = std::sqrt(dot(v, v));
    return l > 0 ? v * (1 / l) : V{1, 0};
}
V normal(V d) { return {-d.y, d.x}; }  // d turned a quarter; the "left" side
V rotate(V v, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

struct Point {
    V p;
    bool smooth;  // inside a flattened curve: always joined round
};

struct Contour {
    std::vector<Point> pts;
    bool had_segment = false;
};

class Stroker {
public:
    Stroker(const StrokeStyle& s) : st_(s), h_(std::max(1.f, s.width) / 2) {
    }

    void contour(Contour& c) {
        auto& p = c.pts;
        if (p.empty() || !c.had_segment) return;
        if (p.size() == 1) return dot_at(p[0].p);
        bool closed = p.size() > 2 && same_point(p.front().p, p.back().p);
        if (closed) {
            p.pop_back();
            p[0].smooth = false;
            side_loop(p);
            std::reverse(p.begin() + 1, p.end());
            side_loop(p);
            return;
        }
        V d0 = unit(p[1].p - p[0].p);
        start(p[0].p + normal(d0) * h_);
        side(p, false);
        size_t n = p.size();
        cap(p[n - 1].p, unit(p[n - 1].p - p[n - 2].p), st_.end_cap);
        std::reverse(p.begin(), p.end());
        side(p, false);
        cap(p[n - 1].p, d0 * -1, st_.start_cap);
    }

    Path take() { return std::move(out_); }

    static bool same_point(V a, V b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }

private:
    void start(V v) { out_.move_to(v.x, v.y); }
    void to(V v) { out_.line_to(v.x, v.y); }

    void side_loop(const std::vector<Point>& p) {
        start(p[0].p + normal(unit(p[1].p - p[0].p)) * h_);
        side(p, true);
    }

    // The left offset of the polyline, from the current point (the offset
    // of its first point); a closed one ends with the join at its start.
    void side(const std::vector<Point>& p, bool closed) {
        size_t m = p.size(), segs = closed ? m : m - 1;
        for (size_t i = 0; i < segs; ++i) {
            V a = p[i].p, b = p[(i + 1) % m].p;
            V d = unit(b - a);
            to(b + normal(d) * h_);
            if (closed || i + 1 < segs) {
                const Point& j = p[(i + 1) % m];
                join(j.p, d, unit(p[(i + 2) % m].p - j.p), j.smooth ? StrokeStyle::RoundJoin : st_.join);
            }
        }
    }

    // From P + normal(da)*h to P + normal(db)*h.
    void join(V P, V da, V db, StrokeStyle::Join kind) {
        V na = normal(da), nb = normal(db);
        float cr = cross(da, db), dt = dot(da, db);
        bool outer = cr < 0 || (cr == 0 && dt < 0);
        if (!outer) {
            if (same_point(na, nb)) return;
            to(P);
            to(P + nb * h_);
            return;
        }
        if (kind == StrokeStyle::RoundJoin) {
            arc(P, na, -std::acos(std::max(-1.f, std::min(1.f, dot(na, nb)))));
        } else if (kind == StrokeStyle::MiterJoin) {
            V sum = na + nb;
            V m = dot(sum, sum) < 1e-12f ? da : unit(sum);
            float cos_half = dot(na, m);  // h over the tip's distance from P
            float limit = std::max(1.f, st_.miter_limit);
            if (cos_half * limit >= 1) {
                to(P + m * (h_ / cos_half));
            } else {
                // Flash cuts an over-long miter square at limit * h.
                float s = (limit * h_ - h_ * cos_half) / dot(da, m);
                to(P + na * h_ + da * s);
                to(P + nb * h_ - db * s);
            }
        }
        to(P + nb * h_);
    }

    // Around P from P + n*h, turning by `angle` (negative: towards the
    // outside of a left side), as quadratic arcs of at most 45 degrees
    // that the rasterizer flattens like any curve.
    void arc(V P, V n, float angle) {
        int pieces = std::max(1, int(std::ceil(std::fabs(angle) / (kPi / 4) - 1e-4f)));
        float step = angle / float(pieces);
        float reach = h_ / std::cos(step / 2);  // control point on the tangents
        for (int i = 0; i < pieces; ++i) {
            V c = P + rotate(n, step * (float(i) + 0.5f)) * reach;
            V e = P + rotate(n, step * float(i + 1)) * h_;
            out_.quad_to(c.x, c.y, e.x, e.y);
        }
    }

    // At the end P of a side travelling along d: from P + normal(d)*h to
    // P - normal(d)*h.
    void cap(V P, V d, StrokeStyle::Cap kind) {
        V n = normal(d);
        if (kind == StrokeStyle::RoundCap) {
            arc(P, n, -kPi);
        } else if (kind == StrokeStyle::SquareCap) {
            to(P + n * h_ + d * h_);
            to(P - n * h_ + d * h_);
        }
        to(P - n * h_);
    }

    // A zero-length stroke: a dot in the shape of the cap.
    void dot_at(V P) {
        StrokeStyle::Cap kind = st_.start_cap;
        if (kind == StrokeStyle::NoCap) return;
        V d{1, 0};
        start(P + normal(d) * h_);
        cap(P, d, kind);
        cap(P, d * -1, kind);
    }

    StrokeStyle st_;
    float h_;
    Path out_;
};

}  // namespace

Path stroke_path(const Path& path, const StrokeStyle& style) {
    Stroker s(style);
    Contour c;
    const float* p = path.pts.data();
    size_t np = path.pts.size() / 2, ip = 0;
    auto add = [&](V v, bool smooth) {
        if (c.pts.empty() || !Stroker::same_point(c.pts.back().p, v)) c.pts.push_back({v, smooth});
    };
    for (Path::Verb v : path.verbs) {
        if (ip + (v == Path::Quad ? 2 : 1) > np) break;
        V a{p[2 * ip], p[2 * ip + 1]};
        if (v == Path::Move) {
            s.contour(c);
            c = Contour{};
            add(a, false);
            ++ip;
        } else if (v == Path::Line) {
            if (c.pts.empty()) add({0, 0}, false);
            add(a, false);
            c.had_segment = true;
            ++ip;
        } else {
            V b{p[2 * ip + 2], p[2 * ip + 3]};
            ip += 2;
            if (c.pts.empty()) add({0, 0}, false);
            V s0 = c.pts.back().p;
            V dd = s0 - a * 2 + b;
            int n = std::min(256, std::max(1, int(std::ceil(std::sqrt(std::sqrt(dot(dd, dd)) / (4 * kTolerance))))));
            for (int i = 1; i <= n; ++i) {
                float t = float(i) / float(n), u = 1 - t;
                add(i == n ? b : s0 * (u * u) + a * (2 * u * t) + b * (t * t), i < n);
            }
            c.had_segment = true;
        }
    }
    s.contour(c);
    return s.take();
}

}  // namespace swf
