// Shapes and morph shapes: style arrays, edge records, and the paths per
// fill and line style that the renderer draws.
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "swf/format/movie_data.h"

namespace swf {
namespace {

// The value 3 also ends up as Pad, so every two-bit input has a result.
Gradient::Spread spread_of(uint32_t v) {
    return v == 1 ? Gradient::Reflect : v == 2 ? Gradient::Repeat : Gradient::Pad;
}

// Two bits of spread, two of interpolation, four of stop count. 0x53 is 01 01 0011: Reflect,
// LinearRGB, three stops.
void read_gradient_header(uint8_t b, Gradient* g, int* count) {
    g->spread = spread_of(b >> 6);
    g->interp = ((b >> 4) & 3) == 1 ? Gradient::LinearRGB : Gradient::RGB;
    *count = b & 15;
}

// Fill style type codes shared by shapes and morph shapes. Returns false on
// an unknown type (the rest of the record cannot be located).
bool set_fill_type(uint8_t type, FillStyle* f, Gradient::Kind* kind) {
    // Solid and bitmap types return at once. The gradient types only choose a kind and leave the
    // switch for the common end, so `kind` is written for gradients alone.
    switch (type) {
        case 0x00: f->type = FillStyle::Solid; return true;
        case 0x10: *kind = Gradient::Linear; break;
        case 0x12: *kind = Gradient::Radial; break;
        case 0x13: *kind = Gradient::Focal; break;
        case 0x40: case 0x41: case 0x42: case 0x43:
            f->type = FillStyle::BitmapFill;
            // Both bits are stored inverted: 0x41 is smoothed but does not repeat, 0x42 repeats
            // without smoothing.
            f->repeat = (type & 1) == 0;
            f->smooth = (type & 2) == 0;
            return true;
        default: return false;
    }
    f->type = FillStyle::GradientFill;
    f->gradient.kind = *kind;
    return true;
}

// `v` is the version of the shape tag; from 3 on colours carry alpha. A fill has no length field,
// so after a false result nothing that follows it can be located.
bool read_fill(Reader& r, int v, FillStyle* f) {
    Gradient::Kind kind = Gradient::Linear;
    if (!set_fill_type(r.u8(), f, &kind)) return false;
    if (f->type == FillStyle::Solid) {
        f->color = v >= 3 ? r.rgba() : r.rgb();
    } else if (f->type == FillStyle::GradientFill) {
        f->matrix = r.matrix();
        int n;
        read_gradient_header(r.u8(), &f->gradient, &n);
        for (int i = 0; i < n; ++i) {
            GradientStop s;
            s.ratio = r.u8();
            s.color = v >= 3 ? r.rgba() : r.rgb();
            f->gradient.stops.push_back(s);
        }
        // The focal point lies behind the stops, so it can only be read after the loop.
        if (kind == Gradient::Focal) f->gradient.focal = r.fixed8();
    } else {
        f->bitmap_id = r.u16();
        f->matrix = r.matrix();
    }
    return r.ok();
}

StrokeStyle::Cap cap_of(uint32_t v) {
    return v == 1 ? StrokeStyle::NoCap : v == 2 ? StrokeStyle::SquareCap : StrokeStyle::RoundCap;
}

// LINESTYLE2 flags shared by shapes and morph shapes.
void read_line_flags(Reader& r, LineStyle* l) {
    // The fields add up to 16 bits, and the unused ones have to be read to reach end_cap at the
    // end of the second byte. The miter limit is present only for miter joins.
    l->start_cap = cap_of(r.ub(2));
    uint32_t join = r.ub(2);
    l->join = join == 1 ? StrokeStyle::BevelJoin : join == 2 ? StrokeStyle::MiterJoin : StrokeStyle::RoundJoin;
    l->has_fill = r.ub(1);
    l->no_hscale = r.ub(1);
    l->no_vscale = r.ub(1);
    l->pixel_hinting = r.ub(1);
    r.ub(5);
    r.ub(1);  // no close
    l->end_cap = cap_of(r.ub(2));
    if (join == 2) l->miter_limit = r.fixed8();
}

size_t read_count(Reader& r, int v) {
    size_t n = r.u8();
    // 0xFF announces a 16-bit count, except in version 1, where it simply means 255.
    if (n == 0xFF && v >= 2) n = r.u16();
    return n;
}

// Fills come first, then lines, each with its own count. The loops also stop when the reader turns
// bad, so a count larger than the data does not run on.
bool read_styles(Reader& r, int v, StyleTable* t) {
    size_t nf = read_count(r, v);
    for (size_t i = 0; i < nf && r.ok(); ++i) {
        FillStyle f;
        if (!read_fill(r, v, &f)) return false;
        t->fills.push_back(f);
    }
    size_t nl = read_count(r, v);
    for (size_t i = 0; i < nl && r.ok(); ++i) {
        LineStyle l;
        l.width = r.u16();
        if (v >= 4) {
            read_line_flags(r, &l);
            if (l.has_fill) {
                // A filled line stores a fill style in place of the colour, not in addition to it.
                if (!read_fill(r, v, &l.fill)) return false;
            } else {
                l.color = r.rgba();
            }
        } else {
            l.color = v >= 3 ? r.rgba() : r.rgb();
        }
        t->lines.push_back(l);
    }
    return r.ok();
}

// Reads SHAPE records into absolute records. Style tables met on the way
// are appended to `tables` (when given). Returns false when the records
// break off; what was read stays in `out`.
bool read_records(Reader& r, int v, std::vector<StyleTable>* tables, std::vector<ShapeRecord>* out) {
    r.align();
    // The widths of the style indices in bits. They hold until a new style table brings its own
    // pair.
    int fill_bits = int(r.ub(4));
    int line_bits = int(r.ub(4));
    float x = 0, y = 0;
    size_t edges = 0;
    while (r.ok()) {
        if (r.ub(1) == 0) {
            uint32_t flags = r.ub(5);
            // A style change record without any flag is the end of the list, and the only way to
            // leave the loop with true.
            if (flags == 0) return r.ok();
            ShapeRecord s;
            if (flags & 1) {
                int n = int(r.ub(5));
                // A move gives a position in the shape's own space and not a distance from the
                // pen, while edges are relative to the pen.
                x = float(r.sb(n));
                y = float(r.sb(n));
                s.has_move = true;
                s.x1 = x;
                s.y1 = y;
            }
            // An index of 0 means no style. Fields that are not in the record keep their default,
            // and build_geometry recognises a set one by its not being negative.
            if (flags & 2) s.fill0 = int(r.ub(fill_bits));
            if (flags & 4) s.fill1 = int(r.ub(fill_bits));
            if (flags & 8) s.line = int(r.ub(line_bits));
            // In version 1 this flag is ignored. Where new styles are allowed but the caller
            // passed no tables, the list ends as broken.
            if ((flags & 16) && v >= 2) {
                if (!tables) return false;
                StyleTable t;
                if (!read_styles(r, v, &t)) return false;
                tables->push_back(std::move(t));
                // The index of the table in `tables`. parse_shape stores its first table before
                // the records, so the first one met here gets index 1. The new index widths follow
                // directly behind it.
                s.new_table = int(tables->size()) - 1;
                fill_bits = int(r.ub(4));
                line_bits = int(r.ub(4));
            }
            if (!r.ok()) return false;
            out->push_back(std::move(s));
            continue;
        }
        if (++edges > limits::kMaxShapeEdges) return false;
        ShapeRecord e;
        e.edge = true;
        e.x0 = x;
        e.y0 = y;
        bool straight = r.ub(1) != 0;
        // The width is stored less two, so four bits cover 2 to 17.
        int n = int(r.ub(4)) + 2;
        if (straight) {
            float dx = 0, dy = 0;
            // A first bit of 1 means both distances follow. Otherwise a second bit tells a
            // vertical edge from a horizontal one, and only the distance that is not zero is
            // stored.
            if (r.ub(1)) {
                dx = float(r.sb(n));
                dy = float(r.sb(n));
            } else if (r.ub(1)) {
                dy = float(r.sb(n));
            } else {
                dx = float(r.sb(n));
            }
            e.x1 = x + dx;
            e.y1 = y + dy;
            // A straight edge gets its middle as control point: from (0,0) to (20,0) it is (10,0).
            // As a curve it would draw the same line, which lets morph_at mix it with a curved
            // edge.
            e.cx = (x + e.x1) / 2;
            e.cy = (y + e.y1) / 2;
        } else {
            e.curve = true;
            // The distances form a chain: the control point is relative to the start, the end
            // point to the control point.
            e.cx = x + float(r.sb(n));
            e.cy = y + float(r.sb(n));
            e.x1 = e.cx + float(r.sb(n));
            e.y1 = e.cy + float(r.sb(n));
        }
        // Checked before the edge is stored and the pen moves, so a cut edge with zeros in it does
        // not reach `out`.
        if (!r.ok()) return false;
        x = e.x1;
        y = e.y1;
        out->push_back(e);
    }
    return false;
}

// Directed edge of one fill style.
struct DEdge {
    float x0, y0, cx, cy, x1, y1;
    bool curve;
};

// Points match by their exact bits, with no tolerance. Edges join only when their common point was
// computed in the same way on both sides.
uint64_t point_key(float x, float y) {
    uint32_t a, b;
    std::memcpy(&a, &x, 4);
    std::memcpy(&b, &y, 4);
    return (uint64_t(a) << 32) | b;
}

// Joins a style's edges into contours end to start; edges of a well-formed
// shape close up, and a broken contour is closed by the fill rule anyway.
Path join_edges(const std::vector<DEdge>& edges) {
    std::unordered_map<uint64_t, std::vector<size_t>> by_start;
    // Filled from the back so that back() gives the edge with the lowest index. Where several
    // edges leave one point, file order decides.
    for (size_t i = edges.size(); i-- > 0;) by_start[point_key(edges[i].x0, edges[i].y0)].push_back(i);
    std::vector<bool> used(edges.size(), false);
    Path p;
    for (size_t i = 0; i < edges.size(); ++i) {
        if (used[i]) continue;
        uint64_t first = point_key(edges[i].x0, edges[i].y0);
        p.move_to(edges[i].x0, edges[i].y0);
        size_t cur = i;
        while (true) {
            used[cur] = true;
            const DEdge& e = edges[cur];
            if (e.curve) p.quad_to(e.cx, e.cy, e.x1, e.y1);
            else p.line_to(e.x1, e.y1);
            uint64_t key = point_key(e.x1, e.y1);
            // Tested before looking for a successor, so a contour ends as soon as it returns to
            // its start, even if further edges leave from there. Those begin a contour of their
            // own later.
            if (key == first) break;
            auto it = by_start.find(key);
            if (it == by_start.end()) break;
            // An edge that opened a contour was not taken from its list, so used edges may still
            // be in here and are dropped first. Each entry is popped only once, which keeps the
            // joining linear in the number of edges.
            std::vector<size_t>& cands = it->second;
            while (!cands.empty() && used[cands.back()]) cands.pop_back();
            if (cands.empty()) break;
            cur = cands.back();
            cands.pop_back();
        }
    }
    return p;
}

// Collects the edges drawn with one style table, sorted by style index, until flush turns them
// into a layer. Line paths are built directly, as strokes keep the drawing order; fill edges wait
// for join_edges.
struct LayerBuilder {
    ShapeLayer layer;
    std::vector<std::vector<DEdge>> fills;  // by style index
    struct Line {
        Path path;
        float x = 0, y = 0;
    };
    std::vector<Line> lines;

    void flush(std::vector<ShapeLayer>* out) {
        // Starts at 1 because index 0 stands for no style. Styles without edges produce nothing,
        // and a layer with neither fills nor strokes is not stored.
        for (size_t i = 1; i < fills.size(); ++i)
            if (!fills[i].empty()) layer.fills.push_back({int(i), join_edges(fills[i])});
        for (size_t i = 1; i < lines.size(); ++i)
            if (!lines[i].path.empty()) layer.strokes.push_back({int(i), std::move(lines[i].path)});
        if (!layer.fills.empty() || !layer.strokes.empty()) out->push_back(std::move(layer));
        // The layer was possibly moved from, so it is made anew. This also resets its table, which
        // the caller therefore has to set after the flush.
        layer = ShapeLayer();
        fills.clear();
        lines.clear();
    }
};

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Mixed colours are cut to whole values, not rounded, as the player does.
uint8_t lerp8(uint8_t a, uint8_t b, float t) {
    // Clamped before the conversion, because turning a float outside 0 to 255 into uint8_t is
    // undefined. Halfway between 10 and 13 gives 11.5 and thus 11.
    return uint8_t(std::max(0.0f, std::min(255.0f, lerp(float(a), float(b), t))));
}

Rgba lerp_color(Rgba a, Rgba b, float t) {
    return {lerp8(a.r, b.r, t), lerp8(a.g, b.g, t), lerp8(a.b, b.b, t), lerp8(a.a, b.a, t)};
}

Matrix lerp_matrix(const Matrix& a, const Matrix& b, float t) {
    return {lerp(a.a, b.a, t), lerp(a.b, b.b, t), lerp(a.c, b.c, t),
            lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
}

FillStyle lerp_fill(const FillStyle& a, const FillStyle& b, float t) {
    // Starts as a copy of `a`, which supplies what is not mixed, such as the type, the bitmap id
    // and the gradient's spread.
    FillStyle f = a;
    f.color = lerp_color(a.color, b.color, t);
    f.matrix = lerp_matrix(a.matrix, b.matrix, t);
    f.gradient.focal = lerp(a.gradient.focal, b.gradient.focal, t);
    // Goes only as far as both lists have stops; any further stops of `a` stay as they are.
    for (size_t i = 0; i < f.gradient.stops.size() && i < b.gradient.stops.size(); ++i) {
        f.gradient.stops[i].ratio = lerp8(a.gradient.stops[i].ratio, b.gradient.stops[i].ratio, t);
        f.gradient.stops[i].color = lerp_color(a.gradient.stops[i].color, b.gradient.stops[i].color, t);
    }
    return f;
}

// A morph fill style: the two ends of each field side by side.
bool read_morph_fill(Reader& r, FillStyle* a, FillStyle* b) {
    Gradient::Kind kind = Gradient::Linear;
    if (!set_fill_type(r.u8(), a, &kind)) return false;
    *b = *a;
    if (a->type == FillStyle::Solid) {
        a->color = r.rgba();
        b->color = r.rgba();
    } else if (a->type == FillStyle::GradientFill) {
        a->matrix = r.matrix();
        b->matrix = r.matrix();
        int n;
        read_gradient_header(r.u8(), &a->gradient, &n);
        // Copied after the header and before the stops, so both ends share kind, spread and
        // interpolation but collect separate stops.
        b->gradient = a->gradient;
        for (int i = 0; i < n; ++i) {
            GradientStop s;
            s.ratio = r.u8();
            s.color = r.rgba();
            a->gradient.stops.push_back(s);
            s.ratio = r.u8();
            s.color = r.rgba();
            b->gradient.stops.push_back(s);
        }
        if (kind == Gradient::Focal) {
            a->gradient.focal = r.fixed8();
            b->gradient.focal = r.fixed8();
        }
    } else {
        a->bitmap_id = b->bitmap_id = r.u16();
        a->matrix = r.matrix();
        b->matrix = r.matrix();
    }
    return r.ok();
}

}  // namespace

// Turns records into layers, one for each stretch between style tables that draws something. Style
// records only change the three current indices; each edge is then added to every style in force,
// so one edge can serve two fills and a line.
ShapeGeometry build_geometry(const std::vector<ShapeRecord>& records) {
    ShapeGeometry g;
    LayerBuilder b;
    int fill0 = 0, fill1 = 0, line = 0;
    for (const ShapeRecord& rec : records) {
        if (!rec.edge) {
            if (rec.new_table >= 0) {
                b.flush(&g.layers);
                // Has to come after the flush, which resets the layer. The indices go back to
                // none, as the old ones refer to the previous table.
                b.layer.table = rec.new_table;
                fill0 = fill1 = line = 0;
            }
            if (rec.fill0 >= 0) fill0 = rec.fill0;
            if (rec.fill1 >= 0) fill1 = rec.fill1;
            if (rec.line >= 0) line = rec.line;
            continue;
        }
        DEdge e{rec.x0, rec.y0, rec.cx, rec.cy, rec.x1, rec.y1, rec.curve};
        if (fill1 > 0) {
            // The lists grow when an index is first used; without this the access below would run
            // past the end.
            if (b.fills.size() <= size_t(fill1)) b.fills.resize(size_t(fill1) + 1);
            b.fills[size_t(fill1)].push_back(e);
        }
        if (fill0 > 0) {
            if (b.fills.size() <= size_t(fill0)) b.fills.resize(size_t(fill0) + 1);
            // For fill0 the edge is added with its ends swapped, while the control point stays.
            // The edges that bound one fill then run the same way round whichever side named it,
            // and join_edges can link end to start.
            b.fills[size_t(fill0)].push_back({e.x1, e.y1, e.cx, e.cy, e.x0, e.y0, e.curve});
        }
        if (line > 0) {
            if (b.lines.size() <= size_t(line)) b.lines.resize(size_t(line) + 1);
            LayerBuilder::Line& l = b.lines[size_t(line)];
            // A new subpath starts only where the line breaks off. Edges that continue from the
            // last point stay connected, so they get joins instead of caps.
            if (l.path.empty() || l.x != e.x0 || l.y != e.y0) l.path.move_to(e.x0, e.y0);
            if (e.curve) l.path.quad_to(e.cx, e.cy, e.x1, e.y1);
            else l.path.line_to(e.x1, e.y1);
            l.x = e.x1;
            l.y = e.y1;
        }
    }
    b.flush(&g.layers);
    return g;
}

bool parse_shape(Reader& r, int v, ShapeDef* out) {
    out->bounds = r.rect();
    bool nonzero = false;
    if (v >= 4) {
        r.rect();  // edge bounds
        // Bit 0x04 selects the nonzero fill rule. It is held back until build_geometry has made
        // the geometry, since that assignment replaces the whole object.
        nonzero = r.u8() & 0x04;
    }
    StyleTable first;
    if (!read_styles(r, v, &first)) return false;
    // Becomes table 0; read_records appends the later ones behind it.
    out->tables.push_back(std::move(first));
    std::vector<ShapeRecord> records;
    // A damaged record list still shows the edges before the damage.
    read_records(r, v, &out->tables, &records);
    out->geometry = build_geometry(records);
    out->geometry.nonzero = nonzero;
    return true;
}

bool parse_glyph(Reader& r, Path* out) {
    std::vector<ShapeRecord> records;
    // Glyph records bring no styles, so no table list is passed. The outlines read before a break
    // are still added to `out`, while the result tells the caller that they are not whole.
    bool whole = read_records(r, 1, nullptr, &records);
    // Outlines are filled whichever side their edges name.
    for (const ShapeLayer& layer : build_geometry(records).layers)
        for (const StyledPath& f : layer.fills) out->append(f.path, Matrix());
    return whole;
}

bool parse_morph_shape(Reader& r, int v, MorphShapeDef* out) {
    out->start_bounds = r.rect();
    out->end_bounds = r.rect();
    if (v >= 2) {
        r.rect();
        r.rect();
        r.u8();
    }
    uint32_t offset = r.u32();
    // The offset counts from the byte after the offset field, so the position is taken right here.
    // With the field at 20 to 23 and an offset of 100, the end edges start at 124.
    size_t end_edges = r.pos() + offset;
    size_t nf = read_count(r, 2);
    for (size_t i = 0; i < nf && r.ok(); ++i) {
        FillStyle a, b;
        if (!read_morph_fill(r, &a, &b)) return false;
        // Both lists grow together. morph_at relies on this when it uses one index for start and
        // end styles.
        out->start_styles.fills.push_back(a);
        out->end_styles.fills.push_back(b);
    }
    size_t nl = read_count(r, 2);
    for (size_t i = 0; i < nl && r.ok(); ++i) {
        LineStyle a, b;
        a.width = r.u16();
        b.width = r.u16();
        if (v >= 2) {
            read_line_flags(r, &a);
            if (a.has_fill) {
                if (!read_morph_fill(r, &a.fill, &b.fill)) return false;
            } else {
                a.color = r.rgba();
                b.color = r.rgba();
            }
            // The flags are stored once for both ends. The end style takes them from `a` and keeps
            // only its own width, colour and fill.
            LineStyle flags = a;
            flags.width = b.width;
            flags.color = b.color;
            flags.fill = b.fill;
            b = flags;
        } else {
            a.color = r.rgba();
            b.color = r.rgba();
        }
        out->start_styles.lines.push_back(a);
        out->end_styles.lines.push_back(b);
    }
    if (!r.ok()) return false;
    // Morph shapes have one style table: new styles in their records are invalid.
    read_records(r, 1, nullptr, &out->start_records);
    // Without reachable end edges the shape is still usable if it has start records, as morph_at
    // then leaves the start edges in place.
    if (offset == 0 || end_edges > r.size()) return !out->start_records.empty();
    // Jumps instead of reading on, because the start records may have broken off early or may be
    // followed by other bytes.
    r.seek(end_edges);
    read_records(r, 1, nullptr, &out->end_records);
    return true;
}

// Builds the styles and geometry for a ratio, where t = 0 gives the start and 1 the end. Both
// outputs are replaced, so the caller may reuse the same objects.
void morph_at(const MorphShapeDef& def, float t, StyleTable* styles, ShapeGeometry* geometry) {
    styles->fills.clear();
    styles->lines.clear();
    for (size_t i = 0; i < def.start_styles.fills.size(); ++i)
        styles->fills.push_back(lerp_fill(def.start_styles.fills[i], def.end_styles.fills[i], t));
    for (size_t i = 0; i < def.start_styles.lines.size(); ++i) {
        const LineStyle& a = def.start_styles.lines[i];
        const LineStyle& b = def.end_styles.lines[i];
        LineStyle l = a;
        // Widths are rounded, unlike colours: halfway between 20 and 25 is 22.5 and becomes 23.
        l.width = uint16_t(std::lround(lerp(a.width, b.width, t)));
        l.color = lerp_color(a.color, b.color, t);
        l.fill = lerp_fill(a.fill, b.fill, t);
        styles->lines.push_back(l);
    }
    // Edges pair up in order; the end shape's style changes only move, so
    // a move goes where the next end edge starts. Points are mixed from
    // absolute coordinates so that shared vertices stay identical.
    std::vector<ShapeRecord> mixed;
    const std::vector<ShapeRecord>& end = def.end_records;
    size_t j = 0;
    // Skips style and move records but does not consume the edge it finds. Several start records
    // in a row can thus look at the same end edge, until a start edge takes it through the
    // increment of j below.
    auto next_end_edge = [&]() -> const ShapeRecord* {
        while (j < end.size() && !end[j].edge) ++j;
        return j < end.size() ? &end[j] : nullptr;
    };
    for (const ShapeRecord& s : def.start_records) {
        ShapeRecord m = s;
        const ShapeRecord* e = next_end_edge();
        if (!s.edge) {
            // Style changes are copied as they are; only a move needs mixing. With no end edge
            // left, it stays at the start position.
            if (s.has_move && e) {
                m.x1 = lerp(s.x1, e->x0, t);
                m.y1 = lerp(s.y1, e->y0, t);
            }
            mixed.push_back(m);
            continue;
        }
        if (!e) e = &s;  // missing end edge: the start edge stays as it is
        ++j;
        // If either side is curved, the result is drawn as a curve. The straight side takes part
        // with the middle point that read_records gave it.
        m.curve = s.curve || e->curve;
        m.x0 = lerp(s.x0, e->x0, t);
        m.y0 = lerp(s.y0, e->y0, t);
        m.cx = lerp(s.cx, e->cx, t);
        m.cy = lerp(s.cy, e->cy, t);
        m.x1 = lerp(s.x1, e->x1, t);
        m.y1 = lerp(s.y1, e->y1, t);
        mixed.push_back(m);
    }
    *geometry = build_geometry(mixed);
}

}  // namespace swf
