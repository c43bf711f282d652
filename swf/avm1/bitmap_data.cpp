// flash.display.BitmapData for scripts: a bitmap of straight or
// transparent pixels that scripts fill, copy, filter and draw into, and
// that clips show (attachBitmap, beginBitmapFill). The pixel work is in
// swf/render/bitmap_ops.
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/avm1/clips.h"
#include "swf/avm1/filters.h"
#include "swf/render/bitmap_ops.h"
#include "swf/render/blend.h"

namespace swf {
namespace avm1 {
namespace {

using bitmap::IRect;

// The native half of a script's BitmapData object. Whether image is set is what tells a usable
// bitmap from a disposed one, so methods reach it through live() instead of trusting the object
// alone. The transparent flag is handed to nearly every pixel operation, since the pixels
// themselves do not say which kind of bitmap they belong to.
struct BitmapDataObj : NativeData {
    std::shared_ptr<Bitmap> image;  // nullptr once disposed; shared with what shows it
    bool transparent = true;
    // A disposed bitmap counts as zero bytes here even if something else still holds its pixels.
    size_t bytes() const override { return image ? image->pixels.size() * sizeof(Pixel) : 0; }
};

// Pixels count against the script memory like everything else scripts make.
bool charge_pixels(Vm& vm, size_t count) { return vm.grow(count * sizeof(Pixel)); }

// Gives the data of a disposed bitmap too, which live() hides. copy_error needs that to tell
// "disposed" from "not a bitmap".
BitmapDataObj* bd_of(const Value& v) { return data_of<BitmapDataObj>(v); }

// The bitmap behind `self`, or nullptr when it is none or disposed.
BitmapDataObj* live(const Value& self) {
    BitmapDataObj* d = bd_of(self);
    return d && d->image ? d : nullptr;
}

// A missing argument takes its default; one given, undefined included, is
// converted as it is.
int int_arg(Vm& vm, const Args& a, size_t i, int dflt = 0) {
    return i < a.size() ? to_int32(vm.to_num(a[i])) : dflt;
}

// The movie's version goes into the conversion because the truth of some values, strings above
// all, depends on it.
bool bool_arg(Vm& vm, const Args& a, size_t i, bool dflt) {
    return i < a.size() ? to_boolean(a[i], vm.version()) : dflt;
}

// Any object with all four of x, y, width and height.
bool rect_arg(Vm& vm, const Value& v, IRect* r) {
    // On failure *r keeps its old contents, because it is written only after all four fields have
    // been read. Callers must not use it then.
    if (v.type != Value::Obj) return false;
    double f[4];
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        Value field = vm.get_member(v, names[i]);
        // One missing field rejects the whole rectangle. hit_test relies on this to fall back to
        // reading the object as a point.
        if (field.type == Value::Undefined) return false;
        f[i] = vm.to_num(field);
    }
    *r = {to_int32(f[0]), to_int32(f[1]), to_int32(f[2]), to_int32(f[3])};
    return true;
}

// Cannot fail, unlike rect_arg: whatever is not an object stands for the point (0, 0). Both
// outputs are written in every case, so callers may pass uninitialised variables.
void point_arg(Vm& vm, const Value& v, int* x, int* y) {
    *x = v.type == Value::Obj ? to_int32(vm.to_num(vm.get_member(v, "x"))) : 0;
    *y = v.type == Value::Obj ? to_int32(vm.to_num(vm.get_member(v, "y"))) : 0;
}

// Builds the result through the script class flash.geom.Rectangle, looked up on each call, so
// scripts get a real instance with its methods and not a bare object.
Value rectangle(Vm& vm, IRect r) {
    Value ctor = vm.get_member(Value::object(vm.package("flash.geom")), "Rectangle");
    Args a{Value::number(r.x), Value::number(r.y), Value::number(r.w), Value::number(r.h)};
    return vm.construct(ctor, a);
}

// The largest bitmap a movie of this version may make.
bool size_allowed(int version, double w, double h) {
    // Written as a negated test so that NaN is refused as well: every comparison with NaN is
    // false, and w < 1 || h < 1 would let it through.
    if (!(w >= 1 && h >= 1)) return false;
    // Up to version 9 only the sides are limited, which allows 2880 x 2880 = 8294400 pixels at
    // most.
    if (version <= 9) return w <= 2880 && h <= 2880;
    // Later versions limit the area too. 8191 x 2048 = 16775168 passes, while 4096 x 4096 =
    // 16777216 is one pixel too many. The product is taken in doubles, so it cannot overflow an
    // int.
    return w <= 8191 && h <= 8191 && w * h <= 16777215;
}

// What the constructor answers when the size is not allowed or the memory is not granted. It
// differs from the plain Value() of a normal return, and no data has been attached to the object
// by then.
Value refuse() { return Value::no_object(); }

// new BitmapData(width, height, transparent = true, fillColor = 0xFFFFFFFF)
Value ctor(Vm& vm, const Value& self, Args& a) {
    if (self.type != Value::Obj) return Value();
    // Truncated before the check, so a width of 0.9 becomes 0 and is refused, while 2880.7 becomes
    // 2880 and passes in an old movie.
    double w = std::trunc(arg_num(vm, a, 0)), h = std::trunc(arg_num(vm, a, 1));
    // The order matters: size_allowed rules out NaN, negative and huge values before they are cast
    // to size_t, and the memory is charged before anything is allocated.
    if (!size_allowed(vm.version(), w, h) || !charge_pixels(vm, size_t(w) * size_t(h))) return refuse();
    auto d = std::make_unique<BitmapDataObj>();
    d->transparent = bool_arg(vm, a, 2, true);
    d->image = std::make_shared<Bitmap>();
    d->image->width = int(w);
    d->image->height = int(h);
    // Going through int32 and back to uint32 keeps the 32 bits of a colour: 0xFF112233 is beyond
    // the int range, wraps to a negative number and returns to the same bits.
    uint32_t fill = a.size() > 3 ? uint32_t(to_int32(vm.to_num(a[3]))) : 0xFFFFFFFFu;
    // store() turns the ARGB colour a script gives into the form kept in pixels, and load() turns
    // it back. Whatever moves colours between scripts and pixels has to pass through this pair.
    d->image->pixels.assign(size_t(w) * size_t(h), bitmap::store(fill, d->transparent));
    give_data(self.obj, std::move(d));
    return Value();
}

// Wraps a finished image without copying it or running the script constructor. The prototype is
// taken from `like`, so the clone of a subclass instance belongs to that subclass. The caller must
// already have charged the pixels, as clone and compare do.
Value make_bitmap_data(Vm& vm, const Value& like, std::shared_ptr<Bitmap> image, bool transparent) {
    Object* o = vm.new_object(like.type == Value::Obj ? like.obj->proto : vm.proto(Proto::Object));
    // No object could be made: the image is released with the local pointer and the script gets
    // undefined.
    if (!o) return Value();
    auto d = std::make_unique<BitmapDataObj>();
    d->image = std::move(image);
    d->transparent = transparent;
    o->data = std::move(d);
    return Value::object(o);
}

Value get_width(Vm&, const Value& self, Args&) {
    BitmapDataObj* d = live(self);
    return Value::number(d ? d->image->width : -1);
}

Value get_height(Vm&, const Value& self, Args&) {
    BitmapDataObj* d = live(self);
    return Value::number(d ? d->image->height : -1);
}

// On a disposed bitmap this is the number -1, not a boolean, so a plain truth test in a script
// takes it for true.
Value get_transparent(Vm&, const Value& self, Args&) {
    BitmapDataObj* d = live(self);
    return d ? Value::boolean(d->transparent) : Value::number(-1);
}

// A new rectangle on each read, so a script that changes the one it got does not affect the
// bitmap.
Value get_rectangle(Vm& vm, const Value& self, Args&) {
    BitmapDataObj* d = live(self);
    return d ? rectangle(vm, {0, 0, d->image->width, d->image->height}) : Value::number(-1);
}

// What most methods return on a disposed bitmap or with too few
// arguments (they then do nothing), and when they are done.
const Value kGone = Value::number(-1);
const Value kDone = Value::number(0);

// The bitmap behind `self` when the call has at least `count` arguments.
BitmapDataObj* live(const Value& self, const Args& a, size_t count) { return a.size() >= count ? live(self) : nullptr; }

// The guard for every direct index into pixels: the right and bottom edges are excluded, so a
// bitmap 100 wide has columns 0 to 99.
bool inside(const Bitmap& b, int x, int y) { return x >= 0 && y >= 0 && x < b.width && y < b.height; }

Value get_pixel(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 2);
    if (!d) return kGone;
    int x = int_arg(vm, a, 0), y = int_arg(vm, a, 1);
    if (!inside(*d->image, x, y)) return Value::number(0);
    // Pixels lie row after row: in a bitmap 100 wide, (5, 2) is at 2 * 100 + 5 = 205. The cast
    // makes the multiplication happen in size_t. The mask drops the alpha, which only getPixel32
    // reports.
    return Value::number(bitmap::load(d->image->pixels[size_t(y) * d->image->width + x]) & 0xFFFFFF);
}

Value get_pixel32(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 2);
    if (!d) return kGone;
    int x = int_arg(vm, a, 0), y = int_arg(vm, a, 1);
    if (!inside(*d->image, x, y)) return Value::number(0);
    // The signed cast is visible to scripts: opaque black, 0xFF000000, comes back as -16777216.
    return Value::number(int32_t(bitmap::load(d->image->pixels[size_t(y) * d->image->width + x])));
}

Value set_pixel(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 3);
    if (!d) return kGone;
    int x = int_arg(vm, a, 0), y = int_arg(vm, a, 1);
    if (!inside(*d->image, x, y)) return kDone;
    Pixel& p = d->image->pixels[size_t(y) * d->image->width + x];
    uint32_t rgb = uint32_t(int_arg(vm, a, 2)) & 0xFFFFFF;
    // The alpha byte is taken from the pixel as it stands and only the colour is replaced. The sum
    // passes through store() again because the stored form of a colour may depend on its alpha.
    p = bitmap::store((p & 0xFF000000u) | rgb, d->transparent);
    return kDone;
}

Value set_pixel32(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 3);
    if (!d) return kGone;
    int x = int_arg(vm, a, 0), y = int_arg(vm, a, 1);
    // Outside the bitmap nothing is written and the colour argument is not even converted, yet the
    // call still answers as done.
    if (inside(*d->image, x, y))
        d->image->pixels[size_t(y) * d->image->width + x] = bitmap::store(uint32_t(int_arg(vm, a, 2)), d->transparent);
    return kDone;
}

Value fill_rect(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 2);
    IRect r;
    // a[0] can be indexed directly because live() has already required two arguments, and || stops
    // before it when that failed.
    if (!d || !rect_arg(vm, a[0], &r)) return kGone;
    // A negative size reaches back from the corner given.
    if (r.w < 0) r.x += r.w, r.w = -r.w;
    // The corner has to move before the sign is flipped: y = 10 with h = -4 gives y = 6 and h = 4,
    // the same rows counted from the top.
    if (r.h < 0) r.y += r.h, r.h = -r.h;
    bitmap::fill_rect(*d->image, r, uint32_t(int_arg(vm, a, 1)), d->transparent);
    return kDone;
}

Value clone(Vm& vm, const Value& self, Args&) {
    BitmapDataObj* d = live(self);
    if (!d) return kGone;
    // Charged before the copy is made, so a refusal costs no allocation. It answers undefined,
    // which a script can tell from the -1 of a disposed original.
    if (!charge_pixels(vm, d->image->pixels.size())) return Value();
    return make_bitmap_data(vm, self, std::make_shared<Bitmap>(*d->image), d->transparent);
}

Value dispose(Vm&, const Value& self, Args&) {
    BitmapDataObj* d = live(self);
    if (!d) return kGone;
    // Drops only this object's share of the pixels. A holder of the same pointer, such as a clip
    // given it by attach_bitmap, keeps them, while from here on live() treats this object as gone.
    d->image.reset();
    return Value();
}

// The source bitmap, rectangle and point most copying methods start with.
struct Copy {
    // Borrowed from the script object that owns it. It may be the very bitmap being written to,
    // which pixel_dissolve checks for.
    BitmapDataObj* src = nullptr;
    IRect r;
    int dx = 0, dy = 0;
};

// Fails without a live source or a full rectangle. A missing point is no error and means (0, 0).
bool copy_args(Vm& vm, const Args& a, Copy* c) {
    c->src = live(arg(a, 0));
    if (!c->src || !rect_arg(vm, arg(a, 1), &c->r)) return false;
    point_arg(vm, arg(a, 2), &c->dx, &c->dy);
    return true;
}

// Why the source arguments of copyChannel, pixelDissolve and threshold do
// not do: -2 no bitmap, -3 a disposed one, -4 no rectangle; 0 when they do.
int copy_error(Vm& vm, const Args& a, Copy* c) {
    BitmapDataObj* src = bd_of(arg(a, 0));
    if (!src) return -2;
    if (!src->image) return -3;
    // The source is known to be live at this point, so a failure of copy_args can only come from
    // the rectangle.
    return copy_args(vm, a, c) ? 0 : -4;
}

Value copy_pixels(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self);
    Copy c;
    if (!d) return kGone;
    if (!copy_args(vm, a, &c)) return Value();
    // The alpha bitmap is optional: if the argument is missing, of another kind or disposed,
    // nullptr is passed on and the copy goes ahead without it.
    BitmapDataObj* alpha = live(arg(a, 3));
    int ax = 0, ay = 0;
    point_arg(vm, arg(a, 4), &ax, &ay);
    bitmap::copy_pixels(*d->image, d->transparent, *c.src->image, c.src->transparent, c.r, c.dx, c.dy,
                        alpha ? alpha->image.get() : nullptr, ax, ay, bool_arg(vm, a, 5, false));
    return Value();
}

// Done, it still answers -1.
Value copy_channel(Vm& vm, const Value& self, Args& a) {
    // All five arguments must be given, the two channels last. With fewer, the answer is the same
    // -1 as after a successful copy.
    BitmapDataObj* d = live(self, a, 5);
    Copy c;
    if (!d) return kGone;
    if (int error = copy_error(vm, a, &c)) return Value::number(error);
    bitmap::copy_channel(*d->image, d->transparent, *c.src->image, c.r, c.dx, c.dy, int_arg(vm, a, 3),
                         int_arg(vm, a, 4));
    return kGone;
}

// A flash.geom.ColorTransform, or any object with its eight fields.
ColorTransform color_transform_arg(Vm& vm, const Value& v) {
    // Shared by colorTransform and draw. When v is not an object the loop does not run and the
    // transform stays as ColorTransform sets it up by default.
    ColorTransform cx;
    const char* mul[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier"};
    const char* add[] = {"redOffset", "greenOffset", "blueOffset", "alphaOffset"};
    for (int i = 0; i < 4 && v.type == Value::Obj; ++i) {
        double m = vm.to_num(vm.get_member(v, mul[i])), o = vm.to_num(vm.get_member(v, add[i]));
        // NaN and infinities fall back to multiplier 1 and offset 0, which leave the channel as it
        // was. Index i runs red, green, blue, alpha in both arrays.
        cx.mul[i] = std::isfinite(m) ? float(m) : 1;
        cx.add[i] = std::isfinite(o) ? float(o) : 0;
    }
    return cx;
}

Value color_transform(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self);
    IRect r;
    if (!d) return kGone;
    // && makes sure a[1] exists and is an object before the next line indexes it.
    if (rect_arg(vm, arg(a, 0), &r) && arg(a, 1).type == Value::Obj)
        bitmap::color_transform(*d->image, d->transparent, r, color_transform_arg(vm, a[1]));
    return Value();
}

Value flood_fill(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self);
    if (!d) return kGone;
    // With too few arguments this does nothing and returns undefined, not the -1 that methods
    // using the counting form of live() give.
    if (a.size() >= 3)
        bitmap::flood_fill(*d->image, d->transparent, int_arg(vm, a, 0), int_arg(vm, a, 1), uint32_t(int_arg(vm, a, 2)));
    return Value();
}

Value noise(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 1);
    if (!d) return kGone;
    // Left out, the range is 0 to 255 and the channels are 7, which is red 1, green 2 and blue 4
    // together; alpha, 8, is not included.
    bitmap::noise(*d->image, d->transparent, int_arg(vm, a, 0), int_arg(vm, a, 1, 0), int_arg(vm, a, 2, 255),
                  int_arg(vm, a, 3, 7), bool_arg(vm, a, 4, false));
    return kDone;
}

Value perlin_noise(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self);
    if (!d) return kGone;
    // The octave offsets flattened into x, y pairs. An element that is no object still adds 0, 0
    // so that later ones keep their place: [{x:3, y:4}, null] becomes 3, 4, 0, 0.
    std::vector<double> offsets;
    Value off = arg(a, 8);
    if (Object* arr = array_of(off)) {
        for (const Value& p : elements_of(vm, arr)) {
            offsets.push_back(p.type == Value::Obj ? vm.to_num(vm.get_member(p, "x")) : 0);
            offsets.push_back(p.type == Value::Obj ? vm.to_num(vm.get_member(p, "y")) : 0);
        }
    }
    bitmap::perlin_noise(*d->image, d->transparent, arg_num(vm, a, 0), arg_num(vm, a, 1), int_arg(vm, a, 2),
                         int_arg(vm, a, 3), bool_arg(vm, a, 4, false), bool_arg(vm, a, 5, false), int_arg(vm, a, 6, 7),
                         bool_arg(vm, a, 7, false), offsets);
    return Value();
}

Value pixel_dissolve(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 5);
    Copy c;
    if (!d) return kGone;
    if (int error = copy_error(vm, a, &c)) return Value::number(error);
    // Dissolving a bitmap into itself differs from dissolving in another one, so c.src == d is
    // passed along. The number returned is the seed for the script's next call, which carries the
    // dissolve on from there.
    int seed = bitmap::pixel_dissolve(*d->image, d->transparent, *c.src->image, c.src == d, c.r, c.dx, c.dy,
                                      int_arg(vm, a, 3), int_arg(vm, a, 4), uint32_t(int_arg(vm, a, 5)));
    return Value::number(seed);
}

Value threshold(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 5);
    Copy c;
    if (!d) return kGone;
    if (int error = copy_error(vm, a, &c)) return Value::number(error);
    static const std::pair<const char*, bitmap::Compare> kOps[] = {
        {"<", bitmap::Compare::Less},        {"<=", bitmap::Compare::LessEqual}, {">", bitmap::Compare::Greater},
        {">=", bitmap::Compare::GreaterEqual}, {"==", bitmap::Compare::Equal}, {"!=", bitmap::Compare::NotEqual}};
    // An operator that matches none of the table leaves the loop without a hit, and the method
    // answers 0 with no pixel touched.
    std::string op = vm.to_string(arg(a, 3));
    for (const auto& k : kOps) {
        if (op != k.first) continue;
        // Without a mask argument all 32 bits take part in the comparison.
        uint32_t mask = a.size() > 6 ? uint32_t(int_arg(vm, a, 6)) : 0xFFFFFFFFu;
        return Value::number(bitmap::threshold(*d->image, d->transparent, *c.src->image, c.r, c.dx, c.dy, k.second,
                                               uint32_t(int_arg(vm, a, 4)), uint32_t(int_arg(vm, a, 5)), mask,
                                               bool_arg(vm, a, 7, false)));
    }
    return Value::number(0);
}

Value palette_map(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self);
    Copy c;
    if (!d) return kGone;
    if (!copy_args(vm, a, &c)) return Value();
    // tables owns the numbers and maps only points into it, so tables has to live until
    // palette_map returns. A channel whose argument is no array keeps a null entry in maps.
    std::vector<uint32_t> tables[4];
    const uint32_t* maps[4] = {};
    for (int k = 0; k < 4; ++k) {
        Object* arr = array_of(arg(a, size_t(3 + k)));
        if (!arr) continue;
        // Short arrays are padded with 0, not with the identity: an array of 10 values sends
        // levels 10 to 255 to 0. Elements past 256 are ignored.
        tables[k].assign(256, 0);
        Args values = elements_of(vm, arr);
        for (size_t i = 0; i < 256 && i < values.size(); ++i) tables[k][i] = uint32_t(to_int32(vm.to_num(values[i])));
        maps[k] = tables[k].data();
    }
    bitmap::palette_map(*d->image, d->transparent, *c.src->image, c.r, c.dx, c.dy, maps);
    return Value();
}

Value merge(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self);
    Copy c;
    if (!d) return kGone;
    if (!copy_args(vm, a, &c)) return Value();
    // The multipliers for red, green, blue and alpha in that order; a missing one counts as 0.
    int mult[4] = {int_arg(vm, a, 3), int_arg(vm, a, 4), int_arg(vm, a, 5), int_arg(vm, a, 6)};
    bitmap::merge(*d->image, d->transparent, *c.src->image, c.r, c.dx, c.dy, mult);
    return Value();
}

Value scroll(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 2);
    if (!d) return kGone;
    bitmap::scroll(*d->image, int_arg(vm, a, 0), int_arg(vm, a, 1));
    return kDone;
}

Value color_bounds(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 2);
    if (!d) return kGone;
    return rectangle(vm, bitmap::color_bounds(*d->image, uint32_t(int_arg(vm, a, 0)), uint32_t(int_arg(vm, a, 1)),
                                              bool_arg(vm, a, 2, true)));
}

// 0 when equal; -1, -2 for a bitmap that is none; -3, -4 for other
// sizes; otherwise a bitmap of the differences.
Value compare(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self, a, 1);
    if (!d) return kGone;
    BitmapDataObj* o = live(arg(a, 0));
    // A disposed bitmap gives -2 here just like a value that is no bitmap at all, because live()
    // does not tell them apart.
    if (!o) return Value::number(-2);
    const Bitmap &x = *d->image, &y = *o->image;
    // Width is tested first, so bitmaps that differ in both sizes answer -3. Past these two checks
    // one index fits both pixel arrays.
    if (x.width != y.width) return Value::number(-3);
    if (x.height != y.height) return Value::number(-4);
    // The difference image is charged and built before it is known whether it is needed; if the
    // bitmaps prove equal, it is dropped and 0 returned.
    if (!charge_pixels(vm, x.pixels.size())) return Value();
    auto diff = std::make_shared<Bitmap>();
    diff->width = x.width;
    diff->height = x.height;
    diff->pixels.resize(x.pixels.size());
    bool same = true;
    for (size_t i = 0; i < x.pixels.size(); ++i) {
        // Compared as scripts would read them, through load(), not by their stored bits. Equal
        // pixels leave out at 0, fully transparent.
        uint32_t p = bitmap::load(x.pixels[i]), q = bitmap::load(y.pixels[i]), out = 0;
        if (p != q) {
            same = false;
            if ((p & 0xFFFFFF) != (q & 0xFFFFFF)) {
                // The colours' differences, opaque.
                out = 0xFF000000u;
                // Each channel is subtracted modulo 256, not as a distance: red 0x10 against 0x20
                // gives 0xF0, and the other way round 0x10. The mask removes borrows and the bits
                // of higher channels.
                for (int s = 0; s < 24; s += 8) out |= (((p >> s) - (q >> s)) & 255) << s;
            } else {
                uint32_t da = ((p >> 24) - (q >> 24)) & 255;  // alpha alone differs: grey of it
                // For example, alpha 0xFF against 0x80 leaves 0x7F, and the pixel becomes
                // 0x7F7F7F7F.
                out = da << 24 | da << 16 | da << 8 | da;
            }
        }
        diff->pixels[i] = out;  // stored as it is, premultiplied or not
    }
    return same ? Value::number(0) : make_bitmap_data(vm, self, diff, true);
}

// hitTest(firstPoint, firstAlphaThreshold, secondObject, secondPoint, secondAlphaThreshold):
// against a point, a rectangle or another bitmap.
Value hit_test(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self);
    if (!d) return kGone;
    int fx, fy;
    point_arg(vm, arg(a, 0), &fx, &fy);
    // Only the low byte counts, so 256 acts as 0. A threshold of 0 has the same effect as 1, since
    // opaque() refuses alpha 0 anyway.
    uint32_t t1 = uint32_t(int_arg(vm, a, 1)) & 255;
    const Bitmap& b = *d->image;
    // No bounds check here: the coordinates must have passed inside() or clip_rect first. The
    // alpha is read from the top byte of the stored pixel, without load().
    auto alpha = [](const Bitmap& bm, int x, int y) { return bm.pixels[size_t(y) * bm.width + x] >> 24; };
    // A pixel counts from the threshold up, and never when fully transparent.
    auto opaque = [](uint32_t a, uint32_t t) { return a > 0 && a >= t; };
    Value other = arg(a, 2);
    // Tried before the rectangle, because a BitmapData object has a width as well.
    if (BitmapDataObj* o = live(other)) {
        int sx, sy;
        point_arg(vm, arg(a, 3), &sx, &sy);
        uint32_t t2 = a.size() > 4 ? uint32_t(int_arg(vm, a, 4)) & 255 : 1;
        const Bitmap& c = *o->image;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Moves pixel (x, y) of the second bitmap into the common space and then into the
                // first bitmap: with sx = 25, fx = 10 and x = 3, bx is 18.
                int bx = sx + x - fx, by = sy + y - fy;
                if (inside(b, bx, by) && opaque(alpha(b, bx, by), t1) && opaque(alpha(c, x, y), t2))
                    return Value::boolean(true);
            }
        return Value::boolean(false);
    }
    if (other.type != Value::Obj) return Value::boolean(false);
    IRect r;
    // An object that has a width but lacks x, y or height is not a rectangle and goes on to the
    // point test below.
    if (vm.get_member(other, "width").type != Value::Undefined && rect_arg(vm, other, &r)) {
        r.x -= fx, r.y -= fy;
        // Cut to the bitmap so that the loops may read alpha unchecked. If nothing is left they do
        // not run and the answer is false.
        IRect c = bitmap::clip_rect(b, r);
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x)
                if (opaque(alpha(b, x, y), t1)) return Value::boolean(true);
        return Value::boolean(false);
    }
    int px, py;
    point_arg(vm, other, &px, &py);
    px -= fx, py -= fy;
    return Value::boolean(inside(b, px, py) && opaque(alpha(b, px, py), t1));
}

Value apply_filter(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self);
    Copy c;
    if (!d) return kGone;
    Filter f;
    // A missing source, rectangle or filter gives 0, the same answer as success.
    if (!copy_args(vm, a, &c) || !filter_of(arg(a, 3), &f)) return Value::number(0);
    IRect r = c.r;
    int dx = c.dx, dy = c.dy;
    // Trims the rectangle and moves the target point along with it, so that both loops below can
    // index source and target without checks.
    if (!bitmap::clip_copy(c.src->image->width, c.src->image->height, d->image->width, d->image->height, &r, &dx, &dy))
        return Value::number(0);
    // The source rectangle filtered on its own, then copied over.
    Bitmap part;
    // A copy of its own also lets source and target be the same bitmap: all pixels are read before
    // the first is written. The filter has to leave it r.w by r.h, as the loop that writes back
    // counts on that size.
    part.width = r.w;
    part.height = r.h;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) part.pixels.push_back(c.src->image->pixels[size_t(r.y + y) * c.src->image->width + r.x + x]);
    FilterScratch scratch;
    // Limits the work to 64 << 20 = 67108864 pixel passes, computed in 64 bits. 4000 x 4000 at
    // quality 4 is 64000000 and gets filtered; at quality 5 it is 80000000, and the pixels are
    // copied over unfiltered.
    if (int64_t(r.w) * r.h * std::max(1, f.quality) <= int64_t(64) << 20) apply_filter(f, &part, &scratch);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            Pixel p = part.pixels[size_t(y) * r.w + x];
            // The result replaces what was there, it is not blended in. A bitmap without
            // transparency must keep full alpha, so it is forced on here.
            d->image->pixels[size_t(dy + y) * d->image->width + dx + x] = d->transparent ? p : p | 0xFF000000u;
        }
    return Value::number(0);
}

// draw(source, matrix, colorTransform, blendMode, clipRect, smoothing): a
// clip as it shows (without its own placement) or another bitmap, drawn
// into a layer first, then onto the bitmap through the colour transform,
// the blend mode and the clip rectangle. The layer lets a bitmap draw
// itself, or a clip that shows it.
Value draw(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self);
    if (!d) return kGone;
    auto clip = clip_of(arg(a, 0));
    // Holds a share of the source's pixels for the whole call; the paint below only borrows the
    // raw pointer.
    auto source = bitmap_of(arg(a, 0));
    if (!clip && !source) return Value();
    Bitmap& target = *d->image;
    const Matrix m = matrix_arg(vm, arg(a, 1));
    Bitmap layer;
    layer.width = target.width;
    layer.height = target.height;
    // Starts fully transparent, so only what the source paints reaches the target in the
    // composite.
    layer.pixels.assign(target.pixels.size(), 0);
    {
        Canvas c(layer.pixels.data(), layer.width, layer.height, layer.width);
        if (clip) {
            // Clips are drawn in twips, 20 to the pixel, so the scaling parts are divided: under
            // an identity matrix 2000 twips land on pixel 100. tx and ty are in pixels already and
            // stay as they are.
            vm.host().draw_into(*clip, c, {m.a / 20, m.b / 20, m.c / 20, m.d / 20, m.tx, m.ty});
        } else {
            Paint p;
            p.kind = Paint::BitmapPaint;
            p.bitmap = source.get();
            p.matrix = m;
            p.smooth = bool_arg(vm, a, 5, false);
            // The matrix goes into both the outline and the paint, which keeps the picture aligned
            // with the rectangle it fills.
            c.fill_path(Path::rect(0, 0, float(source->width), float(source->height), m), FillRule::NonZero, p);
        }
    }
    BlendMode mode = BlendMode::Normal;
    Value b = arg(a, 3);
    // Fractions are cut off, so 3.7 selects mode 3. Numbers outside 1 to 14 leave the mode at
    // Normal.
    if (b.type == Value::Number && b.num >= 1 && b.num <= 14) mode = BlendMode(int(b.num));
    else if (b.type == Value::String) blend_mode_from_name(b.str().c_str(), &mode);
    Canvas c(target.pixels.data(), target.width, target.height, target.width);
    IRect r;
    bool cut = rect_arg(vm, arg(a, 4), &r);
    // Pushed only when a full rectangle was given, and popped under the same condition after the
    // composite, so the two must stay paired.
    if (cut) c.push_clip(Path::rect(float(r.x), float(r.y), float(r.x + r.w), float(r.y + r.h)));
    c.composite(layer, 0, 0, mode, color_transform_arg(vm, arg(a, 2)));
    if (cut) c.pop_mask();
    // Cleared after each draw, whatever d->transparent says. The two flags are separate;
    // load_bitmap derives the second from the first.
    target.opaque = false;
    return Value();
}

// BitmapData.loadBitmap(linkageId): a new bitmap holding a copy of the
// bitmap the movie exports under that name; undefined when there is none.
Value load_bitmap(Vm& vm, const Value& self, Args& a) {
    const Bitmap* b = vm.host().exported_bitmap(vm.to_string(arg(a, 0)));
    if (!b || b->width <= 0 || b->height <= 0 || !charge_pixels(vm, b->pixels.size())) return Value();
    // self is the class the method was called on, so the new object takes that class's prototype,
    // or the plain Object one if it has none.
    Value proto = vm.get_member(self, "prototype");
    Object* o = vm.new_object(proto.type == Value::Obj ? proto.obj : vm.proto(Proto::Object));
    if (!o) return Value();
    auto d = std::make_unique<BitmapDataObj>();
    // The exported bitmap belongs to the host and is only lent as const, hence a full copy that
    // scripts may change.
    d->image = std::make_shared<Bitmap>(*b);
    d->transparent = !b->opaque;
    o->data = std::move(d);
    return Value::object(o);
}

// MovieClip.attachBitmap(bitmapData, depth, pixelSnapping = "auto",
// smoothing = false): the bitmap shown at a depth of the clip, changes and all.
Value attach_bitmap(Vm& vm, const Value& self, Args& a) {
    auto clip = clip_of(self);
    BitmapDataObj* d = live(arg(a, 0));
    if (!clip || !d || a.size() < 2) return Value();
    int depth = display_depth(vm, a[1]);
    // A negative depth makes the call do nothing.
    if (depth < 0) return Value();
    std::string snap = a.size() > 2 ? vm.to_string(a[2]) : "auto";
    // Passes the shared image itself, not a copy, which is why later changes show in the clip.
    // Snapping is 0 for "never", 1 for "always" and 2 for everything else, "auto" and unknown
    // words alike.
    vm.host().attach_bitmap(clip, d->image, depth, bool_arg(vm, a, 3, false),
                            snap == "never" ? 0 : snap == "always" ? 1 : 2);
    return Value();
}

Value generate_filter_rect(Vm& vm, const Value& self, Args& a) {
    BitmapDataObj* d = live(self);
    if (!d) return kGone;
    IRect r;
    Filter f;
    if (!rect_arg(vm, arg(a, 0), &r)) return Value();
    // When the second argument is not a filter, the rectangle comes back with its size unchanged.
    if (filter_of(arg(a, 1), &f)) {
        FilterReach e = filter_reach(f);
        // Grown by how far the filter reaches on each side: (10, 10, 100, 50) with a reach of 4
        // all round becomes (6, 6, 108, 58). The bitmap's own pixels and size play no part.
        r = {r.x - e.left, r.y - e.top, r.w + e.left + e.right, r.h + e.top + e.bottom};
    }
    return rectangle(vm, r);
}

}  // namespace

// For code that only reads the pixels. The caller shares ownership, so they outlast a dispose()
// during use; nullptr means no bitmap or a disposed one.
std::shared_ptr<const Bitmap> bitmap_of(const Value& v) {
    BitmapDataObj* d = live(v);
    return d ? d->image : nullptr;
}

// Like bitmap_of but writable: changes made through it are changes to the script's bitmap.
std::shared_ptr<Bitmap> bitmap_storage(const Value& v) {
    BitmapDataObj* d = live(v);
    return d ? d->image : nullptr;
}

// Creates the class in flash.display and hangs the functions above on it. The four size and kind
// properties have no setter, since a bitmap's dimensions are fixed once it is built.
void install_bitmap_data(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    Object* cls = vm.define_class("BitmapData", ctor, proto, Proto::Count, vm.package("flash.display"));
    // Single bits, so that scripts can combine them for methods that take several channels, such
    // as noise.
    const std::pair<const char*, int> channels[] = {{"RED_CHANNEL", 1}, {"GREEN_CHANNEL", 2}, {"BLUE_CHANNEL", 4},
                                                     {"ALPHA_CHANNEL", 8}};
    for (auto& c : channels) vm.define(cls, c.first, Value::number(c.second), 0);
    // Enumerable, unlike most built-in properties: for..in lists them.
    vm.property(proto, "width", get_width, nullptr, 0);
    vm.property(proto, "height", get_height, nullptr, 0);
    vm.property(proto, "transparent", get_transparent, nullptr, 0);
    vm.property(proto, "rectangle", get_rectangle, nullptr, 0);
    vm.methods(proto, {{"getPixel", get_pixel}, {"getPixel32", get_pixel32}, {"setPixel", set_pixel},
                       {"setPixel32", set_pixel32}, {"fillRect", fill_rect}, {"clone", clone}, {"dispose", dispose},
                       {"copyPixels", copy_pixels}, {"copyChannel", copy_channel},
                       {"colorTransform", color_transform}, {"floodFill", flood_fill}, {"noise", noise},
                       {"perlinNoise", perlin_noise}, {"pixelDissolve", pixel_dissolve}, {"threshold", threshold},
                       {"paletteMap", palette_map}, {"merge", merge}, {"scroll", scroll},
                       {"getColorBoundsRect", color_bounds}, {"compare", compare}, {"hitTest", hit_test},
                       {"applyFilter", apply_filter}, {"generateFilterRect", generate_filter_rect},
                       {"draw", draw}});
    // On the class and not the prototype, because it makes a bitmap instead of working on one.
    vm.method(cls, "loadBitmap", load_bitmap);
    vm.method(vm.proto(Proto::MovieClip), "attachBitmap", attach_bitmap, kDontEnum | kDontDelete | kVersion8);
}

}  // namespace avm1
}  // namespace swf
