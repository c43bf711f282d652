/*
 * Decodes bytes and bit fields from a buffer that the reader does not own. Byte and bit reads
 * share one position: a bit read loads a whole byte and uses it up from the top, and a byte read
 * first drops the bits left over. Records mix the two, so they align at both ends. Once a read
 * fails, bad_ stays set, and callers may check it late.
 */
#include "swf/format/reader.h"

#include <cstring>

namespace swf {

void Reader::seek(size_t pos) {
    align();
    if (pos > n_) {
        bad_ = true;
        pos_ = n_;
    } else {
        pos_ = pos;
    }
}

uint32_t Reader::u32() {
    align();
    // Near the end the bytes still there are used and the missing ones read as zero: a last 34 12
    // gives 0x1234 and a bad reader.
    if (remaining() < 4) {
        uint32_t lo = u16();
        return lo | (uint32_t(u16()) << 16);
    }
    const uint8_t* b = p_ + pos_;
    pos_ += 4;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t Reader::encoded_u32() {
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t b = u8();
        // AC 02 gives 0x2C + (2 << 7) = 300.
        v |= uint32_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
    }
    return v;
}

double Reader::f64() {
    uint64_t hi = u32();
    uint64_t lo = u32();
    uint64_t bits = (hi << 32) | lo;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

float Reader::f32() {
    uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::string Reader::str() {
    align();
    if (pos_ >= n_) {  // also keeps an empty reader's null pointer away from memchr
        bad_ = true;
        return std::string();
    }
    const uint8_t* start = p_ + pos_;
    const void* end = std::memchr(start, 0, n_ - pos_);
    size_t len = end ? size_t(static_cast<const uint8_t*>(end) - start) : n_ - pos_;
    std::string s(reinterpret_cast<const char*>(start), len);
    // Without a terminator the rest is returned, but the reader turns bad.
    pos_ += len;
    if (pos_ < n_) ++pos_;
    else bad_ = true;
    return s;
}

uint32_t Reader::ub(int bits) {
    uint32_t v = 0;
    for (int i = 0; i < bits; ++i) {
        if (bit_count_ == 0) {
            if (pos_ >= n_) {
                bad_ = true;
                return 0;
            }
            bits_ = p_[pos_++];
            bit_count_ = 8;
        }
        --bit_count_;
        v = (v << 1) | ((bits_ >> bit_count_) & 1);
    }
    return v;
}

int32_t Reader::sb(int bits) {
    if (bits <= 0) return 0;
    uint32_t v = ub(bits);
    // Extends the sign: five bits 10110 are 22, which becomes -10. A width of 32 needs no
    // extension, and the shift would be undefined.
    if (bits < 32 && (v & (1u << (bits - 1)))) v |= ~0u << bits;
    return int32_t(v);
}

Rect Reader::rect() {
    align();
    int n = int(ub(5));
    Rect r;
    r.xmin = sb(n);
    r.xmax = sb(n);
    r.ymin = sb(n);
    r.ymax = sb(n);
    align();
    return r;
}

Matrix Reader::matrix() {
    align();
    Matrix m;
    if (ub(1)) {
        int n = int(ub(5));
        m.a = fb(n);
        m.d = fb(n);
    }
    if (ub(1)) {
        int n = int(ub(5));
        m.b = fb(n);
        m.c = fb(n);
    }
    int n = int(ub(5));
    m.tx = float(sb(n));
    m.ty = float(sb(n));
    align();
    return m;
}

ColorTransform Reader::cxform(bool with_alpha) {
    align();
    ColorTransform cx;
    bool has_add = ub(1) != 0;
    bool has_mul = ub(1) != 0;
    // The add flag comes first, but the multipliers precede the addends.
    int n = int(ub(4));
    int channels = with_alpha ? 4 : 3;
    if (has_mul)
        for (int i = 0; i < channels; ++i) cx.mul[i] = float(sb(n)) / 256.0f;
    if (has_add)
        for (int i = 0; i < channels; ++i) cx.add[i] = float(sb(n));
    align();
    return cx;
}

Rgba Reader::rgb() {
    Rgba c;
    c.r = u8();
    c.g = u8();
    c.b = u8();
    return c;
}

Rgba Reader::rgba() {
    Rgba c = rgb();
    c.a = u8();
    return c;
}

}  // namespace swf
