/*
 * Builds a two-frame looping movie whose scripts keep creating and replacing objects, to load a
 * player's memory handling. The scripts are assembled by hand as stack-machine bytecode: the
 * helpers append instructions to an Actions buffer, and frame_script joins them into the script of
 * one frame. Each pass refills a list of 300 objects and renews clips, a drawing and a text field.
 * The scripts find their clips by name, so the names given in soak_movie must match the strings
 * pushed here.
 */
#include "soak_movie.h"

#include <string>

#include "swfwriter.h"

namespace swfw {
namespace {

enum : uint8_t {
    kPop = 0x17, kGetVariable = 0x1C, kSetVariable = 0x1D, kCloneSprite = 0x24, kRemoveSprite = 0x25,
    kInitArray = 0x42, kInitObject = 0x43, kAdd2 = 0x47, kLess2 = 0x48, kGetMember = 0x4E, kSetMember = 0x4F,
    kIncrement = 0x50, kCallMethod = 0x52, kIf = 0x9D,
};

// object.method(arguments), its result dropped; the arguments are already
// on the stack, the last one first.
void call(Actions& a, const std::string& object, const std::string& method, int count) {
    // The call takes the method name from the top of the stack, then the object, the count and the
    // arguments. The final pop drops the result, which would otherwise pile up in the loop.
    a.push(double(count)).push(object).op(kGetVariable).push(method).op(kCallMethod).op(kPop);
}

// name = name + 1
void increment(Actions& a, const std::string& name) {
    // The name is pushed twice: the upper copy is used up by the read, the lower one waits for the
    // write.
    a.push(name).push(name).op(kGetVariable).op(kIncrement).op(kSetVariable);
}

Actions frame_script(bool last) {
    Actions a;
    increment(a, "k");

    // list = []; do { list.push({n: i, s: "item" + i, a: [i, i + 1]}); } while (++i < 300)
    a.push("list").push(0.0).op(kInitArray).op(kSetVariable);
    a.push("i").push(0.0).op(kSetVariable);
    Actions body;
    body.push("n").push("i").op(kGetVariable);
    body.push("s").push("item").push("i").op(kGetVariable).op(kAdd2);
    // Array elements are pushed last one first, so i + 1 goes before i: for i = 5 this makes [5,
    // 6].
    body.push("a").push("i").op(kGetVariable).op(kIncrement).push("i").op(kGetVariable).push(2.0).op(kInitArray);
    body.push(3.0).op(kInitObject);
    // The object just built is still on the stack and serves as the single argument.
    call(body, "list", "push", 1);
    increment(body, "i");
    body.push("i").op(kGetVariable).push(300.0).op(kLess2);
    std::vector<uint8_t> loop = body.bytes();
    // Left in place, the End byte would finish the script after the first pass.
    loop.pop_back();  // its End
    // The If takes 5 bytes: opcode, two of length, two of offset. A body of 100 bytes gives -105,
    // stored as 0xFF97. The body must stay short enough for a signed 16-bit offset.
    const uint16_t back = uint16_t(-int(loop.size() + 5));  // to the loop's start from after the If
    a.raw(loop).op(kIf, {uint8_t(back), uint8_t(back >> 8)});

    for (int j = 1; j <= 8; ++j) {
        const std::string c = "c" + std::to_string(j), d = "d" + std::to_string(j);
        // removeMovieClip(c); _root.attachMovie("box", c, j); c._x = 70 * j;
        a.push(c).op(kRemoveSprite);
        // Arguments in reverse, so that the first one, "box", ends on top.
        a.push(double(j)).push(c).push("box");
        call(a, "_root", "attachMovie", 3);
        a.push(c).op(kGetVariable).push("_x").push(70.0 * j).op(kSetMember);
        a.push(c).op(kGetVariable).push("_rotation").push("k").op(kGetVariable).op(kSetMember);
        // removeMovieClip(d); duplicateMovieClip("proto", d, 100 + j)
        a.push(d).op(kRemoveSprite);
        // The bytecode counts depths from 16384 higher than the script function does: depth 101 is
        // pushed as 16485.
        a.push("proto").push(d).push(16384.0 + 100 + j).op(kCloneSprite);
        a.push(d).op(kGetVariable).push("_y").push(300.0 + 10 * j).op(kSetMember);
    }

    // _root.createEmptyMovieClip("e", 500), drawn with a filled triangle
    a.push(500.0).push("e");
    // The fixed depth 500 makes each new clip replace the one from the frame before.
    call(a, "_root", "createEmptyMovieClip", 2);
    a.push(80.0).push(double(0x3366cc));
    call(a, "e", "beginFill", 2);
    a.push(200.0).push(100.0);
    call(a, "e", "moveTo", 2);
    a.push(200.0).push(300.0);
    call(a, "e", "lineTo", 2);
    a.push(380.0).push(200.0);
    call(a, "e", "lineTo", 2);
    call(a, "e", "endFill", 0);

    // _root.createTextField("t", 600, 10, 440, 400, 30); t.text = "objects " + list.length + ", frame " + k
    a.push(30.0).push(400.0).push(440.0).push(10.0).push(600.0).push("t");
    call(a, "_root", "createTextField", 6);
    a.push("t").op(kGetVariable).push("text").push("objects ").push("list").op(kGetVariable).push("length")
        .op(kGetMember).op(kAdd2).push(", frame ").op(kAdd2).push("k").op(kGetVariable).op(kAdd2).op(kSetMember);

    // trace("objects " + list.length) once a loop, for swf2png --trace
    if (last) {
        // The list was refilled earlier in this same script, so the line reads "objects 300".
        a.push("objects ").push("list").op(kGetVariable).push("length").op(kGetMember).op(kAdd2).trace();
        a.goto_frame(0).play();
    }
    return a;
}

ShapeBuilder box(Color color) {
    ShapeBuilder s;
    s.style(-1, s.add_fill(Fill::solid(color)), -1);
    s.rect(-400, -400, 800, 800);
    return s;
}

}  // namespace

std::vector<uint8_t> soak_movie() {
    MovieWriter m(8, 640, 480, 24);
    m.background({250, 250, 240});
    m.define_shape(1, box({220, 80, 40}));
    Timeline boxTimeline;
    boxTimeline.place(1, 1);
    boxTimeline.show_frame();
    m.define_sprite(2, boxTimeline);
    // attachMovie looks a clip up by its exported name, so the string must match the one in
    // frame_script.
    export_asset(m, 2, "box");

    m.define_shape(3, box({40, 120, 200}));
    Timeline protoTimeline;
    protoTimeline.place(1, 3);
    protoTimeline.show_frame();
    m.define_sprite(4, protoTimeline);
    Place proto;
    proto.depth = 1;
    proto.id = 4;
    proto.has_matrix = true;
    proto.matrix = Mat::translate(600 * 20, 40 * 20);
    // CloneSprite copies an instance on the stage, not a definition, so this one needs a name and
    // must stay placed.
    proto.name = "proto";
    m.place(proto);

    // An action belongs to the frame closed by the next show_frame, so each script is written
    // before its frame ends.
    m.action(frame_script(false));
    m.show_frame();
    m.action(frame_script(true));
    m.show_frame();
    return m.finish(true);
}

}  // namespace swfw
