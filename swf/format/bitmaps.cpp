// Bitmap characters: JPEG (with shared tables and alpha), PNG and GIF
// through stb_image, and the zlib-compressed lossless formats.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

// stb_image allocates the picture it decodes. decode_stb lends it the
// bitmap's own pixels for a JPEG instead: the first allocation of at least
// the picture's size that fits in them gets them, and they are never freed
// here. That saves a buffer the size of the picture and a copy of it.
namespace {
thread_local void* g_lent = nullptr;
thread_local size_t g_lent_min = 0, g_lent_max = 0;

void* stb_malloc(size_t n) {
    if (!g_lent || n < g_lent_min || n > g_lent_max) return std::malloc(n);
    g_lent_max = 0;  // lent once
    return g_lent;
}

void stb_free(void* p) {
    if (p != g_lent) std::free(p);
}
}  // namespace

#define STBI_MALLOC(n) stb_malloc(n)
#define STBI_REALLOC(p, n) std::realloc(p, n)
#define STBI_FREE(p) stb_free(p)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_MAX_DIMENSIONS 8192
#include "stb_image.h"

#include "swf/format/movie_data.h"

namespace swf {
namespace {

// Checks a bitmap's size against the limits and charges it to the budget.
bool take_budget(int w, int h, int64_t* budget) {
    if (w <= 0 || h <= 0 || w > limits::kMaxBitmapSide || h > limits::kMaxBitmapSide) return false;
    int64_t n = int64_t(w) * h;
    if (n > limits::kMaxBitmapPixels || n > *budget) return false;
    *budget -= n;
    return true;
}

Pixel premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto mul = [a](uint8_t c) { return uint32_t((c * a + 127) / 255); };
    return uint32_t(a) << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

// Premultiplied input: colour channels may not exceed alpha.
Pixel clamp_premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(a) << 24 | uint32_t(std::min(r, a)) << 16 | uint32_t(std::min(g, a)) << 8 |
           std::min(b, a);
}

// What stb_image 2.27 must not meet (later versions check these): a
// Huffman table of more than 256 codes overruns its tables, and a scan that
// uses a table no segment defined reads uninitialised memory as one.
struct JpegGuard {
    bool defined[2][4] = {};  // [DC/AC][table]
    bool progressive = false;

    bool huffman_segment(const uint8_t* seg, size_t len) {
        size_t i = 0;
        while (i < len) {
            if (i + 17 > len) return false;
            size_t codes = 0;
            for (size_t k = 1; k <= 16; ++k) codes += seg[i + k];
            if (codes > 256) return false;
            int tc = seg[i] >> 4, th = seg[i] & 15;
            if (tc <= 1 && th <= 3) defined[tc][th] = true;
            i += 17 + codes;
        }
        return true;
    }

    bool scan_header(const uint8_t* seg, size_t len) {
        if (len < 1) return false;
        size_t comps = seg[0];
        if (len < 1 + 2 * comps + 3) return false;
        int ss = seg[1 + 2 * comps], se = seg[2 + 2 * comps];
        bool dc = !progressive || ss == 0, ac = !progressive || se > 0;
        for (size_t c = 0; c < comps; ++c) {
            uint8_t t = seg[2 + 2 * c];
            if (dc && ((t >> 4) > 3 || !defined[0][t >> 4])) return false;
            if (ac && ((t & 15) > 3 || !defined[1][t & 15])) return false;
        }
        return true;
    }
};

// Rewrites SWF JPEG data as one clean JPEG stream: shared tables first,
// every SOI/EOI pair dropped (that also removes the erroneous FF D9 FF D8
// header some files carry), one SOI at the start and one EOI at the end.
// False when the data holds what the decoder must not see.
bool append_jpeg_segments(const uint8_t* d, size_t n, JpegGuard* guard, std::vector<uint8_t>* out) {
    size_t i = 0;
    while (i + 1 < n) {
        if (d[i] != 0xFF) {
            ++i;
            continue;
        }
        uint8_t m = d[i + 1];
        if (m == 0xFF) {
            ++i;
            continue;
        }
        if (m == 0xD8 || m == 0xD9) {
            i += 2;
            continue;
        }
        if ((m >= 0xD0 && m <= 0xD7) || m == 0x01 || m == 0x00) {
            out->insert(out->end(), d + i, d + i + 2);
            i += 2;
            continue;
        }
        if (i + 3 >= n) break;
        size_t len = size_t(d[i + 2]) << 8 | d[i + 3];
        size_t seg_end = i + 2 + len;
        // A cut-off segment would make the decoder read on into the next
        // buffer's bytes, past the checks here: leave it and the rest out.
        if (len < 2 || seg_end > n) break;
        if (m == 0xC2) guard->progressive = true;
        if (m == 0xC4 && !guard->huffman_segment(d + i + 4, len - 2)) return false;
        if (m == 0xDA && !guard->scan_header(d + i + 4, len - 2)) return false;
        out->insert(out->end(), d + i, d + seg_end);
        i = seg_end;
        if (m == 0xDA) {  // entropy-coded data runs to the next real marker
            size_t j = i;
            while (j + 1 < n && !(d[j] == 0xFF && d[j + 1] != 0 && !(d[j + 1] >= 0xD0 && d[j + 1] <= 0xD7)))
                ++j;
            if (j + 1 >= n) j = n;
            out->insert(out->end(), d + i, d + j);
            i = j;
        }
    }
    return true;
}

bool is_jpeg(const uint8_t* d, size_t n) {
    return n >= 2 && d[0] == 0xFF && (d[1] == 0xD8 || d[1] == 0xD9);
}

bool is_png_or_gif(const uint8_t* d, size_t n) {
    static const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    return n >= 4 && (std::memcmp(d, png, 4) == 0 || std::memcmp(d, "GIF8", 4) == 0);
}

// Sizes a JPEG, PNG or GIF stream and charges it to the budget.
bool read_stb(std::vector<uint8_t> d, int64_t* budget, EncodedBitmap* out) {
    if (d.empty() || d.size() > size_t(INT32_MAX)) return false;
    int w, h, comp;
    if (!stbi_info_from_memory(d.data(), int(d.size()), &w, &h, &comp)) return false;
    if (!take_budget(w, h, budget)) return false;
    out->format = EncodedBitmap::Stb;
    out->width = w;
    out->height = h;
    out->data = std::move(d);
    return true;
}

bool decode_stb(const std::vector<uint8_t>& d, int want_w, int want_h, Bitmap* out) {
    const size_t n = size_t(want_w) * size_t(want_h);
    out->width = want_w;
    out->height = want_h;
    // One pixel more than the picture: stb asks for a byte beyond it.
    out->pixels.resize(n + 1);
    Pixel* dst = out->pixels.data();
    if (is_jpeg(d.data(), d.size())) {
        g_lent = dst;
        g_lent_min = n * 4;
        g_lent_max = (n + 1) * 4;
    }
    int w, h, comp;
    unsigned char* rgba = stbi_load_from_memory(d.data(), int(d.size()), &w, &h, &comp, 4);
    if (rgba && (w != want_w || h != want_h)) {  // not the size charged at load
        stbi_image_free(rgba);
        rgba = nullptr;
    }
    g_lent = nullptr;
    if (!rgba) return false;
    out->pixels.pop_back();
    if (rgba != reinterpret_cast<unsigned char*>(dst)) {
        std::memcpy(dst, rgba, n * 4);
        stbi_image_free(rgba);
    }
    // Each pixel's R G B A bytes, read as a little-endian word (every
    // target is), become 0xAARRGGBB in place. Without an alpha channel
    // (JPEG, grey or RGB PNG) every pixel is opaque and only R and B swap.
    out->opaque = comp == 1 || comp == 3;
    if (out->opaque) {
        for (Pixel& v : out->pixels) v = 0xFF000000u | (v & 0xFF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
    } else {
        for (Pixel& v : out->pixels) v = premultiply(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24));
    }
    return true;
}

size_t padded(size_t row_bytes) { return (row_bytes + 3) & ~size_t(3); }

}  // namespace

size_t inflate_into(const uint8_t* data, size_t size, uint8_t* out, size_t cap) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) return 0;
    inflateValidate(&z, 0);  // what was inflated is kept whether its checksum matches or not
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(std::min<size_t>(size, UINT32_MAX));
    z.next_out = out;
    z.avail_out = uInt(std::min<size_t>(cap, UINT32_MAX));
    // One call with all the input and the whole output: zlib then keeps no
    // window of its own and copies nothing twice.
    inflate(&z, Z_FINISH);
    size_t got = size_t(z.next_out - out);
    inflateEnd(&z);
    return got;
}

bool read_jpeg_family(const uint8_t* data, size_t size, const std::vector<uint8_t>& tables,
                      const uint8_t* alpha_zlib, size_t alpha_size, int64_t* budget, EncodedBitmap* out) {
    if (is_png_or_gif(data, size)) return read_stb(std::vector<uint8_t>(data, data + size), budget, out);
    if (!is_jpeg(data, size)) return false;
    std::vector<uint8_t> clean = {0xFF, 0xD8};
    clean.reserve(tables.size() + size + 4);  // the parts copied once, never regrown
    JpegGuard guard;
    if (!append_jpeg_segments(tables.data(), tables.size(), &guard, &clean) ||
        !append_jpeg_segments(data, size, &guard, &clean))
        return false;
    clean.push_back(0xFF);
    clean.push_back(0xD9);
    if (!read_stb(std::move(clean), budget, out)) return false;
    if (alpha_zlib) out->alpha.assign(alpha_zlib, alpha_zlib + alpha_size);
    return true;
}

bool read_lossless(Reader& r, int version, int64_t* budget, EncodedBitmap* out) {
    const uint8_t* start = r.here();
    size_t size = r.remaining();
    int format = r.u8();
    int w = r.u16();
    int h = r.u16();
    if (format == 3) r.u8();  // colour table size
    if (!r.ok() || (format != 3 && format != 4 && format != 5)) return false;
    if (format == 4 && version != 1) return false;
    if (!take_budget(w, h, budget)) return false;
    out->format = version == 1 ? EncodedBitmap::Lossless : EncodedBitmap::Lossless2;
    out->width = w;
    out->height = h;
    out->data.assign(start, start + size);
    return true;
}

namespace {

void apply_alpha(const std::vector<uint8_t>& alpha_zlib, Bitmap* out) {
    std::vector<uint8_t> alpha(out->pixels.size());
    if (inflate_into(alpha_zlib.data(), alpha_zlib.size(), alpha.data(), alpha.size()) != alpha.size()) return;
    for (size_t i = 0; i < alpha.size(); ++i) {
        Pixel p = out->pixels[i];
        out->pixels[i] = premultiply(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), alpha[i]);
    }
    out->opaque = false;
}

bool decode_lossless(const EncodedBitmap& in, Bitmap* out) {
    Reader r(in.data.data(), in.data.size());
    int version = in.format == EncodedBitmap::Lossless ? 1 : 2;
    int format = r.u8();
    int w = r.u16();
    int h = r.u16();
    int colors = format == 3 ? r.u8() + 1 : 0;
    if (!r.ok()) return false;
    out->width = w;
    out->height = h;
    // A short stream leaves the rest of the picture transparent.
    out->pixels.assign(size_t(w) * size_t(h), 0);
    if (format == 5) {
        // Inflated straight into the pixels, then each one's A R G B bytes,
        // read as a little-endian word, turned into a Pixel where they lie.
        inflate_into(r.here(), r.remaining(), reinterpret_cast<uint8_t*>(out->pixels.data()), out->pixels.size() * 4);
        for (Pixel& v : out->pixels) {
            uint8_t a = uint8_t(v), red = uint8_t(v >> 8), green = uint8_t(v >> 16), blue = uint8_t(v >> 24);
            v = version == 2 ? clamp_premultiplied(red, green, blue, a) : premultiply(red, green, blue, 255);
        }
        return true;
    }
    size_t entry = version == 2 ? 4 : 3;
    size_t row = format == 3 ? padded(size_t(w)) : padded(size_t(w) * 2);
    size_t table = format == 3 ? size_t(colors) * entry : 0;
    std::vector<uint8_t> raw(table + row * size_t(h));
    inflate_into(r.here(), r.remaining(), raw.data(), raw.size());
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = raw.data() + table + row * size_t(y);
        Pixel* dst = out->pixels.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            if (format == 3) {
                int idx = src[x];
                if (idx >= colors) continue;
                const uint8_t* c = raw.data() + size_t(idx) * entry;
                dst[x] = version == 2 ? clamp_premultiplied(c[0], c[1], c[2], c[3])
                                      : premultiply(c[0], c[1], c[2], 255);
            } else {
                uint32_t v = uint32_t(src[x * 2]) << 8 | src[x * 2 + 1];
                auto expand = [](uint32_t c5) { return uint8_t((c5 << 3) | (c5 >> 2)); };
                dst[x] = premultiply(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31), 255);
            }
        }
    }
    return true;
}

}  // namespace

bool decode_bitmap(const EncodedBitmap& in, Bitmap* out) {
    *out = Bitmap();
    bool ok = in.format == EncodedBitmap::Stb ? decode_stb(in.data, in.width, in.height, out)
                                              : decode_lossless(in, out);
    if (!ok) {
        *out = Bitmap();
        return false;
    }
    if (in.format == EncodedBitmap::Stb && !in.alpha.empty()) apply_alpha(in.alpha, out);
    // Fully covered pixels of an opaque bitmap are written without blending.
    if (!out->opaque)
        out->opaque = std::all_of(out->pixels.begin(), out->pixels.end(), [](Pixel p) { return p >> 24 == 255; });
    return true;
}

const Bitmap& BitmapDef::bitmap() const {
    if (!done_) {
        decode_bitmap(encoded_, &decoded_);
        encoded_ = EncodedBitmap();
        done_ = true;
    }
    return decoded_;
}

}  // namespace swf
