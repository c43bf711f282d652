// flash.filters for scripts, and the way between their objects and the
// filters the renderer draws.
#pragma once
#include <memory>

#include "swf/avm1/avm1.h"
#include "swf/render/filters.h"

namespace swf {
namespace avm1 {

void install_filters(Vm& vm);  // filters.cpp: flash.filters.*

// The filter a script's filter object stands for; false for anything else.
bool filter_of(const Value& v, Filter* out);
// A new script object of the filter's class.
Value filter_object(Vm& vm, const Filter& f);

void install_bitmap_data(Vm& vm);  // bitmap_data.cpp: flash.display.BitmapData

// The pixels of a BitmapData object (bitmap_data.cpp), or nullptr for
// anything else and a disposed one; shared, so what shows them follows
// their changes.
std::shared_ptr<const Bitmap> bitmap_of(const Value& v);
std::shared_ptr<Bitmap> bitmap_storage(const Value& v);

}  // namespace avm1
}  // namespace swf
