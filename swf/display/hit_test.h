// Geometry of hit tests: whether a point lies on a shape's fills or
// outlines, in the shape's own twips.
#pragma once
#include <vector>

#include "swf/format/movie_data.h"

namespace swf {

// Fills count by the shape's fill rule, outlines by half their width (at
// least a pixel's worth, so hairlines can be hit). `tables` are the shape's style
// tables; a morph shape passes its one table as `single`.
bool shape_contains(const ShapeGeometry& g, const std::vector<StyleTable>* tables, const StyleTable* single,
                    float x, float y);

// Whether a point lies within `reach` of a path's outline (not closed).
bool path_near(const Path& path, float reach, float x, float y);

// Whether a closed path's fill covers a point, by the non-zero winding rule
// or else the even-odd rule; curves flattened.
bool fill_contains(const Path& path, bool nonzero, float x, float y);

}  // namespace swf
