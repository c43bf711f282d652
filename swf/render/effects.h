// What a display object asks of the drawing beyond its own shapes:
// filters, a blend mode, bitmap caching, an opaque background. Placed
// objects (PlaceObject3 and scripts) and button records carry one each.
#pragma once
#include <vector>

#include "swf/render/blend.h"
#include "swf/render/filters.h"

namespace swf {

struct Effects {
    std::vector<Filter> filters;
    BlendMode blend = BlendMode::Normal;
    bool cache_as_bitmap = false;
    bool has_background = false;  // opaqueBackground
    Rgba background;

    // Drawn as a bitmap of its own: cached, as filters force it to be.
    bool cached() const { return cache_as_bitmap || !filters.empty(); }
    // Drawn into a layer first (a cached bitmap or a blend).
    bool layered() const { return cached() || blend != BlendMode::Normal; }
};

}  // namespace swf
