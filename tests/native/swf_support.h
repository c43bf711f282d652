// Helpers for the engine tests: load a written movie, render it, read
// pixels back as straight colours.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "swf/player.h"
#include "swfwriter.h"

namespace swftest {

struct Frame {
    int w = 0, h = 0;
    std::vector<swf::Pixel> px;
    swf::Pixel at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    int r(int x, int y) const { return int(at(x, y) >> 16) & 255; }
    int g(int x, int y) const { return int(at(x, y) >> 8) & 255; }
    int b(int x, int y) const { return int(at(x, y)) & 255; }
    // Opaque pixel close to (r, g, b)?
    bool near(int x, int y, int r_, int g_, int b_, int tol = 3) const {
        return std::abs(r(x, y) - r_) <= tol && std::abs(g(x, y) - g_) <= tol && std::abs(b(x, y) - b_) <= tol;
    }
};

inline Frame render(swf::Player& p, int w, int h) {
    Frame f;
    f.w = w;
    f.h = h;
    f.px.assign(size_t(w) * size_t(h), 0);
    p.render(f.px.data(), w, h, w);
    return f;
}

inline bool load(swf::Player& p, const std::vector<uint8_t>& swf) { return p.load_memory(swf.data(), swf.size()); }

// A filled rectangle shape in pixels.
inline swfw::ShapeBuilder rect_shape(int x, int y, int w, int h, swfw::Fill fill) {
    swfw::ShapeBuilder s;
    int f = s.add_fill(fill);
    s.style(-1, f, -1);
    s.rect(x * 20, y * 20, w * 20, h * 20);
    return s;
}

inline swfw::Fill solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return swfw::Fill::solid({r, g, b, a}); }

// A placement of character `id` at depth 1 under an instance name.
inline swfw::Place named_place(int id, const char* name) {
    swfw::Place p;
    p.id = id;
    p.name = name;
    return p;
}

// `sprite` as character 1, placed at depth 1 of the main timeline as `name`.
inline void place_sprite(swfw::MovieWriter& m, const swfw::Timeline& sprite, const char* name) {
    m.define_sprite(1, sprite);
    m.place(named_place(1, name));
}

// A DefineFunction without a name, left on the stack: its parameters, then
// its body (without the End that closes a script).
inline swfw::Actions& anonymous_function(swfw::Actions& a, const std::vector<std::string>& params,
                                         const swfw::Actions& code) {
    std::vector<uint8_t> body = code.bytes();
    body.pop_back();
    std::vector<uint8_t> p{0, uint8_t(params.size()), 0};
    for (const std::string& s : params) {
        p.insert(p.end(), s.begin(), s.end());
        p.push_back(0);
    }
    p.insert(p.end(), {uint8_t(body.size()), uint8_t(body.size() >> 8)});
    return a.op(0x9B, p).raw(body);
}

}  // namespace swftest
