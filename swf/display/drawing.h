// A clip's drawing, made by the drawing API of scripts (lineStyle,
// beginFill, lineTo, ...): fills and lines kept in the order they were
// drawn, drawn beneath the clip's children.
#pragma once
#include <cstdint>
#include <vector>

#include "swf/display/bounds.h"
#include "swf/format/movie_data.h"

namespace swf {

class Drawing {
public:
    // One thing to draw: a fill (even-odd, as the drawing API fills) or a
    // line, its path in twips.
    struct Item {
        bool is_fill = true;
        FillStyle fill;
        LineStyle line;
        Path path;
    };

    void clear();
    // beginFill and its gradient and bitmap kinds; a new fill ends the one before.
    void begin_fill(const FillStyle& f);
    void end_fill();
    // lineStyle: lines from here on (nullptr: none).
    void line_style(const LineStyle* l);
    // lineGradientStyle: the current line's paint from here on.
    void line_fill(const FillStyle& f);
    void move_to(float x, float y);  // twips
    void line_to(float x, float y);
    void curve_to(float cx, float cy, float x, float y);

    // Everything to draw, in order: what is finished, then the open fill,
    // then the lines drawn while it was
    // open, then the current line.
    std::vector<const Item*> items() const;
    bool empty() const { return items_.empty() && !has_fill_ && pending_.empty() && !has_line_; }
    // The box around the drawing mapped by m, lines by half their width.
    Bounds bounds(const Matrix& m) const;
    // Whether a point in the clip's twips lies on a fill (even-odd) or
    // within half a line's width of a line (at least half a pixel).
    bool contains(float x, float y) const;
    // Changes with every call that changes the picture.
    uint64_t revision() const { return revision_; }
    // Whether it paints with a script's bitmap, whose pixels change without
    // a new revision.
    bool shows_script_bitmap() const;

private:
    void close_fill();
    void finish_line(bool pending);
    void add(Path::Verb v, std::initializer_list<float> pts);

    std::vector<Item> items_;
    Item fill_, line_;
    bool has_fill_ = false, has_line_ = false;
    std::vector<Item> pending_;  // lines finished while the fill is open
    float x_ = 0, y_ = 0;        // the pen
    float start_x_ = 0, start_y_ = 0;  // where the open fill's contour began
    uint64_t revision_ = 0;
    size_t verbs_ = 0;
};

namespace limits {
constexpr size_t kMaxDrawingVerbs = 1000000;  // one clip's drawing; more calls are ignored
}

}  // namespace swf
