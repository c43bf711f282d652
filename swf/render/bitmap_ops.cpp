// BitmapData's pixel operations. Where the Flash Player's results depend on
// its own sequences (noise, Perlin noise, dissolves), these follow them:
// the Park-Miller generator, the turbulence of SVG's feTurbulence with
// per-octave offsets, a permutation that visits every pixel once.
#include "swf/render/bitmap_ops.h"

#include "swf/render/raster_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swf {
namespace bitmap {

// An opaque bitmap ignores the alpha of the colour given and stores 255, so its pixels keep their
// full colour when premultiplied.
Pixel store(uint32_t argb, bool transparent) {
    uint8_t a = transparent ? uint8_t(argb >> 24) : 255;
    return raster::premultiply(Rgba{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), a});
}

uint32_t load(Pixel p) {
    // Fully opaque pixels need no division, and alpha 0 gives plain 0, which also keeps the
    // division below from dividing by zero. Whatever colour a pixel had is gone once its alpha is
    // 0.
    uint32_t a = p >> 24;
    if (a == 255 || a == 0) return a ? p : 0;
    // c * 255 / a with halves rounded down, as the player gives them back.
    auto u = [a](uint32_t c) { return std::min(255u, (2 * c * 255 + a - 1) / (2 * a)); };
    // With alpha 2 and a stored channel of 1 the exact value is 127.5, and (510 + 1) / 4 gives
    // 127. The cap at 255 matters when a channel is larger than its alpha.
    return a << 24 | u(p >> 16 & 255) << 16 | u(p >> 8 & 255) << 8 | u(p & 255);
}

namespace {

// Pixels lie row by row with no padding. Nothing is checked here, so callers clip or test their
// coordinates first.
Pixel& at(Bitmap& b, int x, int y) { return b.pixels[size_t(y) * size_t(b.width) + size_t(x)]; }
const Pixel& at(const Bitmap& b, int x, int y) { return b.pixels[size_t(y) * size_t(b.width) + size_t(x)]; }

// Gives a * b / 255 rounded to nearest for bytes, without a division: 255 * 128 becomes 32768
// after the 128 is added, then 32896 >> 8 = 128.
inline uint32_t mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Premultiplied source over destination.
Pixel over(Pixel d, Pixel s) {
    uint32_t ia = 255 - (s >> 24);
    Pixel out = 0;
    // Alpha goes through the same sum as the colours, since all four are premultiplied. The cap
    // keeps a sum above 255 from spilling into the next channel's bits.
    for (int sh = 0; sh < 32; sh += 8) out |= std::min(255u, (s >> sh & 255) + mul255(d >> sh & 255, ia)) << sh;
    return out;
}

// Every (source, destination) pixel pair of a clipped copy, row by row.
template <class F>
void each_pair(IRect r, int dx, int dy, F f) {
    for (int j = 0; j < r.h; ++j)
        for (int i = 0; i < r.w; ++i) f(r.x + i, r.y + j, dx + i, dy + j);
}

}  // namespace

// Moves both corners together, so that each remaining source pixel still lands where the uncut
// copy would have put it. The rectangle and point are changed in place even when the result is
// false, so callers must not use them then.
bool clip_copy(int sw, int sh, int dw, int dh, IRect* r, int* dx, int* dy) {
    if (r->w <= 0 || r->h <= 0) return false;
    // Into the source...
    if (r->x < 0) r->w += r->x, *dx -= r->x, r->x = 0;
    // r->y is negative here: the height shrinks by that much and the destination moves down by the
    // same amount. For y = -3, h = 10, dy = 5 this leaves y = 0, h = 7, dy = 8. The offset has to
    // be used up before it is set to 0.
    if (r->y < 0) r->h += r->y, *dy -= r->y, r->y = 0;
    r->w = std::min(r->w, sw - r->x);
    r->h = std::min(r->h, sh - r->y);
    // ...and into the destination.
    if (*dx < 0) r->w += *dx, r->x -= *dx, *dx = 0;
    // Moving the source corner by as much as the height shrinks leaves the far edge in place, so
    // the limits set against the source above still hold.
    if (*dy < 0) r->h += *dy, r->y -= *dy, *dy = 0;
    r->w = std::min(r->w, dw - *dx);
    r->h = std::min(r->h, dh - *dy);
    // The steps above may leave a size negative when the areas don't meet, which is why the test
    // comes last.
    return r->w > 0 && r->h > 0;
}

IRect clip_rect(const Bitmap& b, IRect r) {
    int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    // The sum is taken in 64 bits, so a huge width with a positive x can't overflow before it is
    // cut to the bitmap. Negative sizes count as 0.
    int x1 = int(std::min<int64_t>(b.width, int64_t(r.x) + std::max(0, r.w)));
    int y1 = int(std::min<int64_t>(b.height, int64_t(r.y) + std::max(0, r.h)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void fill_rect(Bitmap& b, IRect r, uint32_t argb, bool transparent) {
    r = clip_rect(b, r);
    // The colour is converted once, as every pixel of the area gets the same stored value.
    Pixel p = store(argb, transparent);
    for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(&at(b, r.x, y), r.w, p);
}

void copy_pixels(Bitmap& dst, bool dt, const Bitmap& src, bool st, IRect r, int dx, int dy, const Bitmap* alpha,
                 int ax, int ay, bool merge) {
    // The corner before clipping is kept so that the alpha point can follow: if clipping moves r.x
    // from -3 to 0, ax grows by 3 and alpha pixels stay paired with the same source pixels.
    int ox = r.x, oy = r.y;
    if (!clip_copy(src.width, src.height, dst.width, dst.height, &r, &dx, &dy)) return;
    ax += r.x - ox, ay += r.y - oy;
    // The source may be the destination: copy it first.
    std::vector<Pixel> from(size_t(r.w) * size_t(r.h));
    // Whole rows are copied in stored form, four bytes a pixel, so no rounding takes place here.
    for (int j = 0; j < r.h; ++j) std::memcpy(&from[size_t(j) * r.w], &at(src, r.x, r.y + j), size_t(r.w) * 4);
    for (int j = 0; j < r.h; ++j) {
        for (int i = 0; i < r.w; ++i) {
            Pixel s = from[size_t(j) * r.w + i];
            Pixel& d = at(dst, dx + i, dy + j);
            if (alpha) {
                // The alpha bitmap's alpha in place of (or times) the source's.
                int x = ax + i, y = ay + j;
                // Where the alpha bitmap has no pixel, the destination is left as it was.
                if (x < 0 || y < 0 || x >= alpha->width || y >= alpha->height) continue;
                uint32_t a = at(*alpha, x, y) >> 24;
                // The product is shifted by 8 rather than divided by 255, so two alphas of 255
                // give 254 (65025 >> 8).
                if (st) a = (a * (s >> 24)) >> 8;
                // The stored channels are scaled by the old alpha, so they go back to straight
                // colour before being premultiplied with the new one.
                uint32_t c = load(s);
                Pixel p = store((c & 0xFFFFFF) | a << 24, true);
                // An opaque destination blends whether or not merging was asked for, because it
                // can't hold the partial alpha that a plain replacement would bring.
                d = merge || !dt ? over(d, p) : p;
                if (!dt) d |= 0xFF000000u;
            } else if (st && (merge || !dt)) {
                // Both pixels are already premultiplied, so they blend without a trip through
                // straight colour.
                d = over(d, s);
                if (!dt) d |= 0xFF000000u;
            } else {
                // Reached when the source is opaque, or when a transparent destination is to be
                // replaced rather than merged. The stored pixel is copied unchanged apart from the
                // forced alpha.
                d = dt ? s : s | 0xFF000000u;
            }
        }
    }
}

void copy_channel(Bitmap& dst, bool dt, const Bitmap& src, IRect r, int dx, int dy, int sc, int dc) {
    // Turns a channel flag into its bit position in 0xAARRGGBB. Any other value, including several
    // flags combined, gives -1.
    auto shift = [](int c) { return c == 1 ? 16 : c == 2 ? 8 : c == 4 ? 0 : c == 8 ? 24 : -1; };
    int ss = shift(sc), ds = shift(dc);
    if (ds < 0 || !clip_copy(src.width, src.height, dst.width, dst.height, &r, &dx, &dy)) return;
    // All source pixels are read before the first write, so copying within one bitmap doesn't pick
    // up channels just changed.
    std::vector<uint32_t> from(size_t(r.w) * size_t(r.h));
    each_pair(r, dx, dy, [&](int sx, int sy, int, int) { from[size_t(sy - r.y) * r.w + (sx - r.x)] = load(at(src, sx, sy)); });
    each_pair(r, dx, dy, [&](int sx, int sy, int x, int y) {
        // An unknown source channel writes 0, whereas an unknown destination channel has already
        // ended the call.
        uint32_t v = ss < 0 ? 0 : from[size_t(sy - r.y) * r.w + (sx - r.x)] >> ss & 255;
        uint32_t c = load(at(dst, x, y));
        c = (c & ~(255u << ds)) | v << ds;
        // Storing premultiplies again with the new alpha, so changing alpha rescales the stored
        // colours too. On an opaque bitmap a write to alpha has no effect, as it is set back to
        // 255.
        at(dst, x, y) = store(c, dt);
    });
}

void color_transform(Bitmap& b, bool transparent, IRect r, const ColorTransform& cx) {
    // The player leaves the pixels alone when only alpha is multiplied, by 1 or more.
    bool alpha_up_only = cx.mul[0] == 1 && cx.mul[1] == 1 && cx.mul[2] == 1 && cx.mul[3] >= 1 && cx.add[0] == 0 &&
                         cx.add[1] == 0 && cx.add[2] == 0 && cx.add[3] == 0;
    if (alpha_up_only) return;
    r = clip_rect(b, r);
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            // The transform works on straight colour, so each pixel is unpremultiplied for it and
            // premultiplied again afterwards.
            uint32_t c = load(at(b, x, y));
            Rgba t = cx.apply({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
            at(b, x, y) = store(uint32_t(t.a) << 24 | uint32_t(t.r) << 16 | uint32_t(t.g) << 8 | t.b, transparent);
        }
    }
}

bool flood_fill(Bitmap& b, bool transparent, int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= b.width || y >= b.height) return false;
    const Pixel from = at(b, x, y), to = store(argb, transparent);
    // Besides reporting that nothing changed, this is needed for the loop to end: with equal
    // colours a filled pixel would still match and be queued again and again.
    if (from == to) return false;
    // A pixel is filled as it is queued, so each is queued once at most.
    const uint32_t w = uint32_t(b.width);
    // Stored pixels are compared exactly, with no tolerance. Writing the new colour is also what
    // marks the pixel as visited.
    auto visit = [&](std::vector<uint32_t>* todo, uint32_t i) {
        if (b.pixels[i] != from) return;
        b.pixels[i] = to;
        todo->push_back(i);
    };
    std::vector<uint32_t> todo;
    visit(&todo, uint32_t(y) * w + uint32_t(x));
    while (!todo.empty()) {
        uint32_t i = todo.back(), px = i % w;
        todo.pop_back();
        // The column tests keep the fill from running round the edges: in a bitmap 10 wide, pixel
        // 20 starts a row, and 19 would be the end of the row above.
        if (px > 0) visit(&todo, i - 1);
        if (px + 1 < w) visit(&todo, i + 1);
        if (i >= w) visit(&todo, i - w);
        if (i + w < b.pixels.size()) visit(&todo, i + w);
    }
    return true;
}

namespace {

// Park and Miller's minimal standard generator.
struct ParkMiller {
    uint32_t x;
    uint32_t next() {
        // The product needs 64 bits before the remainder is taken. A state of 0 would stay 0
        // forever, so the starting seed must not be 0.
        x = uint32_t(uint64_t(x) * 16807 % 2147483647);
        return x;
    }
};

}  // namespace

void noise(Bitmap& b, bool transparent, int seed, int low, int high, int channels, bool gray) {
    // Seeds of 0 and below are mirrored to positive ones: 0 gives 1 and -5 gives 6. The 64-bit
    // step lets the lowest int be negated without overflow.
    ParkMiller rng{seed <= 0 ? uint32_t(1 - int64_t(seed)) : uint32_t(seed)};
    // Out of range ends are clamped; a high end below the low one gives the low one.
    low = std::clamp(low, 0, 255), high = std::clamp(high, 0, 255);
    // Both ends are included: 10 to 20 gives 11 values, 10 + 0 up to 10 + 10.
    const uint32_t span = high > low ? uint32_t(high - low) + 1 : 1;
    auto pick = [&] { return (uint32_t(low) + rng.next() % span) & 255; };
    const bool with_alpha = transparent && (channels & 8);
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            uint32_t r, g, bl, a;
            if (gray) {
                // One draw serves all three colours, and the red, green and blue flags are not
                // looked at.
                r = g = bl = pick();
            } else {
                // Channels left out draw nothing, so the flags change which number each later
                // channel and pixel gets. The order red, green, blue, alpha is part of the result
                // and must stay.
                r = channels & 1 ? pick() : 0;
                g = channels & 2 ? pick() : 0;
                bl = channels & 4 ? pick() : 0;
            }
            // Alpha is drawn last, after the pixel's colours, and takes the same low to high range
            // as they do.
            a = with_alpha ? pick() : 255;
            at(b, x, y) = store(a << 24 | r << 16 | g << 8 | bl, transparent);
        }
    }
}

namespace {

// SVG's feTurbulence: gradient noise on a 256-cell lattice, four gradient
// sets (one per colour channel), set up from the seed by Park-Miller.
class Turbulence {
public:
    explicit Turbulence(int64_t seed) {
        const int64_t m = 2147483647;
        // Brings the seed into 1 to m - 1, the range the generator needs: 0 becomes 1 and -5
        // becomes 6.
        if (seed <= 0) seed = -(seed % (m - 1)) + 1;
        if (seed > m - 1) seed = m - 1;
        auto random = [&] {
            // Schrage's method: a * seed % m without overflow.
            seed = 16807 * (seed % 127773) - 2836 * (seed / 127773);
            if (seed <= 0) seed += m;
            return seed;
        };
        // The draws are taken in a fixed order, all gradients set by set and then the shuffle.
        // Reordering these loops would change the picture for every seed.
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < kSize; ++i) {
                lattice_[i] = i;
                // The remainder 0 to 511 becomes a component from -1 up to just under 1, and the
                // vector is then scaled to length 1.
                for (int j = 0; j < 2; ++j) gradient_[k][i][j] = double(random() % (2 * kSize) - kSize) / kSize;
                double s = std::sqrt(gradient_[k][i][0] * gradient_[k][i][0] + gradient_[k][i][1] * gradient_[k][i][1]);
                gradient_[k][i][0] /= s;
                gradient_[k][i][1] /= s;
            }
        }
        // The shuffle carries on with the same random sequence, after the gradients have used
        // their 2048 numbers.
        for (int i = kSize - 1; i > 0; --i) {
            int j = int(random() % kSize);
            std::swap(lattice_[i], lattice_[j]);
        }
        // Repeats the tables past their end, after the shuffle so that the copies match. A lookup
        // in noise2 adds a lattice value to a cell number, at most 255 + 255 = 510, and so needs
        // no further masking.
        for (int i = 0; i < kSize + 2; ++i) {
            lattice_[kSize + i] = lattice_[i];
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 2; ++j) gradient_[k][kSize + i][j] = gradient_[k][i][j];
        }
    }

    struct Stitch {
        int width, height, wrap_x, wrap_y;
    };

    // Noise at (vx, vy) for each of `count` gradient sets: the lattice cell
    // and its weights are found once for all of them.
    void noise2(const int* sets, int count, double vx, double vy, const Stitch* st, double* out) const {
        // The large offset keeps the sum positive for coordinates above -4096, where cutting off
        // the fraction is the same as rounding down.
        double t = vx + kPerlinN;
        int bx0 = int(t), bx1 = bx0 + 1;
        double rx0 = t - int(t), rx1 = rx0 - 1;
        t = vy + kPerlinN;
        int by0 = int(t), by1 = by0 + 1;
        double ry0 = t - int(t), ry1 = ry0 - 1;
        // Cells at or past the tile's far edge take the gradients of its near edge. With a width
        // of 5 the wrap is at 4101, so cell 4101 becomes 4096, the tile's first. This has to come
        // before the masking to 255, which would lose the position.
        if (st) {
            if (bx0 >= st->wrap_x) bx0 -= st->width;
            if (bx1 >= st->wrap_x) bx1 -= st->width;
            if (by0 >= st->wrap_y) by0 -= st->height;
            if (by1 >= st->wrap_y) by1 -= st->height;
        }
        bx0 &= 255, bx1 &= 255, by0 &= 255, by1 &= 255;
        int i = lattice_[bx0], j = lattice_[bx1];
        // Each corner's gradient is found by hashing x and then adding y. The first digit of the
        // name is the side in x, the second the side in y.
        int b00 = lattice_[i + by0], b10 = lattice_[j + by0], b01 = lattice_[i + by1], b11 = lattice_[j + by1];
        // Smooth weights from 0 to 1 that are flat at both ends, so no creases show along the cell
        // borders.
        double sx = rx0 * rx0 * (3 - 2 * rx0), sy = ry0 * ry0 * (3 - 2 * ry0);
        for (int k = 0; k < count; ++k) {
            const double(*g)[2] = gradient_[sets[k]];
            // Each corner gives the dot product of its gradient with the vector from that corner
            // to the point. These are blended along x for the upper and lower edge, then along y.
            double a = lerp(sx, rx0 * g[b00][0] + ry0 * g[b00][1], rx1 * g[b10][0] + ry0 * g[b10][1]);
            double b = lerp(sx, rx0 * g[b01][0] + ry1 * g[b01][1], rx1 * g[b11][0] + ry1 * g[b11][1]);
            out[k] = lerp(sy, a, b);
        }
    }

    // The sums over the octaves at pixel (x, y) of a w x h tile, for each
    // of `count` gradient sets.
    void turbulence(const int* sets, int count, double x, double y, double fx, double fy, int octaves, bool fractal,
                    bool stitch, double w, double h, const std::vector<double>& offsets, double* sum) const {
        Stitch st{};
        if (stitch) {
            // Frequencies adjusted so that the tile's edges meet.
            if (fx != 0) {
                // Picks the nearer, by ratio, of the two frequencies that fit whole cells in the
                // tile. For w = 100 and fx = 0.033 they are 0.03 and 0.04, and 1.1 < 1.21 chooses
                // 0.03. Below one cell per tile the lower one is 0, the ratio infinite, and the
                // upper one is taken.
                double lo = std::floor(w * fx) / w, hi = std::ceil(w * fx) / w;
                fx = fx / lo < hi / fx ? lo : hi;
            }
            if (fy != 0) {
                double lo = std::floor(h * fy) / h, hi = std::ceil(h * fy) / h;
                fy = fy / lo < hi / fy ? lo : hi;
            }
            st.width = int(w * fx + 0.5);
            st.height = int(h * fy + 0.5);
            st.wrap_x = kPerlinN + st.width;
            st.wrap_y = kPerlinN + st.height;
        }
        for (int k = 0; k < count; ++k) sum[k] = 0;
        double ratio = 1, n[4];
        for (int o = 0; o < octaves; ++o) {
            // Offsets come in x, y pairs, one pair per octave. An octave without a complete pair
            // isn't moved.
            double ox = size_t(2 * o + 1) < offsets.size() ? offsets[size_t(2 * o)] : 0;
            double oy = size_t(2 * o + 1) < offsets.size() ? offsets[size_t(2 * o + 1)] : 0;
            noise2(sets, count, (x + ox) * fx * ratio, (y + oy) * fy * ratio, stitch ? &st : nullptr, n);
            // Each octave has half the weight of the one before. Fractal noise keeps the sign; the
            // other kind adds magnitudes, so its sums are never negative.
            for (int k = 0; k < count; ++k) sum[k] += (fractal ? n[k] : std::fabs(n[k])) / ratio;
            ratio *= 2;
            st.width *= 2;
            // Doubling the frequency doubles the cells in a tile, and this keeps the wrap at 4096
            // plus the width: from width 3 and wrap 4099 it gives 8198 - 4096 = 4102, which is
            // 4096 + 6.
            st.wrap_x = 2 * st.wrap_x - kPerlinN;
            st.height *= 2;
            st.wrap_y = 2 * st.wrap_y - kPerlinN;
        }
    }

private:
    static constexpr int kSize = 256, kPerlinN = 4096;
    static double lerp(double t, double a, double b) { return a + t * (b - a); }
    int lattice_[kSize + kSize + 2];
    double gradient_[4][kSize + kSize + 2][2];
};

}  // namespace

void perlin_noise(Bitmap& b, bool transparent, double base_x, double base_y, int octaves, int seed, bool stitch,
                  bool fractal, int channels, bool gray, const std::vector<double>& offsets) {
    Turbulence turb(seed);
    // A base of 0 gives frequency 0, so the noise doesn't vary along that axis, and the division
    // by zero is avoided.
    const double fx = base_x == 0 ? 0 : 1 / base_x, fy = base_y == 0 ? 0 : 1 / base_y;
    const double w = b.width, h = b.height;
    octaves = std::max(0, std::min(octaves, 32));
    // The player converts noise to bytes like this, rounding before the halving.
    auto byte = [fractal](double n) {
        // Fractal sums are centred on 0, so 0 becomes 255.5 / 2, cut to 127. For the other kind 0
        // is black and 0.5 becomes 128.
        double v = fractal ? (n * 255 + 255 + 0.5) / 2 : n * 255 + 0.5;
        return uint32_t(v <= 0 ? 0 : v >= 255 ? 255 : int(v));
    };
    // Which gradient set each channel takes: gray uses one for the colour
    // and the next for alpha; otherwise each channel asked for takes the next.
    int sets[4], target[4], count = 0;
    for (int c = 0; c < 4; ++c)
        if (gray ? c == 0 || (c == 3 && (channels & 8)) : (channels & (1 << c)) != 0) {
            // Sets are handed out without gaps: with red and blue asked for, red takes set 0 and
            // blue set 1, and target leads each sum back to its channel.
            sets[count] = count;
            target[count++] = c;
        }
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            // These defaults work for both kinds of noise, as -1 always converts to 0 and 1 to
            // 255.
            double n[4] = {-1, -1, -1, 1}, sums[4];  // channels left out: nothing, and opaque
            turb.turbulence(sets, count, x, y, fx, fy, octaves, fractal, stitch, w, h, offsets, sums);
            for (int k = 0; k < count; ++k) n[target[k]] = sums[k];
            if (gray) n[1] = n[2] = n[0];
            uint32_t a = transparent ? byte(n[3]) : 255;
            // Stored as it comes, the colour held at most at the alpha.
            uint32_t r = std::min(byte(n[0]), a), g = std::min(byte(n[1]), a), bl = std::min(byte(n[2]), a);
            // Written straight to the bitmap rather than through store, which would multiply the
            // colours by alpha. The limit above keeps each channel within its alpha, as
            // premultiplied pixels require.
            at(b, x, y) = a << 24 | r << 16 | g << 8 | bl;
        }
    }
}

int pixel_dissolve(Bitmap& dst, bool dt, const Bitmap& src, bool same, IRect r, int dx, int dy, int seed, int count,
                   uint32_t fill) {
    if (!clip_copy(src.width, src.height, dst.width, dst.height, &r, &dx, &dy)) return 0;
    const uint32_t n = uint32_t(r.w) * uint32_t(r.h);
    count = std::max(0, std::min<int>(count, int(std::min<uint32_t>(n, 0x7fffffff))));
    const Pixel color = store(fill, dt);
    std::vector<Pixel> from;
    // The source is copied first in case it overlaps the area written. When dissolving to the fill
    // colour no source pixels are needed.
    if (!same) {
        from.resize(n);
        for (int j = 0; j < r.h; ++j) std::memcpy(&from[size_t(j) * r.w], &at(src, r.x, r.y + j), size_t(r.w) * 4);
    }
    // Index i counts through the clipped area row by row, so i = 12 in an area 5 wide is column 2
    // of row 2.
    auto put = [&](uint32_t i) {
        int x = int(i % uint32_t(r.w)), y = int(i / uint32_t(r.w));
        at(dst, dx + x, dy + y) = same ? color : from[i];
    };
    // The first pixel always, then `count` more in an order that visits each
    // once: a one-round Feistel permutation over the next even power of two.
    put(0);
    int bits = 0;
    // Counts the bits of the highest index, then rounds up to an even number so the index splits
    // into two equal halves. For 20 pixels, 19 needs 5 bits, which becomes 6.
    for (uint32_t v = std::max(n, 2u) - 1; v; v >>= 1) ++bits;
    bits += bits % 2;
    const int half = bits / 2;
    const uint32_t size = 1u << bits, mask = (1u << half) - 1;
    uint32_t raw = uint32_t(seed % int32_t(size));  // a negative seed wraps, as in the player
    for (int k = 0; k < count && n > 1; ++k) {
        uint32_t index = 0;
        // Positions that map to 0, already drawn, or beyond the area are stepped over. The guard
        // bounds the search to little more than one full cycle.
        for (uint32_t guard = 0; (index == 0 || index >= n) && guard <= size + 2; ++guard) {
            raw = (raw + 1) % size;
            uint32_t hi = raw >> half, lo = raw & mask;
            // The low half stays and the high half is changed by a value that depends on the low
            // half alone, so no two positions share an index. With 4 bits, raw = 6 has hi = 1 and
            // lo = 2; 5 & 3 = 1 turns hi to 0, giving index 2.
            index = ((hi ^ ((lo * lo + 1) & mask)) << half) | lo;
        }
        if (index < n) put(index);
    }
    // The position reached in the sequence, so passing it back as the seed carries on with the
    // pixels that follow.
    return int(raw);
}

namespace {
bool compare(Compare op, uint32_t a, uint32_t b) {
    switch (op) {
        case Compare::Less: return a < b;
        case Compare::LessEqual: return a <= b;
        case Compare::Greater: return a > b;
        case Compare::GreaterEqual: return a >= b;
        case Compare::Equal: return a == b;
        case Compare::NotEqual: return a != b;
    }
    return false;
}
}  // namespace

int threshold(Bitmap& dst, bool dt, const Bitmap& src, IRect r, int dx, int dy, Compare op, uint32_t th,
              uint32_t color, uint32_t mask, bool copy_source) {
    if (!clip_copy(src.width, src.height, dst.width, dst.height, &r, &dx, &dy)) return 0;
    std::vector<uint32_t> from(size_t(r.w) * size_t(r.h));
    // Straight colours are taken for the whole area before any write, so source and destination
    // may be the same bitmap.
    each_pair(r, dx, dy, [&](int sx, int sy, int, int) { from[size_t(sy - r.y) * r.w + (sx - r.x)] = load(at(src, sx, sy)); });
    int changed = 0;
    each_pair(r, dx, dy, [&](int sx, int sy, int x, int y) {
        uint32_t c = from[size_t(sy - r.y) * r.w + (sx - r.x)];
        // Both sides are masked and compared as whole unsigned numbers, so the highest channel
        // left by the mask weighs most.
        if (compare(op, c & mask, th & mask)) {
            // Counts pixels that pass the test, even if they already had the new colour. Those
            // copied from the source are not counted.
            ++changed;
            at(dst, x, y) = store(color, dt);
        } else if (copy_source) {
            at(dst, x, y) = store(c, dt);
        }
    });
    return changed;
}

void palette_map(Bitmap& dst, bool dt, const Bitmap& src, IRect r, int dx, int dy, const uint32_t* maps[4]) {
    if (!clip_copy(src.width, src.height, dst.width, dst.height, &r, &dx, &dy)) return;
    std::vector<uint32_t> from(size_t(r.w) * size_t(r.h));
    each_pair(r, dx, dy, [&](int sx, int sy, int, int) { from[size_t(sy - r.y) * r.w + (sx - r.x)] = load(at(src, sx, sy)); });
    const int shifts[4] = {16, 8, 0, 24};
    each_pair(r, dx, dy, [&](int sx, int sy, int x, int y) {
        uint32_t c = from[size_t(sy - r.y) * r.w + (sx - r.x)], sum = 0;
        // Each channel through its table (or kept where there is none), the results added.
        for (int k = 0; k < 4; ++k) {
            uint32_t v = c >> shifts[k] & 255;
            // A table entry is a whole 32-bit colour, so one channel can feed several others.
            // Being added rather than combined bit by bit, sums carry over: two blue values of
            // 0x80 make 0x100, which is 1 in green.
            sum += maps[k] ? maps[k][v] : v << shifts[k];
        }
        at(dst, x, y) = store(sum, dt);
    });
}

void merge(Bitmap& dst, bool dt, const Bitmap& src, IRect r, int dx, int dy, const int mult[4]) {
    if (!clip_copy(src.width, src.height, dst.width, dst.height, &r, &dx, &dy)) return;
    std::vector<uint32_t> from(size_t(r.w) * size_t(r.h));
    each_pair(r, dx, dy, [&](int sx, int sy, int, int) { from[size_t(sy - r.y) * r.w + (sx - r.x)] = load(at(src, sx, sy)); });
    const int shifts[4] = {16, 8, 0, 24};
    each_pair(r, dx, dy, [&](int sx, int sy, int x, int y) {
        uint32_t s = from[size_t(sy - r.y) * r.w + (sx - r.x)], d = load(at(dst, x, y)), out = 0;
        for (int k = 0; k < 4; ++k) {
            // A factor of 256 takes the source channel whole and 0 keeps the destination's.
            // Halfway, 200 over 100 with 128 gives (25600 + 12800) / 256 = 150.
            uint32_t m = uint32_t(std::max(0, std::min(256, mult[k])));
            uint32_t v = ((s >> shifts[k] & 255) * m + (d >> shifts[k] & 255) * (256 - m)) / 256;
            out |= v << shifts[k];
        }
        at(dst, x, y) = store(out, dt);
    });
}

void scroll(Bitmap& b, int dx, int dy) {
    // A move by the full width or height or more leaves the bitmap untouched rather than clearing
    // it. The 64-bit value allows the absolute value of the lowest int.
    if ((dx == 0 && dy == 0) || std::abs(int64_t(dx)) >= b.width || std::abs(int64_t(dy)) >= b.height) return;
    // Reads and writes overlap, so pixels are taken from a copy. Those with no source inside the
    // bitmap keep their old values.
    std::vector<Pixel> old = b.pixels;
    for (int y = 0; y < b.height; ++y) {
        int sy = y - dy;
        if (sy < 0 || sy >= b.height) continue;
        for (int x = 0; x < b.width; ++x) {
            int sx = x - dx;
            if (sx >= 0 && sx < b.width) at(b, x, y) = old[size_t(sy) * b.width + sx];
        }
    }
}

IRect color_bounds(const Bitmap& b, uint32_t mask, uint32_t color, bool find) {
    // The box starts inside out, so the first match sets all four edges and no match leaves x1 and
    // y1 at -1.
    int x0 = b.width, y0 = b.height, x1 = -1, y1 = -1;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            // The mask applies to the pixel alone. A colour with bits outside the mask therefore
            // equals no pixel, and with find false every pixel matches.
            bool match = ((load(at(b, x, y)) & mask) == color) == find;
            if (!match) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    // A match at the corner pixel alone counts as none, as in the player.
    if (x1 <= 0 && y1 <= 0) return {};
    // The edges are the last matching pixels themselves, hence the + 1: a single match at x = 3
    // has width 1.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace bitmap
}  // namespace swf
