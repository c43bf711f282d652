/*
 * Builds SWF files in memory. Buffer packs bytes and bit fields; shapes, fills, filters and
 * actions are encoded to bytes, and Timeline::tag() puts a header before each body and appends it
 * to the timeline's data. Tags land in the order of the calls, so a character has to be defined
 * before it is placed, and show_frame() closes the frame that the calls before it built. A
 * separate Timeline can be wrapped into a sprite by define_sprite(), and finish() puts the file
 * header before the collected tags.
 */
#include "swfwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <zlib.h>

namespace swfw {

// Scales first, then rotates, then moves. A quarter turn at scale 1 gives about {0, 1, -1, 0},
// which takes the x axis to the y axis: clockwise on screen, as y grows downward.
Mat Mat::srt(float sx, float sy, float radians, int x, int y) {
    float c = std::cos(radians), s = std::sin(radians);
    return {sx * c, sx * s, -sy * s, sy * c, x, y};
}

// Pads pending bits to a whole byte first. u16() and u32() are built on this, low byte first, so
// byte fields can follow bit fields without an explicit align().
void Buffer::u8(uint32_t v) {
    align();
    data.push_back(uint8_t(v));
}
void Buffer::u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
}
void Buffer::u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
}
void Buffer::str(const std::string& s) {
    align();
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
}

// Writes the low `bits` bits of v, highest first; zero bits write nothing. Bits gather in acc_
// until a byte is full: ub(5, 3) then ub(1, 2) leaves 10101 pending, and align() makes that A8.
void Buffer::ub(uint32_t v, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        acc_ = (acc_ << 1) | ((v >> i) & 1);
        if (++nbits_ == 8) {
            data.push_back(uint8_t(acc_));
            acc_ = 0;
            nbits_ = 0;
        }
    }
}

// Keeps the low bits of the two's complement form, so the width must come from bits_signed() or be
// larger: -3 in three bits is 101.
void Buffer::sb(int32_t v, int bits) { ub(uint32_t(v), bits); }

// Writes nothing when already on a byte boundary, so repeated calls do no harm.
void Buffer::align() {
    if (nbits_ > 0) ub(0, 8 - nbits_);
}

// The smallest two's complement width that holds v, sign bit included: 1 for 0 and -1, 2 for 1, 15
// for 12800. The test for n < 32 comes first, so the shift stops at 1 << 30 and doesn't overflow.
int bits_signed(int32_t v) {
    int n = 1;
    while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1)))) ++n;
    return n;
}

// One width, taken from the widest value, serves all four fields. A 640 x 480 stage in twips
// (12800 and 9600) needs 15 bits a field: 5 + 60 bits, padded to 9 bytes.
void Buffer::rect(int xmin, int xmax, int ymin, int ymax) {
    align();
    int n = std::max({bits_signed(xmin), bits_signed(xmax), bits_signed(ymin), bits_signed(ymax)});
    ub(uint32_t(n), 5);
    sb(xmin, n);
    sb(xmax, n);
    sb(ymin, n);
    sb(ymax, n);
    align();
}

// 16.16 fixed point, rounded: 1.5 becomes 98304.
static int32_t fixed(float v) { return int32_t(std::lround(v * 65536.0f)); }

void Buffer::matrix(const Mat& m) {
    align();
    // A pair left out means scale 1, not 0, so a zero scale, as in a quarter turn, has to be
    // written.
    bool scale = m.a != 1 || m.d != 1;
    ub(scale, 1);
    if (scale) {
        int n = std::max(bits_signed(fixed(m.a)), bits_signed(fixed(m.d)));
        ub(uint32_t(n), 5);
        sb(fixed(m.a), n);
        sb(fixed(m.d), n);
    }
    bool rotate = m.b != 0 || m.c != 0;
    ub(rotate, 1);
    if (rotate) {
        int n = std::max(bits_signed(fixed(m.b)), bits_signed(fixed(m.c)));
        ub(uint32_t(n), 5);
        sb(fixed(m.b), n);
        sb(fixed(m.c), n);
    }
    // Translation has no flag; a width of zero stands for none. The identity is thus seven zero
    // bits, one byte after padding.
    int n = (m.tx == 0 && m.ty == 0) ? 0 : std::max(bits_signed(m.tx), bits_signed(m.ty));
    ub(uint32_t(n), 5);
    sb(m.tx, n);
    sb(m.ty, n);
    align();
}

// The add flag goes before the multiply flag, but the multiply values go before the add values.
// Multipliers are 8.8 fixed point, so 1.0 is 256 and counts as absent when all channels have it.
void Buffer::cxform(const CxForm& c, bool alpha) {
    align();
    int channels = alpha ? 4 : 3;
    int32_t mul[4], add[4];
    bool has_mul = false, has_add = false;
    int n = 1;
    for (int i = 0; i < channels; ++i) {
        mul[i] = int32_t(std::lround(c.mul[i] * 256));
        add[i] = c.add[i];
        has_mul |= mul[i] != 256;
        has_add |= add[i] != 0;
    }
    for (int i = 0; i < channels; ++i) {
        // Both groups share one width, and a group that isn't written doesn't widen it. A
        // multiplier of 256 beside a smaller one takes 10 bits.
        if (has_mul) n = std::max(n, bits_signed(mul[i]));
        if (has_add) n = std::max(n, bits_signed(add[i]));
    }
    ub(has_add, 1);
    ub(has_mul, 1);
    ub(uint32_t(n), 4);
    if (has_mul)
        for (int i = 0; i < channels; ++i) sb(mul[i], n);
    if (has_add)
        for (int i = 0; i < channels; ++i) sb(add[i], n);
    align();
}

void Buffer::rgb(Color c) {
    u8(c.r);
    u8(c.g);
    u8(c.b);
}

void Buffer::rgba(Color c) {
    rgb(c);
    u8(c.a);
}

Fill Fill::solid(Color c) {
    Fill f;
    f.color = c;
    return f;
}

Fill Fill::linear(const Mat& m, std::vector<Stop> stops) {
    Fill f;
    f.type = 0x10;
    f.matrix = m;
    f.stops = std::move(stops);
    return f;
}

Fill Fill::radial(const Mat& m, std::vector<Stop> stops) {
    Fill f = linear(m, std::move(stops));
    f.type = 0x12;
    return f;
}

Fill Fill::focal_radial(const Mat& m, std::vector<Stop> stops, float focal) {
    Fill f = linear(m, std::move(stops));
    f.type = 0x13;
    f.focal = focal;
    return f;
}

// The type must be 0x40 or above, as write_fill() tells bitmaps from gradients by that.
Fill Fill::bitmap_fill(uint16_t id, const Mat& m, uint8_t type) {
    Fill f;
    f.type = type;
    f.bitmap = id;
    f.matrix = m;
    return f;
}

// The type alone picks the layout: 0 is a colour, 0x40 and up a bitmap, the rest a gradient. Below
// version 3 colours are written without alpha.
static void write_fill(Buffer& b, const Fill& f, int version) {
    b.u8(f.type);
    if (f.type == 0x00) {
        if (version >= 3) b.rgba(f.color);
        else b.rgb(f.color);
    } else if (f.type >= 0x40) {
        b.u16(f.bitmap);
        b.matrix(f.matrix);
    } else {
        b.matrix(f.matrix);
        // The stop count shares its byte with spread and interpolation and has the low four bits,
        // so 15 stops are the limit.
        b.u8(uint32_t(f.spread) << 6 | uint32_t(f.interp) << 4 | uint32_t(f.stops.size()));
        for (const Stop& s : f.stops) {
            b.u8(s.ratio);
            if (version >= 3) b.rgba(s.color);
            else b.rgb(s.color);
        }
        // The focal point follows the stops as signed 8.8 fixed point: -0.5 becomes FF80.
        if (f.type == 0x13) b.u16(uint32_t(int32_t(std::lround(f.focal * 256))) & 0xFFFF);
    }
}

// The fields add up to exactly 16 bits, so whatever follows starts on a byte boundary. The miter
// limit is written for join 2 alone.
static void write_line_flags(Buffer& b, const Line& l) {
    b.ub(l.start_cap, 2);
    b.ub(l.join, 2);
    b.ub(l.has_fill, 1);
    b.ub(l.no_hscale, 1);
    b.ub(l.no_vscale, 1);
    b.ub(0, 1);
    b.ub(0, 5);
    b.ub(0, 1);
    b.ub(l.end_cap, 2);
    if (l.join == 2) b.u16(uint32_t(std::lround(l.miter * 256)));
}

// FF in the first byte announces a 16-bit count, so 255 itself must take the long form: 254 is FE,
// 255 is FF FF 00 and 300 is FF 2C 01.
static void write_count(Buffer& b, size_t n) {
    if (n < 255) {
        b.u8(uint32_t(n));
    } else {
        b.u8(0xFF);
        b.u16(uint32_t(n));
    }
}

// Fills come before lines, and each list has its own count. From version 4 a line's width is
// followed by its flags and then by either a fill or a colour, never both.
static void write_table(Buffer& b, const ShapeBuilder::Table& t, int version) {
    write_count(b, t.fills.size());
    for (const Fill& f : t.fills) write_fill(b, f, version);
    write_count(b, t.lines.size());
    for (const Line& l : t.lines) {
        b.u16(l.width);
        if (version >= 4) {
            write_line_flags(b, l);
            if (l.has_fill) write_fill(b, l.fill, version);
            else b.rgba(l.color);
        } else if (version >= 3) {
            b.rgba(l.color);
        } else {
            b.rgb(l.color);
        }
    }
}

// The width for values from 0 to v: 0 for 0, 1 for 1, 2 for 3 and 3 for 4. Style indexes run from
// 0 (none) to the count, so a table of four fills needs three bits.
static int bits_unsigned(size_t v) {
    int n = 0;
    while ((size_t(1) << n) <= v) ++n;
    return n;
}

// Returns the index that style() takes: counted from 1 and valid for the newest table only, as
// new_styles() starts the count again.
int ShapeBuilder::add_fill(const Fill& f) {
    tables.back().fills.push_back(f);
    return int(tables.back().fills.size());
}

int ShapeBuilder::add_line(const Line& l) {
    tables.back().lines.push_back(l);
    return int(tables.back().lines.size());
}

// The record keeps the table's index and the table is read when the shape is written, so styles
// added after this call still end up in it. Nothing is selected after the change; style() must be
// called again before more edges.
void ShapeBuilder::new_styles() {
    tables.emplace_back();
    Record r{Record::Style, -1, -1, -1, 0, int(tables.size()) - 1};
    records.push_back(r);
}

// -1 leaves a selection as it is, while 0 clears it.
void ShapeBuilder::style(int fill0, int fill1, int line) {
    records.push_back({Record::Style, fill0, fill1, line, 0, -1});
}

// Records keep absolute coordinates; write_records() turns edges into differences.
void ShapeBuilder::move_to(int x, int y) {
    records.push_back({Record::Move, x, y, 0, 0, -1});
    x_ = x;
    y_ = y;
}

void ShapeBuilder::line_to(int x, int y) {
    records.push_back({Record::Straight, x, y, 0, 0, -1});
    x_ = x;
    y_ = y;
}

void ShapeBuilder::curve_to(int cx, int cy, int x, int y) {
    records.push_back({Record::Curve, cx, cy, x, y, -1});
    x_ = x;
    y_ = y;
}

// Five records, back to the start so that the outline closes. With positive sizes it runs
// clockwise on screen, the same way as circle().
void ShapeBuilder::rect(int x, int y, int w, int h) {
    move_to(x, y);
    line_to(x + w, y);
    line_to(x + w, y + h);
    line_to(x, y + h);
    line_to(x, y);
}

void ShapeBuilder::circle(int cx, int cy, int r) {
    // Eight quadratic arcs.
    const double pi = 3.14159265358979323846;
    // Control points sit where the tangents at an arc's two ends meet, a little outside the
    // circle. For r = 100 around the origin rc is about 108.2; the first arc has its control point
    // at (100, 41) and ends at (71, 71).
    const double rc = r / std::cos(pi / 8);
    move_to(cx + r, cy);
    for (int i = 0; i < 8; ++i) {
        double am = (i + 0.5) * pi / 4, a1 = (i + 1) * pi / 4;
        curve_to(cx + int(std::lround(rc * std::cos(am))), cy + int(std::lround(rc * std::sin(am))),
                 cx + int(std::lround(r * std::cos(a1))), cy + int(std::lround(r * std::sin(a1))));
    }
}

// Control points count as well as end points. A quadratic curve stays within the triangle of its
// three points, so the box surely covers it, though it may be larger than needed. Line widths are
// not added.
void ShapeBuilder::bounds(int* xmin, int* xmax, int* ymin, int* ymax) const {
    *xmin = *ymin = INT32_MAX;
    *xmax = *ymax = INT32_MIN;
    auto add = [&](int x, int y) {
        *xmin = std::min(*xmin, x);
        *xmax = std::max(*xmax, x);
        *ymin = std::min(*ymin, y);
        *ymax = std::max(*ymax, y);
    };
    for (const Record& r : records) {
        if (r.kind == Record::Move || r.kind == Record::Straight) add(r.a, r.b);
        if (r.kind == Record::Curve) {
            add(r.a, r.b);
            add(r.c, r.d);
        }
    }
    // With no points the limits are still crossed; an empty shape gets an all-zero box.
    if (*xmin > *xmax) *xmin = *xmax = *ymin = *ymax = 0;
}

// Turns absolute records into the bit stream, keeping the pen position in x and y. Without styles
// both index widths are 0 and style records are skipped, which define_morph() uses for the end
// shape.
void ShapeBuilder::write_records(Buffer& b, int version, bool with_styles) const {
    size_t table = 0;
    auto fill_bits = [&](size_t t) { return with_styles ? bits_unsigned(tables[t].fills.size()) : 0; };
    auto line_bits = [&](size_t t) { return with_styles ? bits_unsigned(tables[t].lines.size()) : 0; };
    int fb = fill_bits(0), lb = line_bits(0);
    b.align();
    b.ub(uint32_t(fb), 4);
    b.ub(uint32_t(lb), 4);
    int x = 0, y = 0;
    for (const Record& r : records) {
        switch (r.kind) {
            case Record::Style: {
                if (!with_styles) break;
                bool news = r.table >= 0;
                // The values name the fields that follow: 2 for fill0, 4 for fill1, 8 for the line
                // and 16 for a new table; 1 is the move.
                uint32_t flags = (news ? 16 : 0) | (r.c >= 0 ? 8 : 0) | (r.b >= 0 ? 4 : 0) | (r.a >= 0 ? 2 : 0);
                if (news) flags |= 6 | 8;
                b.ub(0, 1);
                b.ub(flags, 5);
                if (news) {
                    // A new table resets the selection; the fields come first.
                    b.ub(0, fb);
                    b.ub(0, fb);
                    b.ub(0, lb);
                    table = size_t(r.table);
                    write_table(b, tables[table], version);
                    // From here on indexes refer to the new table, so their widths change too. The
                    // selection above still used the old widths, as a reader learns the new ones
                    // only now.
                    fb = fill_bits(table);
                    lb = line_bits(table);
                    b.ub(uint32_t(fb), 4);
                    b.ub(uint32_t(lb), 4);
                    break;
                }
                if (r.a >= 0) b.ub(uint32_t(r.a), fb);
                if (r.b >= 0) b.ub(uint32_t(r.b), fb);
                if (r.c >= 0) b.ub(uint32_t(r.c), lb);
                break;
            }
            case Record::Move: {
                // A move is written from the shape's origin, not from the pen, so no difference is
                // taken.
                int n = std::max(bits_signed(r.a), bits_signed(r.b));
                b.ub(0, 1);
                b.ub(1, 5);
                b.ub(uint32_t(n), 5);
                b.sb(r.a, n);
                b.sb(r.b, n);
                x = r.a;
                y = r.b;
                break;
            }
            case Record::Straight: {
                int dx = r.a - x, dy = r.b - y;
                // The width is stored less 2 in four bits, so it runs from 2 to 17 and one edge
                // can span -65536 to 65535 in each direction.
                int n = std::max({bits_signed(dx), bits_signed(dy), 2});
                b.ub(1, 1);
                b.ub(1, 1);
                b.ub(uint32_t(n - 2), 4);
                if (dx != 0 && dy != 0) {
                    b.ub(1, 1);
                    b.sb(dx, n);
                    b.sb(dy, n);
                } else {
                    // A horizontal or vertical line stores one difference, and the bit after this
                    // one is set for vertical. From (0, 0) to (100, 0) takes 8 bits for the value
                    // and 16 in all.
                    b.ub(0, 1);
                    b.ub(dx == 0, 1);
                    b.sb(dx == 0 ? dy : dx, n);
                }
                x = r.a;
                y = r.b;
                break;
            }
            case Record::Curve: {
                // The control point is relative to the pen, the end point to the control point.
                int cdx = r.a - x, cdy = r.b - y, adx = r.c - r.a, ady = r.d - r.b;
                int n = std::max({bits_signed(cdx), bits_signed(cdy), bits_signed(adx), bits_signed(ady), 2});
                b.ub(1, 1);
                b.ub(0, 1);
                b.ub(uint32_t(n - 2), 4);
                b.sb(cdx, n);
                b.sb(cdy, n);
                b.sb(adx, n);
                b.sb(ady, n);
                x = r.c;
                y = r.d;
                break;
            }
        }
    }
    // A zero type bit and five zero flags end the list.
    b.ub(0, 6);  // end record
    b.align();
}

void ShapeBuilder::write(Buffer& b, int version) const {
    int x0, x1, y0, y1;
    bounds(&x0, &x1, &y0, &y1);
    b.rect(x0, x1, y0, y1);
    // Version 4 has a second box for the edges without their strokes; both are the same here
    // because bounds() leaves strokes out.
    if (version >= 4) {
        b.rect(x0, x1, y0, y1);
        b.u8(nonzero ? 0x04 : 0);
    }
    write_table(b, tables[0], version);
    write_records(b, version, true);
}

Actions& Actions::raw(const std::vector<uint8_t>& bytes) {
    code_.insert(code_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Codes from 0x80 up carry a 16-bit length and a payload. For lower codes the payload is ignored.
// A payload can't exceed 65535 bytes.
Actions& Actions::op(uint8_t code, const std::vector<uint8_t>& payload) {
    code_.push_back(code);
    if (code >= 0x80) {
        code_.push_back(uint8_t(payload.size()));
        code_.push_back(uint8_t(payload.size() >> 8));
        code_.insert(code_.end(), payload.begin(), payload.end());
    }
    return *this;
}

Actions& Actions::goto_frame(uint16_t frame0) { return op(0x81, {uint8_t(frame0), uint8_t(frame0 >> 8)}); }

Actions& Actions::goto_label(const std::string& label) {
    std::vector<uint8_t> p(label.begin(), label.end());
    p.push_back(0);
    return op(0x8C, p);
}

Actions& Actions::goto_frame2(bool play) { return op(0x9F, {uint8_t(play ? 1 : 0)}); }

Actions& Actions::push(const std::string& s) {
    std::vector<uint8_t> p{0};
    p.insert(p.end(), s.begin(), s.end());
    p.push_back(0);
    return op(0x96, p);
}

Actions& Actions::push(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    std::vector<uint8_t> p{6};
    // The high word goes first, though each word has its low byte first: 1.0 is 00 00 F0 3F 00 00
    // 00 00.
    uint32_t hi = uint32_t(bits >> 32), lo = uint32_t(bits);
    for (uint32_t w : {hi, lo})
        for (int i = 0; i < 4; ++i) p.push_back(uint8_t(w >> (8 * i)));
    return op(0x96, p);
}

Actions& Actions::push_int(int32_t v) {
    std::vector<uint8_t> p{7};
    for (int i = 0; i < 4; ++i) p.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return op(0x96, p);
}

Actions& Actions::constant_pool(const std::vector<std::string>& pool) {
    std::vector<uint8_t> p{uint8_t(pool.size()), uint8_t(pool.size() >> 8)};
    for (const std::string& s : pool) {
        p.insert(p.end(), s.begin(), s.end());
        p.push_back(0);
    }
    return op(0x88, p);
}

// Pushes a string by its position in the pool, so constant_pool() must have run before it in the
// same script. Indexes up to 255 take one byte; 256 takes type 9 and the bytes 00 01.
Actions& Actions::push_constant(uint16_t index) {
    if (index < 256) return op(0x96, {8, uint8_t(index)});
    return op(0x96, {9, uint8_t(index), uint8_t(index >> 8)});
}

// The end byte goes on a copy, so more actions can still be appended afterwards.
std::vector<uint8_t> Actions::bytes() const {
    std::vector<uint8_t> b = code_;
    b.push_back(0);
    return b;
}

void Timeline::tag(int code, const std::vector<uint8_t>& body) {
    size_t n = body.size();
    // The length sits in the low six bits of the head, where 3F means that a 32-bit length
    // follows. A body of exactly 63 bytes must therefore use the long form. Tag 9 with 3 bytes
    // gets the head 0243, stored as 43 02.
    if (n < 0x3f) {
        uint32_t head = uint32_t(code) << 6 | uint32_t(n);
        data_.push_back(uint8_t(head));
        data_.push_back(uint8_t(head >> 8));
    } else {
        uint32_t head = uint32_t(code) << 6 | 0x3f;
        data_.push_back(uint8_t(head));
        data_.push_back(uint8_t(head >> 8));
        for (int i = 0; i < 4; ++i) data_.push_back(uint8_t(n >> (8 * i)));
    }
    data_.insert(data_.end(), body.begin(), body.end());
}

void Timeline::tag(int code, const Buffer& body) {
    // Pending bits are flushed on a copy, so the caller's buffer stays unchanged.
    Buffer b = body;
    b.align();
    tag(code, b.data);
}

namespace filter {
namespace {
void fixed16(Buffer& b, float v) { b.u32(uint32_t(int32_t(std::lround(v * 65536)))); }
void fixed8(Buffer& b, float v) { b.u16(uint32_t(int32_t(std::lround(v * 256)))); }
void f32(Buffer& b, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    b.u32(u);
}
}  // namespace

std::vector<uint8_t> blur(float bx, float by, int passes) {
    Buffer b;
    b.u8(1);
    fixed16(b, bx);
    fixed16(b, by);
    // The pass count sits above three unused low bits, unlike in glow() and drop_shadow().
    b.u8(uint32_t(passes << 3));
    return b.data;
}

std::vector<uint8_t> glow(Color c, float bx, float by, float strength, int passes, bool inner, bool knockout) {
    Buffer b;
    b.u8(2);
    b.rgba(c);
    fixed16(b, bx);
    fixed16(b, by);
    fixed8(b, strength);
    // Passes take the low five bits, so more than 31 would spill into the flags above.
    b.u8((inner ? 0x80u : 0u) | (knockout ? 0x40u : 0u) | 0x20u | uint32_t(passes));
    return b.data;
}

std::vector<uint8_t> drop_shadow(Color c, float bx, float by, float angle, float distance, float strength,
                                 int passes, bool inner, bool knockout, bool hide) {
    Buffer b;
    b.u8(0);
    b.rgba(c);
    fixed16(b, bx);
    fixed16(b, by);
    fixed16(b, angle);
    fixed16(b, distance);
    fixed8(b, strength);
    // Hiding the object clears 0x20, the bit that draws it together with its shadow.
    b.u8((inner ? 0x80u : 0u) | (knockout ? 0x40u : 0u) | (hide ? 0u : 0x20u) | uint32_t(passes));
    return b.data;
}

std::vector<uint8_t> color_matrix(const float m[20]) {
    Buffer b;
    b.u8(6);
    for (int i = 0; i < 20; ++i) f32(b, m[i]);
    return b.data;
}

// No count is written for k: a reader takes cols * rows values, so k must hold just that many or
// the fields after it shift.
std::vector<uint8_t> convolution(int cols, int rows, float divisor, float bias, const std::vector<float>& k,
                                 Color dflt, bool clamp, bool preserve_alpha) {
    Buffer b;
    b.u8(5);
    b.u8(uint32_t(cols));
    b.u8(uint32_t(rows));
    f32(b, divisor);
    f32(b, bias);
    for (float v : k) f32(b, v);
    b.rgba(dflt);
    b.u8((clamp ? 2u : 0u) | (preserve_alpha ? 1u : 0u));
    return b.data;
}
}  // namespace filter

// The two flag bytes say which fields follow, and the writes below must keep this order. Numeric
// options below zero are left out, while 0 is a real value and is written. The older tag 26 serves
// until something needs the second flag byte, which exists only in tag 70.
void Timeline::place(const Place& p) {
    Buffer b;
    uint8_t flags = (p.move ? 1 : 0) | (p.id >= 0 ? 2 : 0) | (p.has_matrix ? 4 : 0) | (p.has_cxform ? 8 : 0) |
                    (p.ratio >= 0 ? 16 : 0) | (!p.name.empty() ? 32 : 0) | (p.clip_depth >= 0 ? 64 : 0) |
                    (p.clip_events.empty() ? 0 : 128);
    // has_filters alone writes a list of length zero, which differs from writing no list.
    const bool has_filters = p.has_filters || !p.filters.empty();
    uint8_t flags2 = (has_filters ? 1 : 0) | (p.blend_mode >= 0 ? 2 : 0) | (p.cache >= 0 ? 4 : 0) |
                     (p.has_background ? 0x40 : 0);
    b.u8(flags);
    if (flags2) b.u8(flags2);
    b.u16(p.depth);
    if (p.id >= 0) b.u16(uint32_t(p.id));
    if (p.has_matrix) b.matrix(p.matrix);
    if (p.has_cxform) b.cxform(p.cxform, true);
    if (p.ratio >= 0) b.u16(uint32_t(p.ratio));
    if (!p.name.empty()) b.str(p.name);
    if (p.clip_depth >= 0) b.u16(uint32_t(p.clip_depth));
    if (has_filters) {
        b.u8(uint32_t(p.filters.size()));
        for (const auto& f : p.filters) b.bytes(f);
    }
    if (p.blend_mode >= 0) b.u8(uint32_t(p.blend_mode));
    if (p.cache >= 0) b.u8(uint32_t(p.cache));
    if (p.has_background) b.rgba(p.background);
    if (!p.clip_events.empty()) {
        auto event_flags = [&](uint32_t v) { p.narrow_events ? b.u16(v) : b.u32(v); };
        // The list opens with the union of all handlers' events and ends with zero flags, both as
        // wide as the handlers' own flags.
        uint32_t all = 0;
        for (const ClipEventHandler& h : p.clip_events) all |= h.events;
        b.u16(0);
        event_flags(all);
        for (const ClipEventHandler& h : p.clip_events) {
            std::vector<uint8_t> code = h.actions.bytes();
            // A key press handler has a key code before its actions, and the length must include
            // that byte.
            bool key = h.events & 0x20000;
            event_flags(h.events);
            b.u32(uint32_t(code.size() + (key ? 1 : 0)));
            if (key) b.u8(h.key_code);
            b.bytes(code);
        }
        event_flags(0);
    }
    tag(flags2 ? 70 : 26, b);
}

void Timeline::place(uint16_t depth, uint16_t id, const Mat& m) {
    Place p;
    p.depth = depth;
    p.id = id;
    p.has_matrix = true;
    p.matrix = m;
    place(p);
}

// The older tag has the id before the depth, the reverse of place(); remove1() does the same.
void Timeline::place1(uint16_t depth, uint16_t id, const Mat& m) {
    Buffer b;
    b.u16(id);
    b.u16(depth);
    b.matrix(m);
    tag(4, b);
}

// A move flag without an id changes the object already at this depth and keeps its character.
void Timeline::move(uint16_t depth, const Mat& m) {
    Place p;
    p.depth = depth;
    p.move = true;
    p.has_matrix = true;
    p.matrix = m;
    place(p);
}

void Timeline::remove(uint16_t depth) {
    Buffer b;
    b.u16(depth);
    tag(28, b);
}

void Timeline::remove1(uint16_t depth, uint16_t id) {
    Buffer b;
    b.u16(id);
    b.u16(depth);
    tag(5, b);
}

void Timeline::show_frame() {
    // The vector is spelled out because {} would fit both overloads of tag(). The count goes into
    // the sprite or file header.
    tag(1, std::vector<uint8_t>());
    ++frames_;
}

void Timeline::label(const std::string& name) {
    Buffer b;
    b.str(name);
    tag(43, b);
}

// The script belongs to the frame still being built, so call this before its show_frame().
void Timeline::action(const Actions& a) { tag(12, a.bytes()); }

MovieWriter::MovieWriter(int version, int width_px, int height_px, float fps)
    : version_(version), width_(width_px), height_(height_px), fps_(fps) {}

void MovieWriter::background(Color c) {
    Buffer b;
    b.rgb(c);
    tag(9, b);
}

void MovieWriter::define_shape(uint16_t id, const ShapeBuilder& s, int version) {
    Buffer b;
    b.u16(id);
    s.write(b, version);
    // Indexed by the version itself, which must lie between 0 and 4; 0 and 1 both give the first
    // shape tag.
    static const int codes[] = {2, 2, 22, 32, 83};
    tag(codes[version], b);
}

// Start and end values are interleaved style by style, led by the first table of the start shape.
// Then come the start edges with style selections and the end edges without. A player pairs the
// edges in order, so both shapes need matching edges.
void MovieWriter::define_morph(uint16_t id, const ShapeBuilder& start, const ShapeBuilder& end, int version) {
    Buffer b;
    b.u16(id);
    int x0, x1, y0, y1;
    start.bounds(&x0, &x1, &y0, &y1);
    b.rect(x0, x1, y0, y1);
    end.bounds(&x0, &x1, &y0, &y1);
    b.rect(x0, x1, y0, y1);
    if (version >= 2) {
        start.bounds(&x0, &x1, &y0, &y1);
        b.rect(x0, x1, y0, y1);
        end.bounds(&x0, &x1, &y0, &y1);
        b.rect(x0, x1, y0, y1);
        b.u8(0);
    }
    Buffer styles;
    const ShapeBuilder::Table& s = start.tables[0];
    const ShapeBuilder::Table& e = end.tables[0];
    write_count(styles, s.fills.size());
    for (size_t i = 0; i < s.fills.size(); ++i) {
        const Fill& a = s.fills[i];
        // A style the end shape lacks falls back to the start's, so it doesn't change during the
        // morph. The types are always the start's, so matching fills should be of the same kind.
        const Fill& z = i < e.fills.size() ? e.fills[i] : a;
        styles.u8(a.type);
        if (a.type == 0x00) {
            styles.rgba(a.color);
            styles.rgba(z.color);
        } else if (a.type >= 0x40) {
            styles.u16(a.bitmap);
            styles.matrix(a.matrix);
            styles.matrix(z.matrix);
        } else {
            styles.matrix(a.matrix);
            styles.matrix(z.matrix);
            styles.u8(uint32_t(a.spread) << 6 | uint32_t(a.interp) << 4 | uint32_t(a.stops.size()));
            for (size_t k = 0; k < a.stops.size(); ++k) {
                const Stop& zs = k < z.stops.size() ? z.stops[k] : a.stops[k];
                styles.u8(a.stops[k].ratio);
                styles.rgba(a.stops[k].color);
                styles.u8(zs.ratio);
                styles.rgba(zs.color);
            }
            if (a.type == 0x13) {
                styles.u16(uint32_t(int32_t(std::lround(a.focal * 256))) & 0xFFFF);
                styles.u16(uint32_t(int32_t(std::lround(z.focal * 256))) & 0xFFFF);
            }
        }
    }
    write_count(styles, s.lines.size());
    for (size_t i = 0; i < s.lines.size(); ++i) {
        const Line& a = s.lines[i];
        const Line& z = i < e.lines.size() ? e.lines[i] : a;
        styles.u16(a.width);
        styles.u16(z.width);
        if (version >= 2) write_line_flags(styles, a);
        styles.rgba(a.color);
        styles.rgba(z.color);
    }
    Buffer start_edges;
    start.write_records(start_edges, 3, true);
    // The distance from just after this field to the end edges. It needs both sizes, which is why
    // styles and start edges are built in buffers of their own.
    b.u32(uint32_t(styles.data.size() + start_edges.data.size()));
    b.bytes(styles.data);
    b.bytes(start_edges.data);
    Buffer end_edges;
    end.write_records(end_edges, 3, false);
    b.bytes(end_edges.data);
    tag(version >= 2 ? 84 : 46, b);
}

void MovieWriter::define_scaling_grid(uint16_t id, int xmin, int xmax, int ymin, int ymax) {
    Buffer b;
    b.u16(id);
    b.rect(xmin, xmax, ymin, ymax);
    tag(78, b);
}

// The frame count is the number of show_frame() calls on t, so finish the timeline first; later
// changes to it don't reach the sprite.
void MovieWriter::define_sprite(uint16_t id, const Timeline& t) {
    Buffer b;
    b.u16(id);
    b.u16(uint32_t(t.frames()));
    b.bytes(t.data());
    b.u16(0);  // End
    tag(39, b);
}

// Glyph shapes are encoded first, because the offset table before them needs their sizes. Version
// 1 puts name and character codes into a second tag; later versions hold everything in one. Codes,
// advances and shapes are matched by position, so all loops keep the order of f.glyphs.
void MovieWriter::define_font(uint16_t id, const FontSpec& f) {
    std::vector<Buffer> shapes;
    for (const FontGlyph& g : f.glyphs) {
        Buffer s;
        g.shape.write_records(s, 1, true);
        s.align();
        shapes.push_back(s);
    }
    Buffer b;
    b.u16(id);
    if (f.version == 1) {
        // Offsets count from the start of the offset table, two bytes an entry. Glyphs of 10, 12
        // and 8 bytes lie at 6, 16 and 28.
        uint32_t at = uint32_t(shapes.size() * 2);
        for (const Buffer& s : shapes) {
            b.u16(at);
            at += uint32_t(s.data.size());
        }
        for (const Buffer& s : shapes) b.bytes(s.data);
        tag(10, b);
        Buffer info;
        info.u16(id);
        info.u8(uint32_t(f.name.size()));
        info.bytes(std::vector<uint8_t>(f.name.begin(), f.name.end()));
        info.u8((f.shift_jis ? 0x10 : 0) | (f.ansi ? 0x08 : 0) | (f.italic ? 0x04 : 0) | (f.bold ? 0x02 : 0) |
                (f.wide_codes ? 0x01 : 0));
        for (const FontGlyph& g : f.glyphs) f.wide_codes ? info.u16(g.code) : info.u8(g.code);
        tag(13, info);
        return;
    }
    b.u8((f.layout ? 0x80 : 0) | (f.shift_jis ? 0x40 : 0) | (f.ansi ? 0x10 : 0) | 0x08 | (f.wide_codes ? 0x04 : 0) |
         (f.italic ? 0x02 : 0) | (f.bold ? 0x01 : 0));
    b.u8(0);
    b.u8(uint32_t(f.name.size()));
    b.bytes(std::vector<uint8_t>(f.name.begin(), f.name.end()));
    b.u16(uint32_t(f.glyphs.size()));
    // One entry more than there are glyphs: the last gives the place of the character codes.
    // Glyphs of 10, 12 and 8 bytes lie at 16, 26 and 38, and the codes at 46. The 0x08 flag above
    // announces these 32-bit entries.
    uint32_t at = uint32_t(shapes.size() * 4 + 4);  // wide offsets
    for (const Buffer& s : shapes) {
        b.u32(at);
        at += uint32_t(s.data.size());
    }
    b.u32(at);
    for (const Buffer& s : shapes) b.bytes(s.data);
    for (const FontGlyph& g : f.glyphs) f.wide_codes ? b.u16(g.code) : b.u8(g.code);
    if (f.layout) {
        b.u16(uint32_t(f.ascent));
        b.u16(uint32_t(f.descent));
        b.u16(uint32_t(int16_t(f.leading)));
        for (const FontGlyph& g : f.glyphs) b.u16(uint32_t(int16_t(g.advance)));
        // Glyph boxes are required in the layout but left empty, two bytes each.
        for (size_t i = 0; i < f.glyphs.size(); ++i) b.rect(0, 0, 0, 0);
        b.u16(uint32_t(f.kerning.size()));
        for (const FontSpec::Kern& k : f.kerning) {
            f.wide_codes ? b.u16(k.left) : b.u8(k.left);
            f.wide_codes ? b.u16(k.right) : b.u8(k.right);
            b.u16(uint32_t(k.adjust));
        }
    }
    tag(f.version == 3 ? 75 : 48, b);
}

// One glyph width and one advance width serve the whole tag, so a first pass finds the largest of
// each. The bounds are the whole stage rather than measured text.
void MovieWriter::define_text(uint16_t id, const Mat& m, const std::vector<TextRun>& runs, int version) {
    uint32_t max_index = 0;
    int max_advance = 0;
    for (const TextRun& r : runs)
        for (const auto& g : r.glyphs) {
            max_index = std::max(max_index, g.first);
            max_advance = std::max(max_advance, std::abs(g.second));
        }
    int glyph_bits = std::max(1, bits_unsigned(max_index));
    // Taken from the largest absolute value, so it fits negative advances too: 200 gives 9 bits,
    // enough for -256 to 255.
    int advance_bits = bits_signed(max_advance);
    Buffer b;
    b.u16(id);
    b.rect(0, width_ * 20, 0, height_ * 20);
    b.matrix(m);
    b.u8(uint32_t(glyph_bits));
    b.u8(uint32_t(advance_bits));
    for (const TextRun& r : runs) {
        b.u8(0x80 | (r.font >= 0 ? 0x08 : 0) | (r.has_color ? 0x04 : 0) | (r.has_y ? 0x02 : 0) | (r.has_x ? 0x01 : 0));
        if (r.font >= 0) b.u16(uint32_t(r.font));
        if (r.has_color) version == 2 ? b.rgba(r.color) : b.rgb(r.color);
        if (r.has_x) b.u16(uint32_t(int16_t(r.x)));
        if (r.has_y) b.u16(uint32_t(int16_t(r.y)));
        // The height belongs to the font flag but is written after colour and position.
        if (r.font >= 0) b.u16(uint32_t(r.height));
        b.u8(uint32_t(r.glyphs.size()));
        for (const auto& g : r.glyphs) {
            b.ub(g.first, glyph_bits);
            b.sb(g.second, advance_bits);
        }
        b.align();
    }
    // A zero where a run's flags would be ends the list; runs have 0x80 set and can't be mistaken
    // for it.
    b.u8(0);
    tag(version == 2 ? 33 : 11, b);
}

// Two flag bytes announce the optional fields, which must keep this order. A font brings its
// height with it, and the variable name is written even when empty, as a lone zero byte.
void MovieWriter::define_edit_text(uint16_t id, const EditText& e) {
    Buffer b;
    b.u16(id);
    b.rect(e.xmin, e.xmax, e.ymin, e.ymax);
    b.u8((e.has_text ? 0x80 : 0) | (e.word_wrap ? 0x40 : 0) | (e.multiline ? 0x20 : 0) | (e.password ? 0x10 : 0) |
         (e.read_only ? 0x08 : 0) | (e.has_color ? 0x04 : 0) | (e.max_length >= 0 ? 0x02 : 0) |
         (e.font >= 0 ? 0x01 : 0));
    b.u8((e.auto_size ? 0x40 : 0) | (e.layout ? 0x20 : 0) | (e.no_select ? 0x10 : 0) | (e.border ? 0x08 : 0) |
         (e.html ? 0x02 : 0) | (e.use_outlines ? 0x01 : 0));
    if (e.font >= 0) {
        b.u16(uint32_t(e.font));
        b.u16(uint32_t(e.height));
    }
    if (e.has_color) b.rgba(e.color);
    if (e.max_length >= 0) b.u16(uint32_t(e.max_length));
    if (e.layout) {
        b.u8(uint32_t(e.align));
        b.u16(uint32_t(e.left_margin));
        b.u16(uint32_t(e.right_margin));
        b.u16(uint32_t(e.indent));
        b.u16(uint32_t(int16_t(e.leading)));
    }
    b.str(e.variable);
    if (e.has_text) b.str(e.text);
    tag(37, b);
}

void MovieWriter::define_button(uint16_t id, const std::vector<ButtonPart>& parts,
                                const std::vector<ButtonCondition>& actions, bool track_as_menu, int version) {
    Buffer b;
    b.u16(id);
    if (version == 2) {
        b.u8(track_as_menu ? 1 : 0);
        b.u16(0);  // action offset, set below
    }
    for (const ButtonPart& p : parts) {
        // A zero here would read as the end of the list, so a part needs at least one state.
        b.u8(p.states);
        b.u16(p.id);
        b.u16(p.depth);
        b.matrix(p.matrix);
        if (version == 2) b.cxform(CxForm(), true);
    }
    b.u8(0);
    if (version != 2) {
        // The old tag has a single script and no conditions, so the first entry's actions are used
        // and its conditions and any further entries are dropped.
        if (!actions.empty()) b.bytes(actions[0].actions.bytes());
        else b.u8(0);
        tag(7, b);
        return;
    }
    if (!actions.empty()) {
        // The field lies behind two id bytes and one flag byte, at index 3, and counts from
        // itself. With no parts the buffer holds 6 bytes, so the offset is 3. Without actions it
        // stays 0.
        size_t offset = b.data.size() - 3;  // from the offset field
        b.data[3] = uint8_t(offset);
        b.data[4] = uint8_t(offset >> 8);
    }
    for (size_t i = 0; i < actions.size(); ++i) {
        std::vector<uint8_t> code = actions[i].actions.bytes();
        // The distance to the next entry, including this field and the conditions: ten bytes of
        // code give 14. The last entry has 0.
        b.u16(i + 1 < actions.size() ? uint32_t(code.size() + 4) : 0);
        b.u16(actions[i].conditions);
        b.bytes(code);
    }
    tag(34, b);
}

std::vector<uint8_t> zlib_compress(const std::vector<uint8_t>& data) {
    uLongf n = compressBound(uLong(data.size()));
    // Sized for the worst case; compress2() puts the real length into n, and the vector is cut to
    // that.
    std::vector<uint8_t> out(n);
    compress2(out.data(), &n, data.data(), uLong(data.size()), 9);
    out.resize(n);
    return out;
}

void MovieWriter::define_lossless(uint16_t id, int w, int h, const std::vector<Color>& pixels, int version) {
    std::vector<uint8_t> raw;
    for (const Color& c : pixels) {
        if (version == 2) {
            // Colours are stored multiplied by alpha and rounded: 200 at alpha 128 becomes (25600
            // + 127) / 255 = 100.
            auto pm = [&](uint8_t v) { return uint8_t((v * c.a + 127) / 255); };
            raw.insert(raw.end(), {c.a, pm(c.r), pm(c.g), pm(c.b)});
        } else {
            // Without alpha a pixel still takes four bytes, the first unused, so rows need no
            // padding.
            raw.insert(raw.end(), {0, c.r, c.g, c.b});
        }
    }
    define_lossless_raw(id, version, 5, w, h, 0, raw);
}

void MovieWriter::define_lossless_raw(uint16_t id, int version, int format, int w, int h, int table_size,
                                      const std::vector<uint8_t>& raw) {
    Buffer b;
    b.u16(id);
    b.u8(uint32_t(format));
    b.u16(uint32_t(w));
    b.u16(uint32_t(h));
    // Stored less one so that 256 colours fit a byte. The table itself must already stand at the
    // front of raw, which is compressed as given.
    if (format == 3) b.u8(uint32_t(table_size - 1));
    b.bytes(zlib_compress(raw));
    tag(version == 2 ? 36 : 20, b);
}

void MovieWriter::define_jpeg2(uint16_t id, const std::vector<uint8_t>& jpeg) {
    Buffer b;
    b.u16(id);
    b.bytes(jpeg);
    tag(21, b);
}

void MovieWriter::define_jpeg3(uint16_t id, const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alpha) {
    Buffer b;
    b.u16(id);
    // The JPEG's length tells a reader where the compressed alpha starts.
    b.u32(uint32_t(jpeg.size()));
    b.bytes(jpeg);
    b.bytes(zlib_compress(alpha));
    tag(35, b);
}

// Shared tables for the images of define_bits(); split_jpeg() makes a matching pair from one JPEG.
void MovieWriter::jpeg_tables(const std::vector<uint8_t>& tables) { tag(8, tables); }

void MovieWriter::define_bits(uint16_t id, const std::vector<uint8_t>& image) {
    Buffer b;
    b.u16(id);
    b.bytes(image);
    tag(6, b);
}

// Leaves the collected tags untouched, so it can be called more than once. A frame_count of 0 or
// more replaces the number of frames shown in the header.
std::vector<uint8_t> MovieWriter::finish(bool compress, int frame_count) const {
    Buffer body;
    body.rect(0, width_ * 20, 0, height_ * 20);
    // 8.8 fixed point: 24 fps becomes 6144, bytes 00 18.
    body.u16(uint32_t(std::lround(fps_ * 256)));
    body.u16(uint32_t(frame_count >= 0 ? frame_count : frames_));
    body.bytes(data_);
    body.u16(0);  // End
    std::vector<uint8_t> out = {uint8_t(compress ? 'C' : 'F'), 'W', 'S', uint8_t(version_)};
    // The length is that of the uncompressed file with its 8 header bytes, even when the body is
    // compressed; those 8 bytes stay plain.
    uint32_t len = uint32_t(body.data.size() + 8);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(len >> (8 * i)));
    const std::vector<uint8_t>& payload = compress ? zlib_compress(body.data) : body.data;
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void split_jpeg(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>* tables, std::vector<uint8_t>* image) {
    *tables = {0xFF, 0xD8};
    *image = {0xFF, 0xD8};
    // Skips the start marker, which both outputs already have.
    size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        uint8_t m = jpeg[i + 1];
        size_t len = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (m == 0xDA) break;  // scan: the rest belongs to the image
        // Quantisation and Huffman tables go to one side, the other segments to the image.
        std::vector<uint8_t>* to = (m == 0xDB || m == 0xC4) ? tables : image;
        // The length counts its own two bytes but not the marker, so a segment with length 67
        // spans 69 bytes. The end is held to the file's size in case the last segment is cut
        // short.
        to->insert(to->end(), jpeg.begin() + long(i), jpeg.begin() + long(std::min(jpeg.size(), i + 2 + len)));
        i += 2 + len;
    }
    image->insert(image->end(), jpeg.begin() + long(std::min(i, jpeg.size())), jpeg.end());
    tables->push_back(0xFF);
    tables->push_back(0xD9);
}

void export_asset(Timeline& t, uint16_t id, const std::string& name) {
    Buffer b;
    // The tag can list several assets; this writes a list of one.
    b.u16(1);
    b.u16(id);
    b.str(name);
    t.tag(56, b);
}

}  // namespace swfw
