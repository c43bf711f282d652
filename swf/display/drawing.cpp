// The drawing API's picture: a fill is closed back to where its contour
// began before anything moves on; lines drawn while a fill is open go on
// top of that fill.
#include "swf/display/drawing.h"

#include <algorithm>
#include <cmath>

#include "swf/display/hit_test.h"

namespace swf {

// The revision goes on counting: caches keyed on it must not see an old picture.
void Drawing::clear() {
    uint64_t r = revision_;
    *this = Drawing();
    revision_ = r + 1;
}

void Drawing::add(Path::Verb v, std::initializer_list<float> pts) {
    if (verbs_ >= limits::kMaxDrawingVerbs) return;
    ++verbs_;
    ++revision_;
    for (Item* it : {has_fill_ ? &fill_ : nullptr, has_line_ ? &line_ : nullptr}) {
        if (!it) continue;
        if (it->path.empty()) it->path.move_to(x_, y_);
        if (v == Path::Line) it->path.line_to(pts.begin()[0], pts.begin()[1]);
        else it->path.quad_to(pts.begin()[0], pts.begin()[1], pts.begin()[2], pts.begin()[3]);
    }
}

// Closes the open fill's contour with a line back to its start.
void Drawing::close_fill() {
    if (has_fill_ && (x_ != start_x_ || y_ != start_y_)) {
        add(Path::Line, {start_x_, start_y_});
        x_ = start_x_, y_ = start_y_;
    }
}

void Drawing::finish_line(bool pending) {
    if (!has_line_) return;
    if (!line_.path.empty()) (pending ? pending_ : items_).push_back(std::move(line_));
    line_.path.clear();
}

void Drawing::begin_fill(const FillStyle& f) {
    end_fill();
    fill_ = Item();
    fill_.fill = f;
    has_fill_ = true;
    start_x_ = x_, start_y_ = y_;
    ++revision_;
}

void Drawing::end_fill() {
    if (!has_fill_) return;
    close_fill();
    if (!fill_.path.empty()) items_.push_back(std::move(fill_));
    has_fill_ = false;
    finish_line(false);
    for (Item& l : pending_) items_.push_back(std::move(l));
    pending_.clear();
    start_x_ = x_, start_y_ = y_;
    ++revision_;
}

void Drawing::line_style(const LineStyle* l) {
    finish_line(has_fill_);
    has_line_ = l != nullptr;
    if (l) {
        line_ = Item();
        line_.is_fill = false;
        line_.line = *l;
    }
    ++revision_;
}

void Drawing::line_fill(const FillStyle& f) {
    if (!has_line_) return;
    LineStyle l = line_.line;
    l.has_fill = true;
    l.fill = f;
    line_style(&l);
}

void Drawing::move_to(float x, float y) {
    close_fill();
    if (verbs_ >= limits::kMaxDrawingVerbs) return;
    ++verbs_;
    ++revision_;
    x_ = start_x_ = x;
    y_ = start_y_ = y;
    if (has_fill_) fill_.path.move_to(x, y);
    if (has_line_) line_.path.move_to(x, y);
}

void Drawing::line_to(float x, float y) {
    add(Path::Line, {x, y});
    x_ = x, y_ = y;
}

void Drawing::curve_to(float cx, float cy, float x, float y) {
    add(Path::Quad, {cx, cy, x, y});
    x_ = x, y_ = y;
}

std::vector<const Drawing::Item*> Drawing::items() const {
    std::vector<const Item*> out;
    for (const Item& i : items_) out.push_back(&i);
    // Drawing and hit tests close every fill contour, so the open fill needs no copy.
    if (has_fill_ && !fill_.path.empty()) out.push_back(&fill_);
    for (const Item& l : pending_) out.push_back(&l);
    if (has_line_ && !line_.path.empty()) out.push_back(&line_);
    return out;
}

Bounds Drawing::bounds(const Matrix& m) const {
    Bounds b;
    for (const Item* it : items()) {
        Bounds p = path_bounds(it->path, Matrix());
        if (p.x0 > p.x1) continue;  // no points
        float pad = it->is_fill ? 0 : float(it->line.width) / 2;
        b.unite(rect_bounds(Rect{int32_t(std::floor(p.x0 - pad)), int32_t(std::ceil(p.x1 + pad)),
                                 int32_t(std::floor(p.y0 - pad)), int32_t(std::ceil(p.y1 + pad))},
                            m));
    }
    return b;
}

bool Drawing::shows_script_bitmap() const {
    for (const Item* it : items())
        if (it->fill.bitmap) return true;
    return false;
}

bool Drawing::contains(float x, float y) const {
    for (const Item* it : items()) {
        if (it->is_fill ? fill_contains(it->path, false, x, y)
                        : path_near(it->path, std::max(float(it->line.width), 20.0f) / 2, x, y))
            return true;
    }
    return false;
}

}  // namespace swf
