// Where the movie starts in a program file. The stub carries its own payload
// offset in a marked record; after linking, the build pads the stub to that
// offset and writes the value in (reelscreen-make --seal), so the program
// knows the exact size its file has before a movie is appended.
#pragma once
#include <cstdint>

struct PayloadMarker {
    char magic[16];
    uint32_t offset;
};

// 15 characters and the terminating zero: the whole 16-byte magic.
inline constexpr char kPayloadMagic[16] = "reelscreen:pay!";

// The stub's own record, defined by the variant source of each program
// (app/variant_*.cpp). volatile: the value is read from the file's bytes at
// run time, never folded in by the compiler.
extern const volatile PayloadMarker g_payloadMarker;
