// Bounds-checked reading of SWF data: little-endian integers, bit fields
// and the common records. Reading past the end yields zeros and marks the
// reader bad, so parsers check ok() at the points that matter instead of
// after every field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "swf/render/raster.h"

namespace swf {

struct Rect {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), n_(size) {}

    bool ok() const { return !bad_; }
    size_t pos() const { return pos_; }
    size_t size() const { return n_; }
    size_t remaining() const { return n_ - pos_; }
    const uint8_t* here() const { return p_ + pos_; }
    // Inline: the action loop and the shape parser read byte by byte.
    void skip(size_t n) {
        align();
        if (n > remaining()) {
            bad_ = true;
            pos_ = n_;
        } else {
            pos_ += n;
        }
    }
    void seek(size_t pos);

    uint8_t u8() {
        align();
        if (pos_ >= n_) {
            bad_ = true;
            return 0;
        }
        return p_[pos_++];
    }
    uint16_t u16() {
        uint16_t lo = u8();
        return uint16_t(lo | (u8() << 8));
    }
    uint32_t u32();
    uint32_t encoded_u32();  // 7 bits a byte, low first, at most 5 bytes
    int16_t s16() { return int16_t(u16()); }
    float fixed8() { return float(s16()) / 256.0f; }
    double f64();  // the action format's double: high word first
    float f32();
    std::string str();  // zero-terminated

    // Bit fields, most significant bit first; byte reads align first.
    uint32_t ub(int bits);
    int32_t sb(int bits);
    float fb(int bits) { return float(sb(bits)) / 65536.0f; }
    void align() { bit_count_ = 0; }

    Rect rect();
    Matrix matrix();  // translation in twips
    ColorTransform cxform(bool with_alpha);
    Rgba rgb();
    Rgba rgba();

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    uint32_t bits_ = 0;
    int bit_count_ = 0;
    bool bad_ = false;
};

}  // namespace swf
