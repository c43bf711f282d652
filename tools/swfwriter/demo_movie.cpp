// The demo movie: a gradient sky, a turning flower of gradient
// petals, stars that breathe into circles and glowing dots on an orbit.
// 120 frames at 30 fps; the last frame jumps back to the first, so the
// movie loops whatever the player's loop setting.
#include "demo_movie.h"

#include <cmath>

#include "swfwriter.h"

namespace swfw {
namespace {

const int W = 640, H = 480;  // stage pixels
const int kFrames = 120;
const double kPi = 3.14159265358979323846;

// Pixels to twips, 20 to a pixel, rounded to the nearest: 0.26 px is 5.2 and gives 5.
int tw(double px) { return int(std::lround(px * 20)); }

// An ellipse of quadratic arcs around (cx, cy), in twips.
void ellipse(ShapeBuilder& s, int cx, int cy, int rx, int ry) {
    // Each arc spans 45 degrees. Its control point lies at the middle angle, where the tangents of
    // both ends meet, at 1 / cos(22.5°) = 1.082 times the radius. The last arc rounds back to the
    // starting point, which closes the outline.
    double k = 1 / std::cos(kPi / 8);
    s.move_to(cx + rx, cy);
    for (int i = 0; i < 8; ++i) {
        double am = (i + 0.5) * kPi / 4, a1 = (i + 1) * kPi / 4;
        s.curve_to(cx + int(std::lround(rx * k * std::cos(am))), cy + int(std::lround(ry * k * std::sin(am))),
                   cx + int(std::lround(rx * std::cos(a1))), cy + int(std::lround(ry * std::sin(a1))));
    }
}

// h counts turns of the colour wheel, so 0 and 1 are the same colour. Channels are a third of a
// turn apart and stay within 80 to 255: h = 0 gives 255, 124, 124, a light red.
Color hue(double h, uint8_t a = 255) {
    auto ch = [h](double off) {
        double v = 0.5 + 0.5 * std::cos(2 * kPi * (h + off));
        return uint8_t(std::lround(80 + 175 * v));
    };
    return {ch(0), ch(2.0 / 3), ch(1.0 / 3), a};
}

}  // namespace

// Defines the characters first, then writes the frames that place them. A character must be
// defined before something uses it, which is why the flower's centre, 4, comes before the flower,
// 3.
std::vector<uint8_t> demo_movie() {
    MovieWriter m(8, W, H, 30);
    m.background({12, 14, 38});

    // 1: the sky, a vertical gradient over the stage.
    ShapeBuilder sky;
    // A gradient is defined on a square 32768 twips wide around the origin. The scale shrinks it
    // to the stage height of 9600 twips, the quarter turn makes it run vertically, and the
    // translation centres it.
    int f = sky.add_fill(Fill::linear(Mat::srt(tw(H) / 32768.0f, tw(H) / 32768.0f, float(kPi / 2), tw(W / 2), tw(H / 2)),
                                      {{0, {18, 22, 70, 255}}, {140, {60, 30, 96, 255}}, {255, {200, 90, 80, 255}}}));
    sky.style(-1, f, -1);
    sky.rect(0, 0, tw(W), tw(H));
    m.define_shape(1, sky);

    // 2: a petal with a radial gradient from a warm core to a pale rim.
    ShapeBuilder petal;
    int rx = tw(70), ry = tw(26);
    // The gradient's radius is 16384, so a scale of 2 * rx / 32768 makes it exactly rx, and the
    // last colour falls on the outline. Changing the petal's size in rx and ry keeps both in step.
    f = petal.add_fill(Fill::radial(Mat::srt(2.0f * rx / 32768, 2.0f * ry / 32768, 0, rx, 0),
                                    {{0, {255, 240, 170, 255}}, {150, {250, 120, 150, 230}}, {255, {150, 60, 200, 200}}}));
    int l = petal.add_line({20, {255, 255, 255, 120}});
    petal.style(-1, f, l);
    // Centred at (rx, 0), the petal has its tip on the origin, so the rotations in the flower
    // swing it around that tip.
    ellipse(petal, rx, 0, rx, ry);
    m.define_shape(2, petal);

    // 3: the flower, six petals in a sprite, and a bright centre.
    ShapeBuilder heart;
    f = heart.add_fill(Fill::radial(Mat::srt(tw(36) / 32768.0f, tw(36) / 32768.0f, 0, 0, 0),
                                    {{0, {255, 255, 255, 255}}, {255, {255, 190, 60, 255}}}));
    heart.style(-1, f, -1);
    heart.circle(0, 0, tw(18));
    m.define_shape(4, heart);
    Timeline flower;
    // Petals stand 60 degrees apart on depths 1 to 6; the centre on depth 7 covers their tips.
    for (int i = 0; i < 6; ++i) flower.place(uint16_t(i + 1), 2, Mat::srt(1, 1, float(i * kPi / 3), 0, 0));
    flower.place(7, 4);
    flower.show_frame();
    m.define_sprite(3, flower);

    // 5: a star that morphs into a circle.
    ShapeBuilder star, round;
    int fs = star.add_fill(Fill::solid({255, 215, 90, 255}));
    int ls = star.add_line({30, {255, 255, 255, 200}});
    // A morph pairs the styles of its two shapes by position, so this shape needs one fill and one
    // line, added in the same order as the star's.
    round.add_fill(Fill::solid({90, 220, 255, 220}));
    round.add_line({60, {255, 255, 255, 90}});
    star.style(-1, fs, ls);
    const int points = 5, r_out = tw(40), r_in = tw(17), r_round = tw(30);
    // Ten edges need eleven points: even ones lie on the outer radius, odd ones on the inner, and
    // point 10 falls on point 0.
    for (int i = 0; i <= 2 * points; ++i) {
        double a = -kPi / 2 + i * kPi / points;
        int r = (i % 2) ? r_in : r_out;
        int x = int(std::lround(r * std::cos(a))), y = int(std::lround(r * std::sin(a)));
        if (i == 0) {
            star.move_to(x, y);
            round.move_to(int(std::lround(r_round * std::cos(a))), int(std::lround(r_round * std::sin(a))));
            continue;
        }
        star.line_to(x, y);
        double am = a - kPi / (2 * points);
        double k = 1 / std::cos(kPi / (2 * points));
        // One arc for each star edge, because the morph also pairs edges in order. Each arc spans
        // 36 degrees, with its control point at the middle angle.
        round.curve_to(int(std::lround(r_round * k * std::cos(am))), int(std::lround(r_round * k * std::sin(am))),
                       int(std::lround(r_round * std::cos(a))), int(std::lround(r_round * std::sin(a))));
    }
    m.define_morph(5, star, round);

    // 6: a glowing dot.
    ShapeBuilder dot;
    // The gradient ends at the dot's radius of 16 px with alpha 0, so the glow fades out without a
    // visible edge.
    f = dot.add_fill(Fill::radial(Mat::srt(tw(32) / 32768.0f, tw(32) / 32768.0f, 0, 0, 0),
                                  {{0, {255, 255, 255, 255}}, {60, {255, 255, 255, 200}}, {255, {255, 255, 255, 0}}}));
    dot.style(-1, f, -1);
    dot.circle(0, 0, tw(16));
    m.define_shape(6, dot);

    const int kDots = 14, kStars = 4;
    for (int frame = 0; frame < kFrames; ++frame) {
        // t stops at 119/120, one step short of 1. The motions below come back to their start at t
        // = 1, so the jump to frame 0 shows no jerk.
        double t = double(frame) / kFrames;
        bool first = frame == 0;
        if (first) m.place(1, 1);
        for (int i = 0; i < kDots; ++i) {
            double a = 2 * kPi * (t + double(i) / kDots);
            double r = 190 + 25 * std::sin(4 * kPi * t + i);
            Place p;
            // Depths must not collide: the sky has 1, the dots 10 to 23, the stars 40 to 43 and
            // the flower 60.
            p.depth = uint16_t(10 + i);
            // The first frame places the character; later ones move what is already at that depth,
            // with no id.
            p.id = first ? 6 : -1;
            p.move = !first;
            p.has_matrix = true;
            float s = float(1.0 + 0.4 * std::sin(2 * kPi * (2 * t + double(i) / kDots)));
            p.matrix = Mat::srt(s, s, 0, tw(W / 2 + r * std::cos(a)), tw(H / 2 + 0.55 * r * std::sin(a)));
            // The tint multiplies the white dot and is set once, since a move without a colour
            // transform keeps the old one.
            if (first) {
                Color c = hue(double(i) / kDots);
                p.has_cxform = true;
                p.cxform.mul[0] = c.r / 255.0f;
                p.cxform.mul[1] = c.g / 255.0f;
                p.cxform.mul[2] = c.b / 255.0f;
            }
            m.place(p);
        }
        for (int i = 0; i < kStars; ++i) {
            double phase = t + double(i) / kStars;
            Place p;
            p.depth = uint16_t(40 + i);
            p.id = first ? 5 : -1;
            p.move = !first;
            p.has_matrix = true;
            // The low bit of i picks left or right, the next one top or bottom: 0 is the corner at
            // (90, 80), 3 the one at (550, 400).
            int x = (i % 2) ? W - 90 : 90, y = (i / 2) ? H - 80 : 80;
            p.matrix = Mat::srt(1.2f, 1.2f, float(-2 * kPi * t * (i % 2 ? 1 : -1)), tw(x), tw(y));
            // Ratio 0 is the star and 65535 the circle: phase 0 gives 0, phase 0.5 gives 65535.
            // The cosine eases the change at both ends.
            p.ratio = int(std::lround((1 - std::cos(2 * kPi * phase)) / 2 * 65535));
            m.place(p);
        }
        Place fl;
        fl.depth = 60;
        fl.id = first ? 3 : -1;
        fl.move = !first;
        fl.has_matrix = true;
        float s = float(1.0 + 0.12 * std::sin(4 * kPi * t));
        // A third of a turn per loop is enough: the six petals look the same after 120 degrees.
        fl.matrix = Mat::srt(s, s, float(2 * kPi * t / 3), tw(W / 2), tw(H / 2));
        m.place(fl);
        // Going to a frame leaves the timeline stopped, so play must follow.
        if (frame == kFrames - 1) m.action(Actions().goto_frame(0).play());
        m.show_frame();
    }

    return m.finish(true);
}

}  // namespace swfw
