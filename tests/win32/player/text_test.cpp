// Text in the real screen saver under Wine: a Japanese device-font field
// of an SWF 5 movie (Shift_JIS, the system's code page 932) and a field
// with an embedded font both put text pixels on the screen where the
// fields are, and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "saver.h"
#include "swfwriter.h"

namespace {

// 200 x 150 stage, white: a field at (10, 10)-(190, 60), nothing below.
pt::Bytes FieldMovie(int version, bool embedded) {
    swfw::MovieWriter m(version, 200, 150, 12);
    m.background({255, 255, 255});
    swfw::FontSpec font;
    font.name = embedded ? "Boxes" : "_sans";
    if (embedded) {
        swfw::FontGlyph g;
        g.code = 'A';
        g.advance = 800;
        int f = g.shape.add_fill(swfw::Fill::solid({0, 0, 0}));
        g.shape.style(-1, f, -1);
        g.shape.rect(0, -700, 600, 700);
        font.glyphs.push_back(g);
    }
    m.define_font(1, font);
    swfw::EditText e;
    e.font = 1;
    e.height = 30 * 20;
    e.xmin = 10 * 20, e.xmax = 190 * 20, e.ymin = 10 * 20, e.ymax = 60 * 20;
    e.use_outlines = embedded;
    e.has_text = true;
    // 日本語のテキスト in Shift_JIS
    e.text = embedded ? "AAAA" : "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67";
    m.define_edit_text(2, e);
    m.place(1, 2);
    for (int i = 0; i < 12; ++i) m.show_frame();
    std::vector<uint8_t> bytes = m.finish(false);
    return pt::Bytes(bytes.begin(), bytes.end());
}

// Screen pixels per stage pixel (the stage is letterboxed on the screen).
double ScreenScale() {
    return std::min(::GetSystemMetrics(SM_CXSCREEN) / 200.0, ::GetSystemMetrics(SM_CYSCREEN) / 150.0);
}

// Dark pixels on the screen inside a rectangle of the stage.
int DarkPixels(int x0, int y0, int x1, int y1) {
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    const double s = ScreenScale();
    const int ox = static_cast<int>((w - 200 * s) / 2), oy = static_cast<int>((h - 150 * s) / 2);
    const int left = ox + static_cast<int>(x0 * s), top = oy + static_cast<int>(y0 * s);
    const int cw = static_cast<int>((x1 - x0) * s), ch = static_cast<int>((y1 - y0) * s);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cw;
    bi.bmiHeader.biHeight = -ch;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bmp);
    ::BitBlt(dc, 0, 0, cw, ch, screen, left, top, SRCCOPY);
    int n = 0;
    const auto* px = static_cast<const DWORD*>(bits);
    for (int i = 0; i < cw * ch; ++i)
        n += (px[i] & 0xFF) < 96 && ((px[i] >> 8) & 0xFF) < 96 && ((px[i] >> 16) & 0xFF) < 96;
    ::SelectObject(dc, old);
    ::DeleteObject(bmp);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return n;
}

TEST(ScreenSaverText, FieldsShowTheirText) {
    struct Case {
        const char* name;
        int version;
        bool embedded;
    } cases[] = {{"Japanese device font, SWF 5", 5, false}, {"embedded font", 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::Saver s(REELSCREEN_STUB, FieldMovie(c.version, c.embedded));
        ASSERT_TRUE(s.Start());
        // The window is black until the first frame is painted: wait for the
        // white stage below the field, then for glyphs (not a dark box) in it.
        int in_field = 0, below = -1;
        const int field_area = 180 * 50;
        auto shows_text = [&] {
            below = DarkPixels(0, 70, 200, 150);
            in_field = DarkPixels(10, 10, 190, 60);
            return below == 0 && in_field > 400 && in_field < field_area * ScreenScale() * ScreenScale() / 2;
        };
        EXPECT_TRUE(ts::WaitUntil(shows_text, ts::kWaitMs)) << "in the field " << in_field << ", below " << below;
        ::PostMessageA(s.player, WM_KEYDOWN, 'A', 0x001E0001);
        EXPECT_TRUE(s.Ends(ts::kWaitMs));
    }
}

}  // namespace
