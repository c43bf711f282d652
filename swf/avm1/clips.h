// Clips made by script: the depth ranges scripts see, the classes
// Object.registerClass ties to exported sprites, and the helpers the
// MovieClip methods and the matching actions share (movieclip_create.cpp).
#pragma once
#include <memory>
#include <string>

#include "swf/avm1/avm1.h"

namespace swf {
namespace avm1 {

// A script's depth is the display list's less kDepthOffset: what the
// timeline places (depth 1 up) comes out negative, what scripts make
// lives from 0 up.
constexpr int kDepthOffset = 16384;
constexpr int kMaxDepth = 2130706428;           // the deepest a script may place anything
constexpr int kMaxRemovableDepth = 2130706415;  // removeMovieClip works from kDepthOffset to here

constexpr int kMaxLevel = 100000;  // _levelN

// _root as the clip sees it: the main timeline of its level, or the
// nearest clip around it (itself included) with _lockroot set.
std::shared_ptr<Clip> root_of(std::shared_ptr<Clip> clip);
// "_level" and a number: the level (`name` case folded as Vm::key folds it).
// A variable's name may go on after the digits ("_level0undefined" is
// _level0): `any_tail` lets it.
bool level_name(const std::string& name, int* level, bool any_tail = false);
// The clip a target path names from `from` ("a.b", "/a/b", "../a",
// "_parent.a", "_root.a", "_level1.a"), or null.
std::shared_ptr<Clip> clip_at(Vm& vm, const std::shared_ptr<Clip>& from, const std::string& path);
// The clip a method's target argument names: a clip's object, or a path
// from `from` as anything else reads as a string (an empty one names none).
std::shared_ptr<Clip> target_clip(Vm& vm, const std::shared_ptr<Clip>& from, const Value& t);

// A script's depth argument as the display list's depth (wrapped to 32
// bits as the player converts it), or -1 when out of range.
int display_depth(Vm& vm, const Value& depth);
// The clip's depth in its parent's display list (0 for a root).
int depth_of(const Clip& clip);

std::shared_ptr<Clip> duplicate(Vm& vm, const std::shared_ptr<Clip>& clip, const std::string& name,
                                const Value& depth, const Value& init);
// Only clips at script depths go; the timeline's own stay.
void remove(Vm& vm, const std::shared_ptr<Clip>& clip);

// Keeps an object from the collector while the host holds it (on), or no longer.
void hold(Vm& vm, const Value& v, bool on);

// The constructor registered for an exported sprite, or undefined.
Value clip_class(Vm& vm, const std::string& export_name);
// Gives a new clip its class's prototype, then the init object's
// properties, runs its construct events, then the constructor on it.
void construct_clip(Vm& vm, const std::shared_ptr<Clip>& clip, const Value& ctor, const Value& init);

// Loading (movieclip_loader.cpp): what the GetURL actions ask, and the
// events a MovieClipLoader tells its listeners.
void load_url(Vm& vm, const std::shared_ptr<Clip>& from, const std::string& url, const std::string& target,
              bool target_is_clip, bool variables);
void tell_loader(Vm& vm, const Value& loader, const char* event, Args args, int* budget, int limit);

}  // namespace avm1
}  // namespace swf
